#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace postvane {

// The SASL mechanisms the client speaks, by the names servers list them
// under (CAPA's SASL line, RFC 5034's AUTH command).
inline constexpr std::string_view kSaslPlain = "PLAIN";              // RFC 4616
inline constexpr std::string_view kSaslXoauth2 = "XOAUTH2";          // Google's and Microsoft's
inline constexpr std::string_view kSaslOauthbearer = "OAUTHBEARER";  // RFC 7628

// What the client answers an OAuth error challenge with, so that the server
// ends the exchange with its -ERR (RFC 7628 3.2.3; XOAUTH2 does the same with
// an empty line).
inline constexpr std::string_view kOauthbearerDummyResponse = "AQ==";  // Base64 of ^A
inline constexpr std::string_view kXoauth2DummyResponse = "";
// What a client sends to give up an exchange (RFC 5034).
inline constexpr std::string_view kSaslCancelResponse = "*";

// The Base64 response of PLAIN: no authorisation identity, then the user
// name and the password, each after a NUL.
std::string plainResponse(std::string_view userName, std::string_view password);

// The Base64 response of XOAUTH2: "user=<user>^Aauth=Bearer <token>^A^A".
std::string xoauth2Response(std::string_view userName, std::string_view token);

// The Base64 response of OAUTHBEARER: the GS2 header "n,a=<user>," (',' and
// '=' in the user name written =2C and =3D), then "^Ahost=<host>^Aport=<port>
// ^Aauth=Bearer <token>^A^A".
std::string oauthbearerResponse(std::string_view userName, std::string_view token,
                                std::string_view host, int port);

// What an OAuth error challenge (the Base64 of a JSON object such as
// {"status":"invalid_token","scope":"..."}) tells the user: its "status"
// value, at most kMaxChallengeStatus printable characters. std::nullopt when
// the challenge is not Base64 or has no status.
inline constexpr std::size_t kMaxChallengeStatus = 64;
std::optional<std::string> oauthChallengeStatus(std::string_view challenge);

}  // namespace postvane
