#include "core/session/account_extensions.h"

#include <optional>

namespace postvane {

void readAccountExtensions(const ExtensionStore& store, ItemList<Account>& accounts) {
    for (int index = 0; index < accounts.itemCount(); ++index) {
        Account& account = *accounts.itemAt(index);
        const std::optional<std::string> text =
            store.text(accountGroup(account.userName, account.host), kSignInKey);
        const std::optional<SignInMethod> method = text ? parseSignInKey(*text) : std::nullopt;
        account.signInMethod = method.value_or(SignInMethod::Automatic);
        account.unknownSignIn = text && !method ? text : std::nullopt;
    }
}

void writeAccountExtensions(ExtensionStore& store, const ItemList<Account>& accounts) {
    for (int index = 0; index < accounts.itemCount(); ++index) {
        const Account& account = *accounts.itemAt(index);
        // Not ours to replace: the user has not chosen a method yet.
        if (account.unknownSignIn) continue;
        const std::string group = accountGroup(account.userName, account.host);
        if (account.signInMethod == SignInMethod::Automatic) {
            store.remove(group, kSignInKey);
        } else {
            store.setText(group, kSignInKey, signInKeyText(account.signInMethod));
        }
    }
}

std::vector<UnknownSetting> unknownSettings(const Account& account, const SecretSettings& secret) {
    std::vector<UnknownSetting> found;
    const std::string group = accountGroup(account.userName, account.host);
    if (account.unknownSignIn) {
        found.push_back({group, kSignInKey, *account.unknownSignIn, signInKeyTexts()});
    }
    if (secret.unknownSource) {
        found.push_back({group, kSecretSourceKey, *secret.unknownSource, secretSourceNames()});
    }
    return found;
}

std::string unknownSettingText(std::string_view path, const UnknownSetting& setting) {
    const std::string key(setting.key);
    return std::string(path) + ": [" + setting.group + "] " + key + " = \"" + setting.value +
           "\" is not a value of " + key + " (it takes " + setting.accepted + ")";
}

std::string unknownSettingsMessage(std::string_view path,
                                   const std::vector<UnknownSetting>& settings) {
    std::string message =
        "These settings name nothing Postvane knows, so it signs in to none of their accounts "
        "until they are corrected (in the account dialog, or in the file):\n";
    for (const UnknownSetting& setting : settings) {
        message += '\n' + unknownSettingText(path, setting);
    }
    return message;
}

}  // namespace postvane
