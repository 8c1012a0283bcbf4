/*
 * Fetches the secret an account signs in with and makes sure that nothing with a line break or NUL
 * gets into a POP3 command. obtainAccountSecret runs three steps in order: it checks the user name
 * and host, asks the account's source, then checks what came back. Each refusal is an
 * ObtainedSecret without a secret, its failure text saying what to do for that source. Storing and
 * removing go to the keyring whatever the account's source is.
 */
#include "core/session/account_secret.h"

#include <optional>
#include <string_view>

#include "core/desktop/keyring.h"
#include "core/desktop/secret_command.h"
#include "core/mail/command_text.h"
#include "core/oauth/oauth_texts.h"
#include "core/text/own_texts.h"

namespace postvane {
namespace {

// Sets no secret, only the reason and the flag that tells this refusal from a source that failed.
ObtainedSecret unsendable(std::string failure) {
    ObtainedSecret refused;
    refused.failure = std::move(failure);
    refused.unsendable = true;
    return refused;
}

// "<field> holds a line break ...; <what to do about it>".
std::string fixed(OwnText remedy, OwnText field) {
    // Builds the text from the inside out: the field's name goes into the sentence about the line
    // break, and that sentence into the remedy.
    return ownText(remedy, {unsendableText(ownText(field))});
}

// The refusal of the account's own texts; none when both can be sent.
std::optional<ObtainedSecret> refusedAccountText(const Account& account) {
    if (!fitsInCommandLine(account.userName)) {
        return unsendable(fixed(OwnText::FixInAccountDialog, OwnText::UnsendableUserName));
    }
    if (!fitsInCommandLine(account.host)) {
        return unsendable(fixed(OwnText::FixInAccountDialog, OwnText::UnsendableHost));
    }
    return std::nullopt;
}

// The refusal of a secret from `source` that cannot be sent.
ObtainedSecret refusedSecret(const Account& account, SecretSource source) {
    // Stored leaves the switch and gets the return below it, which also gives the function a
    // result for a value outside the enumerators.
    switch (source) {
        case SecretSource::Keyring:
            return unsendable(
                ownText(OwnText::FixInKeyring,
                        {unsendableText(ownText(OwnText::UnsendableKeyringSecret,
                                                {account.userName, keyringHost(account.host)}))}));
        case SecretSource::Command:
            return unsendable(fixed(OwnText::FixCommandOutput, OwnText::UnsendableCommandSecret));
        case SecretSource::OAuth:
            return unsendable(oauthText(OAuthText::UnsendableToken,
                                        {unsendableText(oauthText(OAuthText::TokenName))}));
        case SecretSource::Stored:
            break;
    }
    return unsendable(fixed(OwnText::FixStoredPassword, OwnText::UnsendableStoredSecret));
}

ObtainedSecret storedSecret(const Account& account) {
    ObtainedSecret stored;
    // One line end comes off before the test for empty, so a stored password of just "\n" counts
    // as no password.
    const std::string_view password = withoutFinalLineEnd(account.password);
    if (password.empty()) {
        stored.failure = ownText(OwnText::NoStoredPassword);
    } else {
        stored.secret = std::string(password);
    }
    return stored;
}

ObtainedSecret secretFromSource(const RunContext& context, const Account& account) {
    switch (account.secret.source) {
        case SecretSource::Keyring:
            // Host, user name and id must be formed here as in storeAccountSecret and
            // removeAccountSecret; if one of them changed alone, the lookup would ask for another
            // item than the one stored.
            return lookUpKeyringSecret(context, keyringHost(account.host), account.userName,
                                       account.id);
        case SecretSource::Command:
            return runSecretCommand(context, account.secret.command);
        case SecretSource::OAuth: {
            // Its token comes with the session's renewal (obtainAccessToken),
            // which a caller without the session cannot reach.
            ObtainedSecret none;
            none.failure = oauthText(OAuthText::NotOAuthAccount);
            return none;
        }
        case SecretSource::Stored:
            break;
    }
    return storedSecret(account);
}

}  // namespace

ObtainedSecret obtainAccountSecret(const RunContext& context, const Account& account) {
    // Returning here also means that no keyring lookup or command is started for an account whose
    // own texts cannot be sent.
    if (std::optional<ObtainedSecret> refused = refusedAccountText(account)) return *refused;
    ObtainedSecret obtained = secretFromSource(context, account);
    // Runs after the source took off its final line end: a stored "pw\n" passes as "pw", while
    // "a\nb" is refused. A result without a secret skips the check and keeps its own failure text.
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
    return ownText(OwnText::Unsendable, {field});
}

std::string secretFailureMessage(const std::string& failure) {
    return ownText(OwnText::SecretFailureBox, {failure});
}

std::string unsendableSignInMessage(const std::string& failure) {
    return ownText(OwnText::UnsendableSignInBox, {failure});
}

}  // namespace postvane
