#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/settings/accounts_file.h"
#include "core/settings/extension_store.h"
#include "core/settings/oauth_settings.h"

namespace postvane {

// The keys of an account's group that hold its OAuthSettings. An account
// without them has no provider settings: Other with nothing typed in.
inline constexpr std::string_view kOAuthProviderKey = "oauth-provider";
inline constexpr std::string_view kOAuthClientIdKey = "oauth-client-id";
inline constexpr std::string_view kOAuthClientSecretKey = "oauth-client-secret";
inline constexpr std::string_view kOAuthAuthorizationEndpointKey = "oauth-authorization-endpoint";
inline constexpr std::string_view kOAuthTokenEndpointKey = "oauth-token-endpoint";
inline constexpr std::string_view kOAuthDeviceEndpointKey = "oauth-device-endpoint";
inline constexpr std::string_view kOAuthScopeKey = "oauth-scope";

// The value the store keeps for `provider`: "google", "microsoft", "other".
std::string_view oauthProviderName(OAuthProvider provider);
// The provider a stored value names (exactly as oauthProviderName writes
// it); none for any other text.
std::optional<OAuthProvider> parseOAuthProvider(std::string_view name);
// Every value the provider key takes: "google, microsoft or other".
std::string oauthProviderNames();

// The OAuth settings of `account`, from its group (readingGroup). A provider
// value this program does not know reads as Other with `unknownProvider`
// holding it.
OAuthSettings oauthSettingsFor(const ExtensionStore& store, const Account& account);

// Keeps `settings` in `account`'s own group (writingGroup). Empty texts
// remove their keys, and so does Other with nothing typed, so that an account
// that never used them adds nothing to the store. With `unknownProvider` the
// provider key is left as it is.
void setOAuthSettings(ExtensionStore& store, const Account& account, const OAuthSettings& settings);

}  // namespace postvane
