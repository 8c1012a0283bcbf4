/*
 * Moves an account's OAuth settings between the OAuthSettings struct and the keys of its group in
 * the extension store. Loading and saving walk the same key-to-member table, so a text added to
 * that table is handled in both directions without further code. The provider goes through its own
 * table of names instead. A provider name missing from that table travels along in the settings,
 * so loading and then saving leaves the stored value as it was.
 */
#include "core/settings/oauth_store.h"

#include <array>
#include <utility>

#include "core/settings/account_identity.h"
#include "core/text/word_list.h"

namespace postvane {
namespace {

constexpr std::array<std::pair<OAuthProvider, std::string_view>, 3> kProviderNames = {{
    {OAuthProvider::Google, "google"},
    {OAuthProvider::Microsoft, "microsoft"},
    {OAuthProvider::Other, "other"},
}};

// The text keys and where each one's value lives in the settings.
struct TextKey {
    std::string_view key;
    std::string OAuthSettings::*field;
};

constexpr std::array<TextKey, 6> kTextKeys = {{
    {kOAuthClientIdKey, &OAuthSettings::clientId},
    {kOAuthClientSecretKey, &OAuthSettings::clientSecret},
    {kOAuthAuthorizationEndpointKey, &OAuthSettings::authorizationEndpoint},
    {kOAuthTokenEndpointKey, &OAuthSettings::tokenEndpoint},
    {kOAuthDeviceEndpointKey, &OAuthSettings::deviceEndpoint},
    {kOAuthScopeKey, &OAuthSettings::scope},
}};

}  // namespace

std::string_view oauthProviderName(OAuthProvider provider) {
    for (const auto& [known, name] : kProviderNames) {
        if (known == provider) return name;
    }
    // Reached only for a value the table lacks. Other has to stay the last entry, since back()
    // supplies its name here.
    return kProviderNames.back().second;
}

std::optional<OAuthProvider> parseOAuthProvider(std::string_view name) {
    for (const auto& [provider, known] : kProviderNames) {
        if (known == name) return provider;
    }
    return std::nullopt;
}

std::string oauthProviderNames() {
    std::array<std::string_view, kProviderNames.size()> names;
    for (std::size_t index = 0; index < names.size(); ++index)
        names[index] = kProviderNames[index].second;
    return alternativesText(names);
}

OAuthSettings oauthSettingsFor(const ExtensionStore& store, const Account& account) {
    const std::string group = readingGroup(store, account);
    OAuthSettings settings;
    if (const std::optional<std::string> name = store.text(group, kOAuthProviderKey)) {
        const std::optional<OAuthProvider> provider = parseOAuthProvider(*name);
        settings.provider = provider.value_or(OAuthProvider::Other);
        if (!provider) settings.unknownProvider = *name;
    }
    for (const TextKey& text : kTextKeys) {
        // A missing key and an empty text read the same, which is why saving may remove the key of
        // an empty text.
        settings.*text.field = store.text(group, text.key).value_or("");
    }
    return settings;
}

void setOAuthSettings(ExtensionStore& store, const Account& account,
                      const OAuthSettings& settings) {
    const std::string group = writingGroup(store, account);
    bool anyText = false;
    for (const TextKey& text : kTextKeys) {
        const std::string& value = settings.*text.field;
        anyText = anyText || !value.empty();
        if (value.empty()) {
            store.remove(group, text.key);
        } else {
            store.setText(group, text.key, value);
        }
    }
    // An unknown provider is not ours to replace: the user has not chosen one.
    if (settings.unknownProvider) return;
    // Only Other may go unstored, because a missing key reads back as Other. Google with no texts
    // still writes "google", and Other with just a scope writes "other".
    if (settings.provider == OAuthProvider::Other && !anyText) {
        store.remove(group, kOAuthProviderKey);
    } else {
        store.setText(group, kOAuthProviderKey, oauthProviderName(settings.provider));
    }
}

}  // namespace postvane
