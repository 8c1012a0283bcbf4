#include "core/session/account_secret.h"

#include "core/desktop/keyring.h"
#include "core/desktop/secret_command.h"

namespace postvane {

ObtainedSecret obtainAccountSecret(const RunContext& context, const Account& account,
                                   const SecretSettings& settings) {
    switch (settings.source) {
        case SecretSource::Keyring:
            return lookUpKeyringSecret(context, keyringHost(account.host), account.userName);
        case SecretSource::Command:
            return runSecretCommand(context, settings.command);
        case SecretSource::Stored:
            break;
    }
    ObtainedSecret stored;
    stored.secret = account.password;
    return stored;
}

std::string secretFailureMessage(const std::string& failure) {
    return "The password for this account could not be obtained, so no login was tried.\n\n" +
           failure;
}

}  // namespace postvane
