#include "core/session/account_secret.h"

#include <optional>
#include <string_view>

#include "core/desktop/keyring.h"
#include "core/desktop/secret_command.h"
#include "core/mail/command_text.h"

namespace postvane {
namespace {

ObtainedSecret unsendable(std::string failure) {
    ObtainedSecret refused;
    refused.failure = std::move(failure);
    refused.unsendable = true;
    return refused;
}

// The refusal of the account's own texts; none when both can be sent.
std::optional<ObtainedSecret> refusedAccountText(const Account& account) {
    if (!fitsInCommandLine(account.userName)) {
        return unsendable(unsendableText("the user name") + "; correct it in the account dialog");
    }
    if (!fitsInCommandLine(account.host)) {
        return unsendable(unsendableText("the host address") +
                          "; correct it in the account dialog");
    }
    return std::nullopt;
}

// The refusal of a secret from `source` that cannot be sent.
ObtainedSecret refusedSecret(const Account& account, SecretSource source) {
    switch (source) {
        case SecretSource::Keyring:
            return unsendable(unsendableText("the keyring's password for user " + account.userName +
                                             " at " + keyringHost(account.host)) +
                              "; store it again without one");
        case SecretSource::Command:
            return unsendable(unsendableText("the first line the password command printed") +
                              "; it must print the password alone on that line");
        case SecretSource::Stored:
            break;
    }
    return unsendable(unsendableText("the stored password") +
                      "; type it again in the account dialog");
}

ObtainedSecret storedSecret(const Account& account) {
    ObtainedSecret stored;
    const std::string_view password = withoutFinalLineEnd(account.password);
    if (password.empty()) {
        stored.failure =
            "no password stored for this account (type one in its account dialog, or choose "
            "the keyring or a command under \"Password from\")";
    } else {
        stored.secret = std::string(password);
    }
    return stored;
}

ObtainedSecret secretFromSource(const RunContext& context, const Account& account) {
    switch (account.secret.source) {
        case SecretSource::Keyring:
            return lookUpKeyringSecret(context, keyringHost(account.host), account.userName,
                                       account.id);
        case SecretSource::Command:
            return runSecretCommand(context, account.secret.command);
        case SecretSource::Stored:
            break;
    }
    return storedSecret(account);
}

}  // namespace

ObtainedSecret obtainAccountSecret(const RunContext& context, const Account& account) {
    if (std::optional<ObtainedSecret> refused = refusedAccountText(account)) return *refused;
    ObtainedSecret obtained = secretFromSource(context, account);
    if (obtained.secret && !fitsInCommandLine(*obtained.secret)) {
        return refusedSecret(account, account.secret.source);
    }
    return obtained;
}

Attempt storeAccountSecret(const RunContext& context, const Account& account,
                           std::string_view secret) {
    return storeKeyringSecret(context, keyringHost(account.host), account.userName, account.id,
                              secret);
}

Attempt removeAccountSecret(const RunContext& context, const Account& account) {
    return removeKeyringSecret(context, keyringHost(account.host), account.userName, account.id);
}

std::string unsendableText(std::string_view field) {
    return std::string(field) +
           " holds a line break (CR or LF) or a NUL byte, which would end the POP3 command it "
           "is sent in";
}

std::string secretFailureMessage(const std::string& failure) {
    return "The password for this account could not be obtained, so no login was tried.\n\n" +
           failure;
}

std::string unsendableSignInMessage(const std::string& failure) {
    return "The sign-in of this account cannot be sent to the server, so no login was tried.\n\n" +
           failure;
}

}  // namespace postvane
