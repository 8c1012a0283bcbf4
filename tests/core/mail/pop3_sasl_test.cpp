// AUTH on the wire: each mechanism's exchange after the server's "+" prompt,
// the OAuth error challenge, and the old commands for an account that never
// chose a method.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "core/mail/base64.h"
#include "core/mail/pop3_client.h"
#include "support/net_test_state.h"
#include "support/pop3_transcript.h"

namespace postvane {
namespace {

using test::C;
using test::PeerStep;
using test::S;
using test::ScriptedPeer;

// {"status":"401","schemes":"bearer","scope":"mail"}
constexpr std::string_view kErrorChallenge =
    "+ eyJzdGF0dXMiOiI0MDEiLCJzY2hlbWVzIjoiYmVhcmVyIiwic2NvcGUiOiJtYWlsIn0=\r\n";

// The reply to CAPA, listing `sasl` (none: no SASL line).
std::string capabilities(const std::string& sasl) {
    std::string reply = "+OK Capability list follows\r\nTOP\r\nUSER\r\nUIDL\r\n";
    if (!sasl.empty()) reply += "SASL " + sasl + "\r\n";
    return reply + ".\r\n";
}

// The greeting and the server's capabilities.
std::vector<PeerStep> greetingListing(const std::string& sasl) {
    return test::then(test::greeting(), test::capa(capabilities(sasl)));
}

// Bob's OAUTHBEARER response for a connection to 127.0.0.1:port.
std::string oauthbearerLine(int port, const std::string& token) {
    return base64Encode("n,a=bob,\x01host=127.0.0.1\x01port=" + std::to_string(port) +
                        "\x01"
                        "auth=Bearer " +
                        token + "\x01\x01");
}

using test::then;

const std::vector<PeerStep> kQuit = test::quit();

class Pop3SaslTest : public test::NetTest {
protected:
    void TearDown() override {
        client_.close();
        NetTest::TearDown();
    }

    LoginOutcome signIn(ScriptedPeer& peer, SignInMethod method, std::string_view secret,
                        bool useApop = false) {
        return client_.connectAndLogin(peer.address(),
                                       SignInRequest{"bob", secret, method, useApop}, sink_);
    }

    void expectTranscriptPlayed(ScriptedPeer& peer) {
        client_.close();
        EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure() << "\nreceived:\n" << peer.received();
    }

    std::vector<std::string> sentEvents() const {
        std::vector<std::string> sent;
        for (const std::string& event : events_) {
            if (event.rfind("7:", 0) == 0) sent.push_back(event);
        }
        return sent;
    }

