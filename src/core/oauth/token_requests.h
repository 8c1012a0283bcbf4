#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/oauth/http_post.h"
#include "core/oauth/provider_presets.h"
#include "core/oauth/token_reply.h"

namespace postvane {

// The requests to a provider's token and device endpoints (RFC 6749 4.1.3
// and 6, RFC 7636 4.5, RFC 8628 3.1 and 3.4). Each sends the client id, and
// the client secret when the client has one.

// RFC 8628's grant type of a device code poll.
inline constexpr std::string_view kDeviceCodeGrantType =
    "urn:ietf:params:oauth:grant-type:device_code";

// Told of each request before it goes, as "POST <host>/<path>
// (grant_type=<type>)": no token, code or secret (--verbose shows it).
using TokenRequestNote = std::function<void(std::string_view)>;

// The words of TokenRequestNote for `post`; the device authorization request,
// which has no grant type, is "POST <host>/<path> (device authorization)".
std::string tokenRequestText(const HttpPost& post);

// A transport that notes each request (when `note` is set) and then posts
// it with `transport`.
HttpTransport notingTransport(HttpTransport transport, TokenRequestNote note);

// grant_type=authorization_code with the code, the redirect and the verifier.
TokenReply exchangeAuthorizationCode(const HttpTransport& transport, const OAuthClient& client,
                                     std::string_view code, std::string_view redirectUri,
                                     std::string_view codeVerifier);

// grant_type=refresh_token. An endpoint that sends no new refresh token
// leaves the caller's in force.
TokenReply refreshAccessToken(const HttpTransport& transport, const OAuthClient& client,
                              std::string_view refreshToken);

// The device authorization request with the client's scope. BadAnswer-like
// failures as readDeviceReply; a client without a device endpoint is
// Refused without a request.
DeviceReply requestDeviceAuthorization(const HttpTransport& transport, const OAuthClient& client);

// One poll of the token endpoint with the device code.
TokenReply pollDeviceToken(const HttpTransport& transport, const OAuthClient& client,
                           std::string_view deviceCode);

}  // namespace postvane
