#pragma once

#include <string>
#include <string_view>

#include "core/oauth/provider_presets.h"

namespace postvane {

// What the browser is sent to the authorization endpoint with (RFC 6749
// 4.1.1 with RFC 7636's challenge).
struct AuthorizationRequest {
    std::string redirectUri;  // the loopback listener's (redirectUriFor)
    std::string state;
    std::string codeChallenge;  // S256
    std::string loginHint;      // the account's user name; empty for none
};

// The loopback redirect of a listener on `port` (RFC 8252 7.3):
// "http://127.0.0.1:<port>/".
std::string redirectUriFor(int port);

// The address the browser opens: the client's authorization endpoint with
// response_type=code, client_id, redirect_uri, scope, state,
// code_challenge, code_challenge_method=S256 and, when given, login_hint,
// each formEncoded, after "?" (or "&" when the endpoint has a query).
std::string authorizationAddress(const OAuthClient& client, const AuthorizationRequest& request);

}  // namespace postvane
