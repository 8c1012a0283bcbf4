/*
 * Copies an account's sign-in method, secret settings and OAuth settings between the Account and
 * its group in the extension store, and words the values that were not understood. A sign-in value
 * that does not parse travels in the account as unknownSignIn: it keeps the write from replacing
 * the key and puts the account among those reported to the user.
 */
#include "core/session/account_extensions.h"

#include <optional>

#include "core/settings/account_identity.h"
#include "core/settings/oauth_store.h"
#include "core/text/own_texts.h"

namespace postvane {

void readAccountExtensions(const ExtensionStore& store, ItemList<Account>& accounts) {
    for (int index = 0; index < accounts.itemCount(); ++index) {
        Account& account = *accounts.itemAt(index);
        const std::optional<std::string> text =
            store.text(readingGroup(store, account), kSignInKey);
        const std::optional<SignInMethod> method = text ? parseSignInKey(*text) : std::nullopt;
        account.signInMethod = method.value_or(SignInMethod::Automatic);
        // Assigned on every read, so that a value kept from an earlier read is cleared once the
        // key is missing or parses.
        account.unknownSignIn = text && !method ? text : std::nullopt;
        account.secret = secretSettingsFor(store, account);
        account.oauth = oauthSettingsFor(store, account);
    }
}

void writeAccountExtension(ExtensionStore& store, const Account& account) {
    // Writing only what changed leaves a value a newer program wrote alone.
    if (secretSettingsFor(store, account) != account.secret)
        setSecretSettings(store, account, account.secret);
    // Both comparisons stand before the return below: an account whose sign-in value is unknown
    // still gets its changed secret and OAuth settings written.
    if (oauthSettingsFor(store, account) != account.oauth)
        setOAuthSettings(store, account, account.oauth);
    // Not ours to replace: the user has not chosen a method yet.
    if (account.unknownSignIn) return;
    const std::string group = writingGroup(store, account);
    if (account.signInMethod == SignInMethod::Automatic) {
        store.remove(group, kSignInKey);
    } else {
        store.setText(group, kSignInKey, signInKeyText(account.signInMethod));
    }
}

void writeAccountExtensions(ExtensionStore& store, const ItemList<Account>& accounts) {
    migrateAccountGroups(store, accounts);
    for (int index = 0; index < accounts.itemCount(); ++index)
        writeAccountExtension(store, *accounts.itemAt(index));
}

std::vector<UnknownSetting> unknownSettings(const ExtensionStore& store, const Account& account) {
    const SecretSettings& secret = account.secret;
    std::vector<UnknownSetting> found;
    // Found once for all three checks, since the three keys are reported under the same group.
    const std::string group = readingGroup(store, account);
    if (account.unknownSignIn) {
        found.push_back({group, kSignInKey, *account.unknownSignIn, signInKeyTexts()});
    }
    if (secret.unknownSource) {
        found.push_back({group, kSecretSourceKey, *secret.unknownSource, secretSourceNames()});
    }
    if (account.oauth.unknownProvider) {
        found.push_back(
            {group, kOAuthProviderKey, *account.oauth.unknownProvider, oauthProviderNames()});
    }
    return found;
}

std::string unknownSettingText(std::string_view path, const UnknownSetting& setting) {
    return ownText(OwnText::UnknownSetting,
                   {path, setting.group, setting.key, setting.value, setting.accepted});
}

std::string unknownSettingsMessage(std::string_view path,
                                   const std::vector<UnknownSetting>& settings) {
    std::string message = ownText(OwnText::UnknownSettingsBox);
    for (const UnknownSetting& setting : settings) {
        // The line break goes in front of each setting, so the message has none after the last
        // one.
        message += '\n' + unknownSettingText(path, setting);
    }
    return message;
}

}  // namespace postvane
