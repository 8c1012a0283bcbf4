#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/settings/oauth_settings.h"

namespace postvane {

// What the program knows of a provider: its authorization server's
// addresses, the scope that reaches POP3, and the server to sign in to. The
// account dialog fills the host and the sign-in from it; Other knows nothing
// and takes what the user types.
struct ProviderPreset {
    OAuthProvider provider;
    std::string_view label;                  // as the dialog lists it
    std::string_view authorizationEndpoint;  // the browser is sent here
    std::string_view tokenEndpoint;
    std::string_view deviceEndpoint;  // RFC 8628; empty when the provider has none
                                      // for this scope (Google's desktop clients)
    std::string_view scope;           // blank-separated
    std::string_view server;          // the account's host address
    // The provider issues a client secret with a desktop client and wants it
    // back in the token requests (Google); a public client has none.
    bool usesClientSecret;
};

// Every preset in the dialog's order: Google, Microsoft, then Other.
std::span<const ProviderPreset> providerPresets();
// The preset of `provider`.
const ProviderPreset& providerPreset(OAuthProvider provider);

// Where one account's authorization goes and what it asks for.
struct OAuthEndpoints {
    std::string authorization;
    std::string token;
    std::string device;  // empty: no device flow
    std::string scope;
};

// The client an account authorizes as: its endpoints and its registration.
struct OAuthClient {
    OAuthEndpoints endpoints;
    std::string clientId;
    std::string clientSecret;  // empty for a public client
};

// The endpoints of `settings`: the preset's for Google and Microsoft, the
// typed ones for Other.
OAuthEndpoints endpointsOf(const OAuthSettings& settings);
// The client of `settings`: endpointsOf, the client id and secret.
OAuthClient clientOf(const OAuthSettings& settings);

// Why `settings` cannot authorize an account, in words for the user: no
// client id, or for Other no authorization or token endpoint, or an endpoint
// that is not an https address (plain http is taken only for a loopback
// host, 127.0.0.1, [::1] or localhost). Empty when it can.
std::string oauthSettingsProblem(const OAuthSettings& settings);

}  // namespace postvane
