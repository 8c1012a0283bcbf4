/*
 * Runs postForm against scripted servers in the same process and checks how a transfer ends:
 * answered, cut off, timed out, cancelled, refused by its address, unreachable or stopped by a
 * certificate. The tests send the form that refreshPost builds to a url taken from a running
 * server, so the server must exist before the request is made. HttpAnswer::end says whether the
 * exchange took place, while status and body carry what the server said. Several tests hand the
 * answer on to readTokenReply to check how the two layers fit together. The HttpsPost tests share
 * one set of certificates, and one of them changes the trusted authority for the process and puts
 * it back.
 */
#include "core/oauth/http_post.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "core/oauth/token_reply.h"
#include "core/oauth/token_requests.h"
#include "support/scripted_http_server.h"
#include "support/tls_test_certificates.h"

namespace postvane {
namespace {

using test::ScriptedHttpServer;

HttpPost refreshPost(const std::string& url) {
    // The space and the ampersand make the encoding matter: "RT 1&2" has to travel as "RT+1%262".
    // A bare "&" would split the token and start a second field.
    return {url, {{"grant_type", "refresh_token"}, {"refresh_token", "RT 1&2"}}};
}

TEST(HttpPost, PostsTheFormAndReadsStatusAndBody) {
    // An error status still counts as an answer: the end is Answered with status 400, and the body
    // has to come through because the reason for the refusal is in it.
    ScriptedHttpServer server({ScriptedHttpServer::answer(400, R"({"error":"invalid_grant"})")});
    RunContext context;
    const HttpAnswer answer = postForm(context, refreshPost(server.url("/token")));
    ASSERT_EQ(answer.end, HttpEnd::Answered) << answer.failure;
    EXPECT_EQ(answer.status, 400);
    EXPECT_EQ(answer.body, R"({"error":"invalid_grant"})");
    const std::vector<std::string> requests = server.requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_TRUE(requests[0].starts_with("POST /token HTTP/1.1\r\n")) << requests[0];
    EXPECT_NE(requests[0].find("Content-Type: application/x-www-form-urlencoded"),
              std::string::npos);
    // Matching the end of the request checks the order of the fields, their encoding, and that
    // nothing follows the form.
    EXPECT_TRUE(requests[0].ends_with("\r\n\r\ngrant_type=refresh_token&refresh_token=RT+1%262"))
        << requests[0];
}

TEST(HttpPost, RedirectIsNotFollowed) {
    ScriptedHttpServer elsewhere({ScriptedHttpServer::answer(200, "{}")});
    // A 307 asks the client to repeat the same method and body at the new address. Following it
    // would hand the refresh token to the other server, so that server's list of requests must
    // stay empty.
    ScriptedHttpServer server({ScriptedHttpServer::raw(
        "HTTP/1.1 307 Temporary Redirect\r\nLocation: " + elsewhere.url("/steal") +
        "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")});
    RunContext context;
    const HttpAnswer answer = postForm(context, refreshPost(server.url("/token")));
    ASSERT_EQ(answer.end, HttpEnd::Answered) << answer.failure;
    EXPECT_EQ(answer.status, 307);
    EXPECT_TRUE(elsewhere.requests().empty());
    // The server did answer, so the unfollowed redirect is read as Refused and not as NotReached.
    EXPECT_EQ(readTokenReply(answer).error, TokenError::Refused);
}

TEST(HttpPost, AnswerPastTheCapIsCutOff) {
    // The server offers 10 MiB, which is past what postForm accepts.
    ScriptedHttpServer server({ScriptedHttpServer::flood(std::size_t{10} * 1024 * 1024)});
    RunContext context;
    const HttpAnswer answer = postForm(context, refreshPost(server.url("/token")));
    EXPECT_EQ(answer.end, HttpEnd::TooLarge);
    // What had arrived before the cut is dropped, so no caller can take half an answer for a whole
    // one.
    EXPECT_TRUE(answer.body.empty());
    EXPECT_EQ(readTokenReply(answer).error, TokenError::NotReached);
}

TEST(HttpPost, SilentEndpointTimesOutWithinTheRunsLimit) {
    ScriptedHttpServer server({ScriptedHttpServer::silent()});
    RunContext context;
    // The run's own wait limit has to reach the transfer. One second is the limit set, and the ten
    // seconds checked below leave room for a slow machine while still catching a transfer that
    // ignores it.
    context.setWaitTimeoutSeconds(1);
    const auto start = std::chrono::steady_clock::now();
    const HttpAnswer answer = postForm(context, refreshPost(server.url("/token")));
    EXPECT_EQ(answer.end, HttpEnd::TimedOut) << answer.failure;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds{10});
}

TEST(HttpPost, CancelStopsARequestInFlight) {
    ScriptedHttpServer server({ScriptedHttpServer::silent()});
    RunContext context;
    int rounds = 0;
    // The idle routine runs on every round of the wait: a user's Cancel.
    context.setIdleRoutine([&] {
        // The flag is raised on the fifth round, so the wait has already gone round several times
        // when it must notice the cancel. If the idle routine were not called during the transfer,
        // the flag would never be set.
        if (++rounds == 5) context.setCancelRequested(true);
    });
    EXPECT_EQ(postForm(context, refreshPost(server.url("/token"))).end, HttpEnd::Cancelled);
}

TEST(HttpPost, PlainHttpElsewhereAndUnreachableEndpoints) {
    RunContext context;
    // Refused before anything is sent: no name is even looked up.
    EXPECT_EQ(postForm(context, refreshPost("http://oauth.example/token")).end,
              HttpEnd::BadAddress);
    EXPECT_EQ(postForm(context, refreshPost("file:///etc/passwd")).end, HttpEnd::BadAddress);
    // A port nothing listens on (the server's, once it is gone).
    std::string url;
    {
        // The inner block ends the server's life before its address is used. The url has to be
        // copied out first, since it is asked of the live server.
        ScriptedHttpServer gone({});
        url = gone.url("/token");
    }
    EXPECT_EQ(postForm(context, refreshPost(url)).end, HttpEnd::Unreachable);
}

// The CA of the mail connections' tests, trusted the way they trust it.
class HttpsPost : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // One set of certificates serves the whole suite, held by a static pointer that
        // TearDownTestSuite deletes. Trust is set only if the set could be made; otherwise SetUp
        // fails the test with the reason before its body runs.
        certificates = new test::TlsTestCertificates;
        if (certificates->ok()) {
            test::trustOnly(certificates->authorityFile(), certificates->emptyDirectory());
        }
    }
    static void TearDownTestSuite() { delete certificates; }
    void SetUp() override { ASSERT_TRUE(certificates->ok()) << certificates->error(); }

    static test::TlsTestCertificates* certificates;
};
test::TlsTestCertificates* HttpsPost::certificates = nullptr;

