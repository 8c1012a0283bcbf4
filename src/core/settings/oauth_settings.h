#pragma once

#include <optional>
#include <string>

namespace postvane {

// Whose authorization server signs an account in when Postvane itself
// authorizes it (SecretSource::OAuth): one of the presets, whose addresses
// the program knows, or Other, whose addresses the user typed.
enum class OAuthProvider {
    Google,
    Microsoft,
    Other,
};

// An account's OAuth 2 client settings, kept in the extension store
// (oauth_store.h); the accounts file has no room for them. The client id (and
// the client secret that Google issues with a desktop client) is the user's
// own registration: the program ships none. The endpoints and the scope are
// the user's only for Other; a preset's come from its ProviderPreset.
struct OAuthSettings {
    OAuthProvider provider = OAuthProvider::Other;
    std::string clientId;
    std::string clientSecret;           // empty for a public client
    std::string authorizationEndpoint;  // Other: the browser's address
    std::string tokenEndpoint;          // Other: where codes and refresh tokens go
    std::string deviceEndpoint;         // Other: the device flow's; empty for none
    std::string scope;                  // Other: blank-separated
    // The store's provider value when it names none this program knows (the
    // provider then reads as Other, but no sign-in may use it): kept in the
    // store as it is until a provider is chosen.
    std::optional<std::string> unknownProvider;

    bool operator==(const OAuthSettings&) const = default;
};

}  // namespace postvane
