// The sign-in methods and the refused logins, as the server sees them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mail/apop.h"
#include "core/mail/pop3_client.h"
#include "support/net_test_state.h"
#include "support/pop3_transcript.h"

namespace postvane {
namespace {

using test::C;
using test::S;
using test::ScriptedPeer;

// The tests that script an APOP command repeat the text in angle brackets to work out their
// digest. Change one without the other and the scripted command no longer matches what the client
// sends.
constexpr std::string_view kApopGreeting = "+OK ready <1896.697170952@dbc.mtview.ca.us>\r\n";

// Each test scripts what the server expects and answers, signs in with client_, then checks both
// the LoginOutcome and that the script ran to its end. The script is what proves that nothing else
// was sent.
class Pop3SignInTest : public test::NetTest {
protected:
    // The client was built on the base class's context_, so it closes before the base tears down.
    void TearDown() override {
        client_.close();
        NetTest::TearDown();
    }

    // The user is fixed as "bob". The method and the APOP option are separate arguments because
    // several tests set them against each other.
    LoginOutcome signIn(ScriptedPeer& peer, SignInMethod method, bool useApop = false,
                        std::string_view secret = "secret") {
        return client_.connectAndLogin(peer.address(),
                                       SignInRequest{"bob", secret, method, useApop}, sink_);
    }

    // Closes the client first, so that the peer has seen the end of the session before it is asked
    // whether its script was completed.
    void expectTranscriptPlayed(ScriptedPeer& peer) {
        client_.close();
        EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure() << "\nreceived:\n" << peer.received();
    }

