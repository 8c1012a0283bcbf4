/*
 * Checks how readTokenReply and readDeviceReply turn an HttpAnswer into either a result or an
 * error with a text. The answers are built by hand, so no server is involved. Transfers that
 * failed, refusals by the endpoint and successful answers with unusable contents must end in
 * different errors, because callers act on them differently. The error text must give the reason
 * without repeating the access token.
 */
#include "core/oauth/token_reply.h"

#include <gtest/gtest.h>

#include <string>

namespace postvane {
namespace {

// The same text is written into many of the bodies below, so that a failure message quoting its
// input can be caught by searching for it.
constexpr std::string_view kToken = "AT-SECRET-123";

HttpAnswer answered(long status, std::string body) {
    HttpAnswer answer;
    answer.end = HttpEnd::Answered;
    answer.status = status;
    answer.body = std::move(body);
    return answer;
}

TEST(TokenReply, GoodAnswerGivesTheGrant) {
    const TokenReply reply = readTokenReply(
        answered(200, R"({"access_token":"AT-SECRET-123","token_type":"Bearer","expires_in":3599,)"
                      R"("refresh_token":"RT-1","scope":["ignored"]})"));
    ASSERT_TRUE(reply.grant) << reply.failure;
    EXPECT_EQ(reply.grant->accessToken, kToken);
    EXPECT_EQ(reply.grant->refreshToken, "RT-1");
    EXPECT_EQ(reply.grant->expiresIn, std::chrono::seconds{3599});
    // A quoted lifetime, as some endpoints send it, and no refresh token.
    const TokenReply quoted =
        readTokenReply(answered(200, R"({"access_token":"a","expires_in":"60"})"));
    ASSERT_TRUE(quoted.grant) << quoted.failure;
    EXPECT_EQ(quoted.grant->expiresIn, std::chrono::seconds{60});
    // A missing refresh token is no error; it is left empty so that the caller can tell that none
    // was sent.
    EXPECT_EQ(quoted.grant->refreshToken, "");
}

TEST(TokenReply, EveryBadAnswerFailsWithItsReasonAndNoToken) {
    struct Case {
        long status;
        std::string_view body;
        TokenError error;
        std::string_view saying;
    };
    // The first group has status 200 and fails on its contents: not JSON, no usable access_token,
    // a lifetime that is missing or not a whole number, or one out of range. The second group has
    // error statuses, where a known error code picks its own TokenError. An unknown one such as
    // invalid_client, or a body without any, becomes Refused.
    const Case kCases[] = {
        {200, "<html>proxy login</html>", TokenError::BadAnswer, "not a JSON object"},
        {200, "[1,2]", TokenError::BadAnswer, "not a JSON object"},
        {200, R"({"access_token":"AT-SECRET-123")", TokenError::BadAnswer, "not a JSON object"},
        {200, R"({"token_type":"Bearer","expires_in":3600})", TokenError::BadAnswer,
         "no access_token"},
        {200, R"({"access_token":"","expires_in":3600})", TokenError::BadAnswer, "no access_token"},
        {200, R"({"access_token":17,"expires_in":3600})", TokenError::BadAnswer, "no access_token"},
        {200, R"({"access_token":"AT-SECRET-123"})", TokenError::BadAnswer, "expires"},
        {200, R"({"access_token":"AT-SECRET-123","expires_in":"soon"})", TokenError::BadAnswer,
         "expires"},
        {200, R"({"access_token":"AT-SECRET-123","expires_in":0})", TokenError::BadAnswer,
         "impossible lifetime"},
        {200, R"({"access_token":"AT-SECRET-123","expires_in":-5})", TokenError::BadAnswer,
         "impossible lifetime"},
        {200, R"({"access_token":"AT-SECRET-123","expires_in":99999999999})", TokenError::BadAnswer,
         "impossible lifetime"},
        {200, R"({"access_token":"AT-SECRET-123","expires_in":1.5})", TokenError::BadAnswer,
         "expires"},
        {400, R"({"error":"invalid_grant","error_description":"AADSTS70000 revoked"})",
         TokenError::InvalidGrant, "invalid_grant: AADSTS70000 revoked"},
        {400, R"({"error":"authorization_pending"})", TokenError::AuthorizationPending,
         "authorization_pending"},
        {400, R"({"error":"slow_down"})", TokenError::SlowDown, "slow_down"},
        {400, R"({"error":"expired_token"})", TokenError::ExpiredToken, "expired_token"},
        {400, R"({"error":"access_denied"})", TokenError::AccessDenied, "access_denied"},
        {401, R"({"error":"invalid_client","error_description":"bad\u001b[31m secret"})",
         TokenError::Refused, "invalid_client: bad[31m secret"},
        {500, "Internal Server Error", TokenError::Refused, "HTTP status 500"},
        {302, "", TokenError::Refused, "HTTP status 302"},
    };
    for (const auto& [status, body, error, saying] : kCases) {
        const TokenReply reply = readTokenReply(answered(status, std::string(body)));
        // An answer that fails in one part gives no grant at all, even when its access_token was
        // good.
        EXPECT_FALSE(reply.grant) << body;
        EXPECT_EQ(reply.error, error) << body;
        EXPECT_NE(reply.failure.find(saying), std::string::npos) << reply.failure;
        // Several of these bodies hold the token, one of them in JSON that is cut short, so a
        // message that quoted the body would be caught here.
        EXPECT_EQ(reply.failure.find(kToken), std::string::npos) << reply.failure;
    }
}

TEST(TokenReply, TransferThatGotNoAnswerIsNotReached) {
    HttpAnswer timedOut;
    timedOut.end = HttpEnd::TimedOut;
    // The transfer's own text is passed on unchanged, as there is no body to take a reason from.
    timedOut.failure = "Timeout was reached";
    EXPECT_EQ(readTokenReply(timedOut).error, TokenError::NotReached);
    EXPECT_EQ(readTokenReply(timedOut).failure, "Timeout was reached");
    HttpAnswer cancelled;
    cancelled.end = HttpEnd::Cancelled;
    // A cancel is kept apart from NotReached, so that the user's own choice is not reported as a
    // network failure.
    EXPECT_EQ(readTokenReply(cancelled).error, TokenError::Cancelled);
}

TEST(DeviceReply, ReadsTheCodeAndDefaultsTheInterval) {
    // This answer uses "verification_url" where the bad cases below use "verification_uri"; both
    // names are accepted. It gives no interval either, so the default one is filled in.
    const DeviceReply reply = readDeviceReply(answered(
        200, R"({"device_code":"DC","user_code":"ABCD-EFGH","verification_url":"https://g.co/d",)"
             R"("expires_in":900})"));
    ASSERT_TRUE(reply.authorization) << reply.failure;
    EXPECT_EQ(reply.authorization->userCode, "ABCD-EFGH");
    EXPECT_EQ(reply.authorization->verificationUri, "https://g.co/d");
    EXPECT_EQ(reply.authorization->interval, kDefaultPollInterval);
    EXPECT_EQ(reply.authorization->expiresIn, std::chrono::seconds{900});

    struct Case {
        std::string_view body;
        std::string_view saying;
    };
    // An interval of 0 would mean polling without a pause, and 86400 is far longer than the 900
    // seconds the code lives. The last case fails on its lifetime of 31536000 seconds, which is
    // reported with the same words as a bad interval.
    constexpr Case kBad[] = {
        {R"({"user_code":"A","verification_uri":"u","expires_in":900})", "lacks device_code"},
        {R"({"device_code":"D","user_code":"A","verification_uri":"u"})", "lacks"},
        {R"({"device_code":"D","user_code":"A","verification_uri":"u","expires_in":900,"interval":0})",
         "impossible interval"},
        {R"({"device_code":"D","user_code":"A","verification_uri":"u","expires_in":900,"interval":86400})",
         "impossible interval"},
        {R"({"device_code":"D","user_code":"A","verification_uri":"u","expires_in":31536000})",
         "impossible interval"},
    };
    for (const auto& [body, saying] : kBad) {
        const DeviceReply bad = readDeviceReply(answered(200, std::string(body)));
        EXPECT_FALSE(bad.authorization) << body;
        // The status was 200, so the fault lies in the contents: BadAnswer and not Refused.
        EXPECT_EQ(bad.error, TokenError::BadAnswer) << body;
        EXPECT_NE(bad.failure.find(saying), std::string::npos) << bad.failure;
    }
}

}  // namespace
}  // namespace postvane
