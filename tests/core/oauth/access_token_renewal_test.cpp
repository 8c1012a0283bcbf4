/*
 * Checks when obtainAccessToken() hands out the access token it holds and when it asks the token
 * endpoint for a new one. The fixture supplies the three outside parts: a clock moved by hand, a
 * transport that answers from bodies and records requests in posts, and a keyring backed by
 * stored. A test fills bodies before its first obtain(); the held token then lives in context, so
 * later calls in the same test see it. The number of posts shows whether a renewal took place.
 */
#include "core/oauth/access_token_renewal.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/oauth/token_requests.h"

namespace postvane {
namespace {

// The run's clock, which the tests move by hand.
std::time_t gNow = 1'800'000'000;
// setClock() is given the address of a plain function, which cannot reach a fixture member; that
// is why the time is a global.
std::time_t testClock() {
    return gNow;
}

class AccessTokenRenewal : public testing::Test {
protected:
    void SetUp() override {
        // Undoes what an earlier test added to the clock.
        gNow = 1'800'000'000;
        context.setClock(&testClock);
        // The id is also the key of the held token: the tests look it up with
        // accessTokens().find(3).
        account.id = 3;
        account.userName = "bob@example.org";
        account.host = "pop3s://pop.example.org";
        account.secret = {SecretSource::OAuth};
        account.oauth.provider = OAuthProvider::Other;
        account.oauth.clientId = "client";
        account.oauth.authorizationEndpoint = "https://id.example/auth";
        account.oauth.tokenEndpoint = "https://id.example/token";
    }

    // The token endpoint answers each request with the next body (status
    // 200 unless the body names an error).
    HttpTransport transport() {
        return [this](const HttpPost& post) {
            // Recorded before the body is chosen, so the index is size - 1: the first request gets
            // bodies[0]. A request beyond the prepared bodies makes at() throw, which fails the
            // test.
            posts.push_back(post);
            HttpAnswer answer;
            answer.end = HttpEnd::Answered;
            answer.body = bodies.at(posts.size() - 1);
            // The quotes are part of the search, so a field such as "error_description" does not
            // by itself turn the answer into a 400.
            answer.status = answer.body.find("\"error\"") != std::string::npos ? 400 : 200;
            return answer;
        };
    }

    // The reading and the storing function share stored, so a refresh token saved by one obtain()
    // is the one the next call reads. An empty stored plays a user who has not signed in.
    RefreshTokens keyring() {
        return {[this] {
                    ObtainedSecret found;
                    if (stored) {
                        found.secret = *stored;
                    } else {
                        found.notFound = true;
                        found.failure = "not signed in";
                    }
                    return found;
                },
                [this](std::string_view token) {
                    stored = std::string(token);
                    return Attempt::success();
                }};
    }

    ObtainedSecret obtain(TokenNeed need = TokenNeed::Current) {
        // Transport and keyring are made anew for each call but work on the fixture's members, so
        // nothing is lost between calls.
        return obtainAccessToken(context, account, need, transport(), keyring());
    }