    Pop3Client client_{context_};
    ProgressSink sink_ = recordingSink();
};

TEST_F(Pop3SignInTest, ExplicitUserPassIgnoresTheApopOption) {
    // The greeting has a time-stamp and the option is on, so Automatic would choose APOP here;
    // only the explicit method leads to the USER and PASS that this script expects.
    ScriptedPeer peer(
        test::login({.greeting = std::string(kApopGreeting), .passReply = "+OK in\r\n"}));
    EXPECT_EQ(signIn(peer, SignInMethod::UserPass, /*useApop=*/true).result, LoginResult::LoggedIn);
    expectTranscriptPlayed(peer);
}

TEST_F(Pop3SignInTest, ExplicitApopSendsTheDigestWithoutTheOption) {
    // The expected command is built with apopDigest itself, so this test pins the time-stamp and
    // secret that go into the digest, not the algorithm.
    const std::string digest = apopDigest("<1896.697170952@dbc.mtview.ca.us>", "secret");
    ScriptedPeer peer(test::then({test::greeting(kApopGreeting),
                                  test::capa(),
                                  {C("APOP bob " + digest + "\r\n"), S("+OK in\r\n")}}));
    EXPECT_EQ(signIn(peer, SignInMethod::Apop).result, LoginResult::LoggedIn);
    expectTranscriptPlayed(peer);
}

// A user name or secret with a line break or NUL would end a login command
// early and send the rest as a command of its own (or move the fields of a
// SASL response): whatever the method, nothing of it is sent.
TEST_F(Pop3SignInTest, AUserNameOrSecretWithALineBreakOrNulIsNeverSent) {
    // The last entry needs its explicit length: built from the bare literal, the string would stop
    // at the NUL and be a harmless "x".
    const std::string bad[] = {"x\r\nDELE 1", "x\nDELE 1", "x\rDELE 1", std::string("x\0y", 3)};
    const SignInMethod methods[] = {SignInMethod::Automatic, SignInMethod::UserPass,
                                    SignInMethod::Apop, SignInMethod::SaslPlain,
                                    SignInMethod::OAuth2};
    for (const std::string& text : bad) {
        for (const bool inUserName : {true, false}) {
            for (const SignInMethod method : methods) {
                // Greeting and capabilities offer every method in the list, so a failure cannot
                // come from a missing offer. After CAPA the script takes only QUIT, and any login
                // command would break it.
                ScriptedPeer peer(test::then(
                    {test::greeting(kApopGreeting),
                     test::capa("+OK\r\nSASL PLAIN OAUTHBEARER XOAUTH2\r\n.\r\n"), test::quit()}));
                // One field is bad at a time, so a check missing on either of them shows.
                const std::string userName = inUserName ? "bob" + text : "bob";
                const std::string secret = inUserName ? "secret" : "secret" + text;
                // Called directly because signIn() always sends "bob" as the user.
                const LoginOutcome outcome = client_.connectAndLogin(
                    peer.address(), SignInRequest{userName, secret, method, true}, sink_);
                EXPECT_EQ(outcome.result, LoginResult::LoginFailed);
                EXPECT_EQ(outcome.failure, NetFailure::UnsendableCommand);
                expectTranscriptPlayed(peer);
            }
        }
    }
}

// A method the server does not offer fails before the password leaves the
// machine in any form: no USER/PASS in its place.
TEST_F(Pop3SignInTest, AMethodTheServerDoesNotOfferSendsNothingSecret) {
    struct Case {
        SignInMethod method;
        std::string_view reason;
    };
    // These reasons are the client's own words, compared exactly; the scripted server never sends
    // them.
    const Case cases[] = {
        {SignInMethod::Apop, "the greeting carries no APOP time-stamp"},
        {SignInMethod::SaslPlain, "the server does not list SASL PLAIN"},
        {SignInMethod::OAuth2, "the server lists neither SASL OAUTHBEARER nor XOAUTH2"},
    };
    for (const auto& [method, reason] : cases) {
        ScriptedPeer peer(test::then({test::greeting(), test::capa(), test::quit()}));
        const LoginOutcome outcome = signIn(peer, method);
        EXPECT_EQ(outcome.result, LoginResult::LoginFailed);
        EXPECT_EQ(outcome.refusal, LoginRefusal::NotOffered);
        EXPECT_EQ(outcome.serverReason, reason);
        EXPECT_FALSE(client_.connected());
        expectTranscriptPlayed(peer);
    }
}

// IN-USE, LOGIN-DELAY and SYS/TEMP say nothing against the password; the
// outcome keeps the server's words for the user. A refusal for the
// credentials keeps the original's plain message: no server text.
TEST_F(Pop3SignInTest, ResponseCodesOfARefusedPassTellTryLaterFromWrongPassword) {
    struct Case {
        std::string reply;
        LoginRefusal refusal;
        std::string reason;
    };
    // For a refusal that is not about the credentials, the reason keeps the bracketed code but
    // loses "-ERR " and the line end.
    const Case cases[] = {
        {"-ERR [IN-USE] Mailbox locked\r\n", LoginRefusal::TryLater, "[IN-USE] Mailbox locked"},
        {"-ERR [LOGIN-DELAY] Too soon\r\n", LoginRefusal::TryLater, "[LOGIN-DELAY] Too soon"},
        {"-ERR [SYS/TEMP] Busy\r\n", LoginRefusal::TryLater, "[SYS/TEMP] Busy"},
        {"-ERR [SYS/PERM] Broken\r\n", LoginRefusal::ServerFault, "[SYS/PERM] Broken"},
        {"-ERR [AUTH] Wrong password\r\n", LoginRefusal::Credentials, ""},
        {"-ERR Wrong password\r\n", LoginRefusal::Credentials, ""},
    };
    for (const auto& [reply, refusal, reason] : cases) {
        ScriptedPeer peer(test::then(test::login({.passReply = reply}), test::quit()));
        const LoginOutcome outcome = signIn(peer, SignInMethod::Automatic);
        EXPECT_EQ(outcome.result, LoginResult::LoginFailed) << reply;
        EXPECT_EQ(outcome.refusal, refusal) << reply;
        EXPECT_EQ(outcome.serverReason, reason) << reply;
        // A refused login is no network failure: the exchange worked, so only refusal tells what
        // went wrong.
        EXPECT_EQ(outcome.failure, NetFailure::None) << reply;
        expectTranscriptPlayed(peer);
    }
}

TEST_F(Pop3SignInTest, AnInUseApopRefusalIsTryLaterToo) {
    const std::string digest = apopDigest("<1896.697170952@dbc.mtview.ca.us>", "secret");
    ScriptedPeer peer(test::then({test::greeting(kApopGreeting),
                                  test::capa(),
                                  {C("APOP bob " + digest + "\r\n"), S("-ERR [IN-USE] Locked\r\n")},
                                  test::quit("+OK\r\n")}));
    // Automatic takes APOP here because the option is on and the greeting has a time-stamp. The
    // reply to APOP must be classified as a reply to PASS is.
    const LoginOutcome outcome = signIn(peer, SignInMethod::Automatic, /*useApop=*/true);
    EXPECT_EQ(outcome.refusal, LoginRefusal::TryLater);
    expectTranscriptPlayed(peer);
}

}  // namespace
}  // namespace postvane
