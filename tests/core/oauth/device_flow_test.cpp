/*
 * Checks the polling loop of the device sign-in without real time or network.
 * pollUntilAuthorized() takes a function that asks once and a clock it sleeps on; the tests pass
 * ScriptedPolls and FakeClock, so the recorded sleeps and the poll count show exactly what the
 * loop did. It sleeps before each poll, goes on while the answer is pending or slow down, and ends
 * on a grant, another error, the code's expiry or a cancelled sleep. The last test looks at the
 * two HTTP requests behind this flow.
 */
#include "core/oauth/device_flow.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/oauth/token_requests.h"

namespace postvane {
namespace {

using std::chrono::seconds;

// A clock that moves only when the flow sleeps, and remembers each sleep.
struct FakeClock {
    // The starting point does not matter, since the flow needs just the time that has passed since
    // it began.
    std::chrono::steady_clock::time_point moment{};
    std::vector<seconds> sleeps;
    bool cancelAtSleep = false;

    // Both functions capture this, so the FakeClock has to outlive the clock it returns.
    PollingClock clock() {
        return {[this] { return moment; },
                [this](std::chrono::milliseconds duration) {
                    // Returning false tells the flow that the sleep was cancelled; the time then
                    // stands still and no sleep is recorded.
                    if (cancelAtSleep) return false;
                    sleeps.push_back(std::chrono::duration_cast<seconds>(duration));
                    moment += duration;
                    return true;
                }};
    }
};

// Leaves grant empty, which is how a reply says that there is no token.
TokenReply errorReply(TokenError error) {
    TokenReply reply;
    reply.error = error;
    reply.failure = "provider said so";
    return reply;
}

TokenReply grantReply() {
    TokenReply reply;
    reply.grant = TokenGrant{"AT", "RT", seconds{3600}};
    return reply;
}

// The default of 900 seconds is far beyond what the scripted polls use up, so expiry plays no part
// unless a test passes a shorter time.
DeviceAuthorization authorization(seconds expiresIn = seconds{900}, seconds interval = seconds{5}) {
    return {"DC", "ABCD", "https://id.example/device", "", expiresIn, interval};
}

// Polls answering `replies` in turn.
struct ScriptedPolls {
    std::vector<TokenReply> replies;
    std::size_t polls = 0;
    // Asking more often than the script allows makes at() throw, so a loop that fails to stop is
    // caught.
    TokenReply operator()() { return replies.at(polls++); }
};

TEST(DeviceFlow, PendingGoesOnAndSlowDownLengthensTheIntervalForGood) {
    FakeClock time;
    ScriptedPolls polls{{errorReply(TokenError::AuthorizationPending),
                         errorReply(TokenError::SlowDown),
                         errorReply(TokenError::AuthorizationPending),
                         errorReply(TokenError::SlowDown), grantReply()}};
    // std::ref lets the flow advance this very object; a copy would leave polls.polls at 0 here,
    // which the tests below rely on.
    const TokenReply reply = pollUntilAuthorized(authorization(), std::ref(polls), time.clock());
    ASSERT_TRUE(reply.grant);
    EXPECT_EQ(reply.grant->accessToken, "AT");
    // Each slow down adds 5 seconds to the waits after it: 5 (pending), 5 (slow down), 10
    // (pending), 10 (slow down), 15 (grant). The pending answer in between does not bring the
    // interval back to 5.
    EXPECT_EQ(time.sleeps, (std::vector<seconds>{seconds{5}, seconds{5}, seconds{10}, seconds{10},
                                                 seconds{15}}));
}

TEST(DeviceFlow, EndsOnEveryOtherAnswer) {
    struct Case {
        TokenError answered;
        TokenError ended;
    };
    constexpr Case kCases[] = {
        {TokenError::ExpiredToken, TokenError::ExpiredToken},
        {TokenError::AccessDenied, TokenError::AccessDenied},
        {TokenError::InvalidGrant, TokenError::InvalidGrant},
        {TokenError::Refused, TokenError::Refused},
        {TokenError::BadAnswer, TokenError::BadAnswer},
        {TokenError::NotReached, TokenError::NotReached},
    };
    for (const auto& [answered, ended] : kCases) {
        FakeClock time;
        // The pending answer first proves that the loop was running; the error then has to end it
        // at the second poll.
        ScriptedPolls polls{{errorReply(TokenError::AuthorizationPending), errorReply(answered)}};
        const TokenReply reply =
            pollUntilAuthorized(authorization(), std::ref(polls), time.clock());
        EXPECT_FALSE(reply.grant);
        EXPECT_EQ(reply.error, ended) << static_cast<int>(answered);
        EXPECT_EQ(polls.polls, 2U);
        EXPECT_FALSE(reply.failure.empty());
    }
}

TEST(DeviceFlow, CodeThatExpiresWhilePendingEndsWithoutAnotherPoll) {
    FakeClock time;
    // A hundred answers are far more than 30 seconds allow, so the expiry ends the loop and not
    // the script.
    ScriptedPolls polls{std::vector<TokenReply>(100, errorReply(TokenError::AuthorizationPending))};
    const TokenReply reply =
        pollUntilAuthorized(authorization(seconds{30}), std::ref(polls), time.clock());
    EXPECT_EQ(reply.error, TokenError::ExpiredToken);
    // Polls at 5, 10, 15, 20 and 25 s; the next would come at the expiry.
    EXPECT_EQ(polls.polls, 5U);
    EXPECT_NE(reply.failure.find("expired"), std::string::npos);
}

TEST(DeviceFlow, CancelledSleepEndsIt) {
    FakeClock time;
    time.cancelAtSleep = true;
    // A poll would succeed at once, so a cancel that was ignored would show up as a grant.
    ScriptedPolls polls{{grantReply()}};
    EXPECT_EQ(pollUntilAuthorized(authorization(), std::ref(polls), time.clock()).error,
              TokenError::Cancelled);
    EXPECT_EQ(polls.polls, 0U);
}

TEST(DeviceFlow, RequestsCarryTheDeviceGrantAndTheClient) {
    std::vector<HttpPost> posts;
    const HttpTransport transport = [&posts](const HttpPost& post) {
        posts.push_back(post);
        HttpAnswer answer;
        answer.end = HttpEnd::Answered;
        answer.status = 200;
        // Answers by order: the first request gets the device code, the later ones get tokens.
        answer.body =
            posts.size() == 1
                ? R"({"device_code":"DC","user_code":"U","verification_uri":"v","expires_in":60,"interval":1})"
                : R"({"access_token":"AT","refresh_token":"RT","expires_in":60})";
        return answer;
    };
    // The client secret is empty, and the exact form texts below show that no client_secret field
    // is sent in that case.
    const OAuthClient client{
        {"", "https://id.example/token", "https://id.example/device", "mail"}, "the-id", ""};
    const DeviceReply device = requestDeviceAuthorization(transport, client);
    ASSERT_TRUE(device.authorization) << device.failure;
    EXPECT_TRUE(pollDeviceToken(transport, client, "DC").grant);
    ASSERT_EQ(posts.size(), 2U);
    EXPECT_EQ(posts[0].url, "https://id.example/device");
    // Compares the whole body, so an additional field or a changed order fails too.
    EXPECT_EQ(formText(posts[0].fields), "scope=mail&client_id=the-id");
    EXPECT_EQ(posts[1].url, "https://id.example/token");
    EXPECT_EQ(formText(posts[1].fields),
              "grant_type=urn%3Aietf%3Aparams%3Aoauth%3Agrant-type%3Adevice_code&device_code=DC"
              "&client_id=the-id");
    // Without a device endpoint nothing is asked.
    const OAuthClient none{{"a", "t", "", "s"}, "id", ""};
    // The count of posts stays at 2: the refusal is decided before the transport is called.
    EXPECT_EQ(requestDeviceAuthorization(transport, none).error, TokenError::Refused);
    EXPECT_EQ(posts.size(), 2U);
}

}  // namespace
}  // namespace postvane