    Pop3Client client_{context_};
    ProgressSink sink_ = recordingSink();
};

TEST_F(Pop3SaslTest, AuthPlainSendsItsBase64AfterThePromptAndShowsItMasked) {
    // The prompt arrives in two pieces: the client waits for its line end.
    ScriptedPeer peer(
        then(greetingListing("PLAIN LOGIN"), {C("AUTH PLAIN\r\n"), S("+ \r\n", {1}),
                                              C("AGJvYgBzZWNyZXQ=\r\n"), S("+OK Logged in.\r\n")}));
    ASSERT_EQ(signIn(peer, SignInMethod::SaslPlain, "secret").result, LoginResult::LoggedIn);
    const std::vector<std::string> sent = sentEvents();
    EXPECT_EQ(sent.back(), "7:" + std::string(kMaskedSaslResponseText) + ":0");
    EXPECT_NE(std::find(sent.begin(), sent.end(), "7:AUTH PLAIN\r\n:0"), sent.end());
    expectTranscriptPlayed(peer);
}

// OAUTHBEARER when listed, else XOAUTH2; the token after "+", never as an
// initial response (a provider's token outgrows the 255-byte line).
TEST_F(Pop3SaslTest, OAuth2PrefersOauthbearerAndFallsBackToXoauth2) {
    const std::string token = "ya29." + std::string(400, 't');
    {
        ScriptedPeer peer(
            then(greetingListing("PLAIN XOAUTH2"), {C("AUTH XOAUTH2\r\n"), S("+ \r\n"),
                                                    C(base64Encode("user=bob\x01"
                                                                   "auth=Bearer " +
                                                                   token + "\x01\x01") +
                                                      "\r\n"),
                                                    S("+OK\r\n")}));
        EXPECT_EQ(signIn(peer, SignInMethod::OAuth2, token).result, LoginResult::LoggedIn);
        expectTranscriptPlayed(peer);
    }
    {
        // The response names the host and port connected to, and the peer's
        // port is known only once it listens: its line is checked afterwards.
        ScriptedPeer peer(
            then(greetingListing("XOAUTH2 OAUTHBEARER PLAIN"),
                 {C("AUTH OAUTHBEARER\r\n"), S("+ \r\n"), test::AnyLine(), S("+OK\r\n")}));
        EXPECT_EQ(signIn(peer, SignInMethod::OAuth2, token).result, LoginResult::LoggedIn);
        expectTranscriptPlayed(peer);
        EXPECT_EQ(peer.received(),
                  "CAPA\r\nAUTH OAUTHBEARER\r\n" + oauthbearerLine(peer.port(), token) + "\r\n");
    }
}

// The error challenge gets the mechanism's dummy answer; the sign-in fails
// with the server's -ERR and what the challenge said of the token.
TEST_F(Pop3SaslTest, AnErrorChallengeGetsTheDummyAnswerAndTheServersReasonIsKept) {
    const std::string reason = "[AUTH] Authentication failed. (the token's status: 401)";
    {
        ScriptedPeer peer(
            then(greetingListing("XOAUTH2"), then({C("AUTH XOAUTH2\r\n"), S("+ \r\n"),
                                                   C(base64Encode("user=bob\x01"
                                                                  "auth=Bearer old\x01\x01") +
                                                     "\r\n"),
                                                   S(std::string(kErrorChallenge)), C("\r\n"),
                                                   S("-ERR [AUTH] Authentication failed.\r\n")},
                                                  kQuit)));
        const LoginOutcome outcome = signIn(peer, SignInMethod::OAuth2, "old");
        EXPECT_EQ(outcome.result, LoginResult::LoginFailed);
        EXPECT_EQ(outcome.refusal, LoginRefusal::Credentials);
        EXPECT_EQ(outcome.serverReason, reason);
        expectTranscriptPlayed(peer);
    }
    {
        ScriptedPeer peer(then(greetingListing("OAUTHBEARER"),
                               then({C("AUTH OAUTHBEARER\r\n"), S("+ \r\n"), test::AnyLine(),
                                     S(std::string(kErrorChallenge)), C("AQ==\r\n"),
                                     S("-ERR [AUTH] Authentication failed.\r\n")},
                                    kQuit)));
        const LoginOutcome outcome = signIn(peer, SignInMethod::OAuth2, "old");
        EXPECT_EQ(outcome.result, LoginResult::LoginFailed);
        EXPECT_EQ(outcome.serverReason, reason);
        expectTranscriptPlayed(peer);
        EXPECT_EQ(peer.received(), "CAPA\r\nAUTH OAUTHBEARER\r\n" +
                                       oauthbearerLine(peer.port(), "old") +
                                       "\r\nAQ==\r\nQUIT\r\n");
    }
}

// A server that challenges again and again is answered "*" once and then
// left: the exchange cannot hold the sign-in forever.
TEST_F(Pop3SaslTest, EndlessChallengesEndTheSignIn) {
    ScriptedPeer peer(
        then(greetingListing("XOAUTH2"),
             then({C("AUTH XOAUTH2\r\n"), S("+ \r\n"),
                   C(base64Encode("user=bob\x01"
                                  "auth=Bearer t\x01\x01") +
                     "\r\n"),
                   S("+ more\r\n"), C("\r\n"), S("+ more\r\n"), C("*\r\n"), S("+ more\r\n")},
                  kQuit)));
    const LoginOutcome outcome = signIn(peer, SignInMethod::OAuth2, "t");
    EXPECT_EQ(outcome.result, LoginResult::LoginFailed);
    EXPECT_EQ(outcome.failure, NetFailure::BadReply);
    expectTranscriptPlayed(peer);
}

// A challenge line longer than the login buffer ends the sign-in instead of
// growing without bound, and at once: the rest of the line may still come,
// so no QUIT goes out to wait for an answer, which without a wait limit
// (the fixture sets none) would never be read.
TEST_F(Pop3SaslTest, AnOverlongChallengeEndsTheSignInAtOnceWithoutQuit) {
    ScriptedPeer peer(then(greetingListing("PLAIN"),
                           {C("AUTH PLAIN\r\n"), S("+ " + std::string(kLoginBufferSize, 'A'))}));
    const auto start = std::chrono::steady_clock::now();
    const LoginOutcome outcome = signIn(peer, SignInMethod::SaslPlain, "secret");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(outcome.result, LoginResult::LoginFailed);
    EXPECT_EQ(outcome.failure, NetFailure::ReplyTooLong);
    EXPECT_FALSE(client_.connected());
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure() << peer.received();  // no QUIT
    EXPECT_EQ(peer.received().find("AGJvYgBzZWNyZXQ="), std::string::npos);
}

// An account that never chose a method (no entry in the extension store)
// signs in as it always did on a plain connection, whatever the server
// lists: the same commands on the wire.
TEST_F(Pop3SaslTest, AutomaticOnAPlainConnectionKeepsUserAndPass) {
    const std::vector<PeerStep> userPass = test::userAndPass({.passReply = "+OK in\r\n"});
    const std::vector<std::vector<PeerStep>> greetings = {
        greetingListing("PLAIN XOAUTH2 OAUTHBEARER"),
        greetingListing(""),
        test::then(test::greeting(), test::capa()),
    };
    for (const std::vector<PeerStep>& greeting : greetings) {
        ScriptedPeer peer(then(greeting, userPass));
        EXPECT_EQ(signIn(peer, SignInMethod::Automatic, "secret").result, LoginResult::LoggedIn);
        expectTranscriptPlayed(peer);
    }
}

}  // namespace
}  // namespace postvane
