#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "core/oauth/http_post.h"

namespace postvane {

// What a token endpoint answered (RFC 6749 5.1 and 5.2, RFC 8628 3.5), read
// into values. No text made here ever holds a token, a code or a secret.

// An expires_in beyond this is no lifetime a provider gives an access
// token: the answer is taken as broken.
inline constexpr std::chrono::seconds kMaxAccessTokenLifetime{std::chrono::hours{24} * 366};

enum class TokenError {
    None,
    InvalidGrant,          // the refresh token (or code) is no longer good: sign in again
    AuthorizationPending,  // device flow: the user has not finished yet
    SlowDown,              // device flow: poll less often
    ExpiredToken,          // device flow: the code expired
    AccessDenied,          // the user refused
    Refused,               // any other error the endpoint named
    BadAnswer,             // not JSON, no access_token, expires_in missing or absurd
    NotReached,            // the request did not get an answer (HttpEnd)
    Cancelled,
};

struct TokenGrant {
    std::string accessToken;
    std::string refreshToken;  // empty when the endpoint sent none
    std::chrono::seconds expiresIn{0};
};

struct TokenReply {
    std::optional<TokenGrant> grant;
    TokenError error = TokenError::None;
    // Why there is no grant, in words for the user: the endpoint's error
    // and description, what was wrong with its answer, or the transfer's
    // failure. Empty with a grant.
    std::string failure;
};

// The reply `answer` holds. A status of 200 needs an object with a string
// access_token and an expires_in (an integer, or a string of digits) from 1
// to kMaxAccessTokenLifetime; an error status needs an object with an error
// string. Anything else is BadAnswer, and a transfer that did not get an
// answer is NotReached (Cancelled for a cancelled one).
TokenReply readTokenReply(const HttpAnswer& answer);

// The device authorization response (RFC 8628 3.2).
struct DeviceAuthorization {
    std::string deviceCode;
    std::string userCode;
    std::string verificationUri;          // verification_uri (Google: verification_url)
    std::string verificationUriComplete;  // empty when not sent
    std::chrono::seconds expiresIn{0};
    std::chrono::seconds interval{0};  // kDefaultPollInterval when not sent
};

// RFC 8628 3.2's default interval, and what slow_down adds to it (3.5).
inline constexpr std::chrono::seconds kDefaultPollInterval{5};
inline constexpr std::chrono::seconds kSlowDownStep{5};
// An interval or lifetime beyond these is taken as broken.
inline constexpr std::chrono::seconds kMaxPollInterval{300};
inline constexpr std::chrono::seconds kMaxDeviceCodeLifetime{std::chrono::hours{24}};

struct DeviceReply {
    std::optional<DeviceAuthorization> authorization;
    TokenError error = TokenError::None;
    std::string failure;
};

// The device authorization `answer` holds: device_code, user_code, a
// verification address and expires_in are needed, the interval and the
// complete address are taken when given.
DeviceReply readDeviceReply(const HttpAnswer& answer);

}  // namespace postvane