TEST_F(HttpsPost, TrustedCertificateIsAnswered) {
    ScriptedHttpServer server(
        {ScriptedHttpServer::answer(200, R"({"access_token":"a","expires_in":60})")},
        certificates->serverCertificate(), certificates->serverKey());
    RunContext context;
    const TokenReply reply = readTokenReply(postForm(context, refreshPost(server.url("/token"))));
    ASSERT_TRUE(reply.grant) << reply.failure;
    EXPECT_EQ(reply.grant->accessToken, "a");
}

TEST_F(HttpsPost, UntrustedOrExpiredCertificateIsRefused) {
    RunContext context;
    ScriptedHttpServer expired({ScriptedHttpServer::answer(200, "{}")},
                               certificates->expiredCertificate(), certificates->serverKey());
    EXPECT_EQ(postForm(context, refreshPost(expired.url("/token"))).end, HttpEnd::Certificate);
    // The handshake fails before the form goes out, so the server with the expired certificate
    // sees no request and no refresh token.
    EXPECT_TRUE(expired.requests().empty());
    const char* trusted = std::getenv("SSL_CERT_FILE");
    // The value is copied because setenv may invalidate the pointer that getenv returned.
    const std::string kept = trusted != nullptr ? trusted : "";
    // The server below uses the certificate that the test above accepts. With a different
    // authority trusted, the issuer is what makes it fail here, not its dates.
    setenv("SSL_CERT_FILE", certificates->strangerAuthorityFile().c_str(), 1);
    ScriptedHttpServer stranger({ScriptedHttpServer::answer(200, "{}")},
                                certificates->serverCertificate(), certificates->serverKey());
    const HttpAnswer answer = postForm(context, refreshPost(stranger.url("/token")));
    // The earlier authority goes back only after postForm has returned, as the transfer has to run
    // under the changed one.
    setenv("SSL_CERT_FILE", kept.c_str(), 1);
    EXPECT_EQ(answer.end, HttpEnd::Certificate) << answer.failure;
}

}  // namespace
}  // namespace postvane
