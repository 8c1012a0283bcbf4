/*
 * Turns the outcome of an HTTP post into either a grant or an error with words for the user. Both
 * readers go the same way: the body is parsed only when an answer arrived, `unsuccessful` sorts
 * out the outcomes that leave no object to read, and the remaining fields are checked before a
 * result is filled in. Lifetimes and intervals share one reader and one range check. Text from the
 * endpoint or the transfer passes through `shownText` before it enters a failure message.
 */
#include "core/oauth/token_reply.h"

#include <array>
#include <charconv>
#include <optional>
#include <utility>

#include "core/oauth/json_object.h"
#include "core/oauth/oauth_texts.h"

namespace postvane {
namespace {

constexpr long kStatusOk = 200;
// What an endpoint's error text may show of itself: it is the provider's,
// and it goes into a box and a terminal line.
constexpr std::size_t kMaxErrorTextBytes = 200;

constexpr std::array<std::pair<std::string_view, TokenError>, 5> kErrorCodes = {{
    {"invalid_grant", TokenError::InvalidGrant},
    {"authorization_pending", TokenError::AuthorizationPending},
    {"slow_down", TokenError::SlowDown},
    {"expired_token", TokenError::ExpiredToken},
    {"access_denied", TokenError::AccessDenied},
}};

// `text` cut to kMaxErrorTextBytes, with every byte outside printable ASCII
// dropped.
std::string shownText(std::string_view text) {
    std::string shown;
    // The cut comes before the filter, so the limit counts raw bytes and the result may be
    // shorter. A UTF-8 letter such as "é" loses both its bytes, so a cut in the middle of one
    // leaves no fragment.
    for (const char byte : text.substr(0, kMaxErrorTextBytes)) {
        if (byte >= ' ' && byte <= '~') shown += byte;
    }
    return shown;
}

// A number of seconds given as an integer or as a string of digits (some
// endpoints quote it); none for anything else.
std::optional<std::int64_t> secondsOf(const JsonObject& object, std::string_view name) {
    // Zero and negative numbers are returned as they are; `withinRange` turns them down later.
    if (std::optional<std::int64_t> number = object.integer(name)) return number;
    const std::string* text = object.string(name);
    if (text == nullptr || text->empty()) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    // The whole string has to be the number: "3600" gives 3600, while "3600s" stops before the "s"
    // and gives none. A value too large for 64 bits sets `error`.
    if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return value;
}

// Serves both reply types, which share the `error` and `failure` members; the grant or
// authorization stays empty, which marks the failure.
template <typename Reply>
Reply failedWith(TokenError error, const std::string& failure) {
    Reply reply;
    reply.error = error;
    reply.failure = failure;
    return reply;
}

// The reply of an answer that carries no grant: a transfer's failure, an
// OAuth error object, or an answer that is neither. None for a 200 with an
// object, which the caller reads.
template <typename Reply>
std::optional<Reply> unsuccessful(const HttpAnswer& answer, const std::optional<JsonObject>& json) {
    // Tested before the general case below, which would otherwise report a cancelled transfer as
    // NotReached.
    if (answer.end == HttpEnd::Cancelled)
        return failedWith<Reply>(TokenError::Cancelled, oauthText(OAuthText::Cancelled));
    if (answer.end != HttpEnd::Answered) {
        return failedWith<Reply>(TokenError::NotReached, shownText(answer.failure));
    }
    // Looked at before the status, so that an error object keeps its own meaning: a 400 with
    // "authorization_pending" must reach a polling caller as AuthorizationPending, not as a bare
    // HTTP status. An error object sent with a 200 is a failure too.
    const std::string* error = json ? json->string("error") : nullptr;
    if (error != nullptr) {
        // Stays Refused for a code that is not in the table; the match is exact, including case.
        TokenError kind = TokenError::Refused;
        for (const auto& [name, known] : kErrorCodes) {
            if (name == *error) kind = known;
        }
        const std::string* description = json->string("error_description");
        return failedWith<Reply>(kind,
                                 description != nullptr
                                     ? oauthText(OAuthText::EndpointErrorDescribed,
                                                 {shownText(*error), shownText(*description)})
                                     : oauthText(OAuthText::EndpointError, {shownText(*error)}));
    }
    if (answer.status != kStatusOk) {
        return failedWith<Reply>(TokenError::Refused,
                                 oauthText(OAuthText::HttpStatus, {std::to_string(answer.status)}));
    }
    if (!json) {
        return failedWith<Reply>(TokenError::BadAnswer,
                                 oauthText(OAuthText::NotJson, {std::to_string(answer.status)}));
    }
    return std::nullopt;
}

// None, zero and negative values fail; `longest` itself passes. With a limit of 300 seconds, 1 and
// 300 are accepted, 0 and 301 are not.
bool withinRange(std::optional<std::int64_t> seconds, std::chrono::seconds longest) {
    return seconds && *seconds > 0 && *seconds <= longest.count();
}

}  // namespace

TokenReply readTokenReply(const HttpAnswer& answer) {
    const std::optional<JsonObject> json =
        answer.end == HttpEnd::Answered ? parseJsonObject(answer.body) : std::nullopt;
    // Past this line `json` holds an object, which the dereferences below rely on.
    if (std::optional<TokenReply> failed = unsuccessful<TokenReply>(answer, json)) return *failed;
    const std::string* access = json->string("access_token");
    if (access == nullptr || access->empty()) {
        return failedWith<TokenReply>(TokenError::BadAnswer, oauthText(OAuthText::NoAccessToken));
    }
    // Missing or unreadable is told apart from out of range, so that each gets its own message. No
    // default lifetime is assumed.
    const std::optional<std::int64_t> expiresIn = secondsOf(*json, "expires_in");
    if (!expiresIn) {
        return failedWith<TokenReply>(TokenError::BadAnswer, oauthText(OAuthText::NoExpiry));
    }
    if (!withinRange(expiresIn, kMaxAccessTokenLifetime)) {
        return failedWith<TokenReply>(TokenError::BadAnswer, oauthText(OAuthText::AbsurdExpiry));
    }
    TokenGrant grant;
    grant.accessToken = *access;
    // Optional: without it the member stays empty, which tells the caller that no new refresh
    // token came.
    if (const std::string* refresh = json->string("refresh_token")) grant.refreshToken = *refresh;
    grant.expiresIn = std::chrono::seconds{*expiresIn};
    TokenReply reply;
    reply.grant = std::move(grant);
    return reply;
}

DeviceReply readDeviceReply(const HttpAnswer& answer) {
    const std::optional<JsonObject> json =
        answer.end == HttpEnd::Answered ? parseJsonObject(answer.body) : std::nullopt;
    if (std::optional<DeviceReply> failed = unsuccessful<DeviceReply>(answer, json)) return *failed;
    const std::string* deviceCode = json->string("device_code");
    const std::string* userCode = json->string("user_code");
    const std::string* uri = json->string("verification_uri");
    // The other spelling is tried only when the standard name gives no string.
    if (uri == nullptr) uri = json->string("verification_url");
    const std::optional<std::int64_t> expiresIn = secondsOf(*json, "expires_in");
    if (deviceCode == nullptr || userCode == nullptr || uri == nullptr || !expiresIn) {
        return failedWith<DeviceReply>(TokenError::BadAnswer, oauthText(OAuthText::NoDeviceCode));
    }
    std::optional<std::int64_t> interval = secondsOf(*json, "interval");
    // An interval that is missing or cannot be read, such as "5s", becomes the default of 5
    // seconds. One that reads as a number but lies outside 1 to 300 is not replaced: it fails the
    // check below.
    if (!interval) interval = kDefaultPollInterval.count();
    if (!withinRange(expiresIn, kMaxDeviceCodeLifetime) ||
        !withinRange(interval, kMaxPollInterval)) {
        return failedWith<DeviceReply>(TokenError::BadAnswer, oauthText(OAuthText::AbsurdInterval));
    }
    DeviceAuthorization authorization;
    authorization.deviceCode = *deviceCode;
    authorization.userCode = *userCode;
    authorization.verificationUri = *uri;
    if (const std::string* complete = json->string("verification_uri_complete"))
        authorization.verificationUriComplete = *complete;
    authorization.expiresIn = std::chrono::seconds{*expiresIn};
    authorization.interval = std::chrono::seconds{*interval};
    DeviceReply reply;
    reply.authorization = std::move(authorization);
    return reply;
}

}  // namespace postvane