    NetContext context;
    Account account;
    std::optional<std::string> stored = "RT-1";
    std::vector<std::string> bodies;
    std::vector<HttpPost> posts;
};

TEST_F(AccessTokenRenewal, RenewsOnlyWhenTheHeldTokenRunsOutWithinAMinute) {
    bodies = {R"({"access_token":"AT-1","expires_in":3600})",
              R"({"access_token":"AT-2","expires_in":3600})"};
    EXPECT_EQ(obtain().secret, "AT-1");
    ASSERT_EQ(posts.size(), 1U);
    EXPECT_EQ(*formValue(posts[0].fields, "refresh_token"), "RT-1");
    EXPECT_EQ(*formValue(posts[0].fields, "grant_type"), "refresh_token");
    // 61 seconds left: still held.
    gNow += 3600 - 61;
    EXPECT_EQ(obtain().secret, "AT-1");
    EXPECT_EQ(posts.size(), 1U);
    // 60 seconds left: renewed.
    gNow += 1;
    EXPECT_EQ(obtain().secret, "AT-2");
    EXPECT_EQ(posts.size(), 2U);
    // The new token takes the old one's place under the same account id.
    EXPECT_EQ(context.accessTokens().find(3)->value, "AT-2");
}

TEST_F(AccessTokenRenewal, RefusedTokenIsRenewedEvenWhileItLooksGood) {
    bodies = {R"({"access_token":"AT-1","expires_in":3600})",
              R"({"access_token":"AT-2","expires_in":3600})"};
    ASSERT_EQ(obtain().secret, "AT-1");
    // The clock has not moved, so AT-1 still has its full hour; TokenNeed::Renewed alone forces
    // the second request.
    EXPECT_EQ(obtain(TokenNeed::Renewed).secret, "AT-2");
    EXPECT_EQ(posts.size(), 2U);
}

TEST_F(AccessTokenRenewal, RotatedRefreshTokenReplacesTheKeyringsOne) {
    bodies = {R"({"access_token":"AT-1","expires_in":3600,"refresh_token":"RT-2"})"};
    ASSERT_TRUE(obtain().secret);
    // If the old token stayed in the keyring, the next renewal would send RT-1, which a provider
    // that rotates tokens may no longer accept.
    EXPECT_EQ(stored, "RT-2");
}

TEST_F(AccessTokenRenewal, RevokedSignInSaysSignInAgainAndForgetsTheToken) {
    bodies = {R"({"access_token":"AT-1","expires_in":3600})",
              R"({"error":"invalid_grant","error_description":"revoked"})"};
    // Puts a token in the cache first; without it the final check, that none is held, would pass
    // for no reason.
    ASSERT_TRUE(obtain().secret);
    const ObtainedSecret refused = obtain(TokenNeed::Renewed);
    EXPECT_FALSE(refused.secret);
    EXPECT_TRUE(refused.signInAgain);
    EXPECT_NE(refused.failure.find("sign in again"), std::string::npos) << refused.failure;
    // The failure text is meant for the user, so it must not carry the refresh token.
    EXPECT_EQ(refused.failure.find("RT-1"), std::string::npos);
    EXPECT_EQ(context.accessTokens().find(3), nullptr);
}

TEST_F(AccessTokenRenewal, OtherFailuresSayWhyWithoutSignInAgain) {
    // Status 200 but no expires_in: the answer is treated as unusable although it contains a
    // token, and that token must not show up in the message.
    bodies = {R"({"access_token":"AT-1"})"};
    const ObtainedSecret broken = obtain();
    EXPECT_FALSE(broken.secret);
    EXPECT_FALSE(broken.signInAgain);
    EXPECT_NE(broken.failure.find("could not be renewed"), std::string::npos) << broken.failure;
    EXPECT_EQ(broken.failure.find("AT-1"), std::string::npos);
}

TEST_F(AccessTokenRenewal, NothingIsAskedWithoutARefreshTokenOrUsableSettings) {
    stored.reset();
    const ObtainedSecret notSignedIn = obtain();
    EXPECT_FALSE(notSignedIn.secret);
    EXPECT_TRUE(notSignedIn.notFound);
    EXPECT_FALSE(notSignedIn.signInAgain);
    // stored is still empty here, yet the message names the client id: unusable settings are
    // reported ahead of the missing sign-in.
    account.oauth.clientId.clear();
    EXPECT_NE(obtain().failure.find("client id"), std::string::npos);
    EXPECT_TRUE(posts.empty());
}

TEST(NeedsRenewal, DecidesByTheMarginBeforeExpiry) {
    // The margin is 60 seconds and includes its edge: at 939 there are 61 seconds left and the
    // token stays, at 940 there are 60 and it is renewed. No token at all also means renewal.
    const AccessToken token{"t", 1000};
    EXPECT_TRUE(needsRenewal(nullptr, 0));
    EXPECT_FALSE(needsRenewal(&token, 939));
    EXPECT_TRUE(needsRenewal(&token, 940));
    EXPECT_TRUE(needsRenewal(&token, 2000));
}

}  // namespace
}  // namespace postvane
