#include "core/mail/pop3_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/mail/apop.h"
#include "support/in_process_peer.h"
#include "support/net_test_state.h"
#include "support/pop3_transcript.h"

namespace postvane {
namespace {

using test::C;
using test::Hangup;
using test::PeerStep;
using test::S;
using test::ScriptedPeer;
using test::Stall;

constexpr std::string_view kGreeting = "+OK POP3 server ready\r\n";

// A transcript that logs "bob" in with USER and PASS, then goes on with `rest`.
std::vector<PeerStep> loggedIn(const std::vector<PeerStep>& rest) {
    return test::then(
        test::login({.greeting = std::string(kGreeting), .passReply = "+OK logged in\r\n"}), rest);
}

// The same sign-in answered with a bare "+OK".
std::vector<PeerStep> plainLogin(test::Login how = {}) {
    how.greeting = kGreeting;
    return test::login(how);
}

class Pop3ClientTest : public test::NetTest {
protected:
    void TearDown() override {
        client_.close();  // the holder's close, before the base checks for leaks
        NetTest::TearDown();
    }

    // Logs in and keeps the failure the login returned in loginFailure_.
    LoginResult loginTo(std::string_view host, std::string_view user, std::string_view password,
                        bool tryApop) {
        const LoginOutcome outcome = client_.connectAndLogin(host, user, password, tryApop, sink_);
        loginFailure_ = outcome.failure;
        loginRefusal_ = outcome.refusal;
        return outcome.result;
    }
    // Logs in to `peer` (a ScriptedPeer or an InProcessPeer).
    template <class Peer>
    LoginResult login(Peer& peer, std::string_view user = "bob",
                      std::string_view password = "secret", bool tryApop = false) {
        return loginTo(peer.address(), user, password, tryApop);
    }

    // Ends the conversation as a holder does and reports whether the peer saw
    // exactly its transcript.
    template <class Peer>
    void expectTranscriptPlayed(Peer& peer) {
        client_.close();
        EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
    }

    std::vector<std::string> sentEvents() const {
        std::vector<std::string> sent;
        for (const std::string& event : events_) {
            if (event.rfind("7:", 0) == 0) sent.push_back(event);
        }
        return sent;
    }

    Pop3Client client_{context_};
    NetFailure loginFailure_ = NetFailure::None;
    LoginRefusal loginRefusal_ = LoginRefusal::Credentials;
    ProgressSink sink_ = recordingSink();
};

TEST_F(Pop3ClientTest, UserAndPassLoginReportsEachStageWithThePasswordMasked) {
    ScriptedPeer peer(loggedIn({C("QUIT\r\n"), S("+OK bye\r\n")}));
    ASSERT_EQ(login(peer), LoginResult::LoggedIn);
    EXPECT_TRUE(client_.connected());
    EXPECT_TRUE(client_.quit(sink_).accepted);
    std::string port = std::to_string(peer.port());
    EXPECT_EQ(events_, (std::vector<std::string>{"1:127.0.0.1:0", "2::0", "3:127.0.0.1:" + port,
                                                 "7:CAPA\r\n:0", "9::0", "7:USER bob\r\n:0",
                                                 "7:PASS xxxx:0", "7:QUIT\r\n:0"}));
    expectTranscriptPlayed(peer);
}

TEST_F(Pop3ClientTest, ApopWithTimestampSendsTheRfcDigestAndNoUser) {
    ScriptedPeer peer({S("+OK POP3 server ready <1896.697170952@dbc.mtview.ca.us>\r\n"),
                       C("CAPA\r\n"), S("-ERR unknown command\r\n"),
                       C("APOP mrose c4c9334bac560ecc979e58001b3e22fb\r\n"),
                       S("+OK maildrop has 1 message\r\n")});
    EXPECT_EQ(login(peer, "mrose", "tanstaaf", /*tryApop=*/true), LoginResult::LoggedIn);
    // The digest replays the login as well as the password would: masked.
    EXPECT_EQ(sentEvents(), (std::vector<std::string>{"7:CAPA\r\n:0", "7:APOP mrose xxxx:0"}));
    expectTranscriptPlayed(peer);
}

TEST_F(Pop3ClientTest, ApopWantedButGreetingWithoutTimestampUsesUserAndPass) {
    ScriptedPeer peer(loggedIn({}));
    EXPECT_EQ(login(peer, "bob", "secret", /*tryApop=*/true), LoginResult::LoggedIn);
    expectTranscriptPlayed(peer);
}

TEST_F(Pop3ClientTest, OpenAngleWithoutCloseDigestsToTheGreetingsEndAndIsNotRetried) {
    std::string digest = md5Hex(std::string("<1896.x\r\n") + "secret");
    ScriptedPeer peer({S("+OK hello <1896.x\r\n"), C("CAPA\r\n"), S("-ERR unknown command\r\n"),
                       C("APOP bob " + digest + "\r\n"), S("-ERR authentication failed\r\n"),
                       C("QUIT\r\n"), S("+OK\r\n")});
    EXPECT_EQ(login(peer, "bob", "secret", /*tryApop=*/true), LoginResult::LoginFailed);
    EXPECT_FALSE(client_.connected());
    EXPECT_EQ(loginFailure_, NetFailure::None);  // the server said no
    expectTranscriptPlayed(peer);
}

TEST_F(Pop3ClientTest, ApopDigestCoversTheTimestampAloneFrom198CombinedCharacters) {
    // Appended, not "<" + a temporary: GCC 12 at -O3 takes that for an
    // overlapping copy (-Wrestrict).
    std::string timestamp = "<";
    timestamp.append(148, '7').append("@x>");  // 151 characters
    std::string password(47, 'p');             // 198 together
    ScriptedPeer peer({S("+OK " + timestamp + "\r\n"), C("CAPA\r\n"), S("-ERR unknown command\r\n"),
                       C("APOP bob " + md5Hex(timestamp) + "\r\n"), S("+OK\r\n")});
    EXPECT_EQ(login(peer, "bob", password, /*tryApop=*/true), LoginResult::LoggedIn);
    expectTranscriptPlayed(peer);
}

TEST_F(Pop3ClientTest, RefusedLoginOrGreetingTriesQuitAndClosesTheSocket) {
    const std::vector<PeerStep> refusals[] = {
        test::then(plainLogin({.passReply = "-ERR invalid password\r\n"}), test::quit("+OK\r\n")),
        test::then({test::greeting(kGreeting),
                    test::capa(),
                    {C("USER bob\r\n"), S("-ERR who?\r\n")},
                    test::quit("+OK\r\n")}),
        {S("-ERR go away\r\n"), C("QUIT\r\n"), S("+OK\r\n")},
    };
    for (const auto& script : refusals) {
        ScriptedPeer peer(script);
        EXPECT_EQ(login(peer), LoginResult::LoginFailed);
        EXPECT_FALSE(client_.connected());
        EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
    }
}

TEST_F(Pop3ClientTest, PeerThatClosesDuringTheGreetingFailsTheLogin) {
    ScriptedPeer peer({S("+OK hal"), Hangup()});
    EXPECT_EQ(login(peer), LoginResult::LoginFailed);
    EXPECT_EQ(loginFailure_, NetFailure::PeerClosed);
    EXPECT_FALSE(client_.connected());
}

TEST_F(Pop3ClientTest, ClosedPortIsAConnectFailureAndNothingIsSent) {
    std::string host = "127.0.0.1:" + std::to_string(test::closedLoopbackPort());
    EXPECT_EQ(loginTo(host, "bob", "secret", false), LoginResult::ConnectFailed);
    EXPECT_EQ(loginFailure_, NetFailure::ConnectionRefused);
    EXPECT_TRUE(sentEvents().empty());
}

TEST_F(Pop3ClientTest, CancelDuringAStalledGreetingFailsTheLoginWithoutSending) {
    ScriptedPeer peer({Stall()});
    cancelAfterIdleCalls(5);
    EXPECT_EQ(login(peer), LoginResult::LoginFailed);
    EXPECT_EQ(loginFailure_, NetFailure::Cancelled);
    EXPECT_FALSE(client_.connected());
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();  // not even QUIT arrived
    EXPECT_EQ(sentEvents(), std::vector<std::string>{});   // nor is one claimed
}

TEST_F(Pop3ClientTest, CancelDuringConnectIsAConnectFailure) {
    test::PendingConnectListener listener;
    cancelAfterIdleCalls(5);
    std::string host = "127.0.0.1:" + std::to_string(listener.port());
    EXPECT_EQ(loginTo(host, "bob", "secret", false), LoginResult::ConnectFailed);
    EXPECT_EQ(loginFailure_, NetFailure::Cancelled);
}

TEST_F(Pop3ClientTest, LongUserNameAndPasswordGoOutWhole) {
    std::string user(150, 'u');
    std::string password(300, 'p');
    ScriptedPeer peer(plainLogin({.user = user, .password = password}));
    EXPECT_EQ(login(peer, user, password), LoginResult::LoggedIn);
    expectTranscriptPlayed(peer);
}

TEST_F(Pop3ClientTest, CapaBeforeTheLoginIsKeptAndReportedOnce) {
    const std::string list =
        "+OK Capability list follows\r\nTOP\r\nUSER\r\nPIPELINING\r\n"
        "SASL PLAIN\r\n.\r\n";
    for (bool pipelining : {true, false}) {
        SCOPED_TRACE(pipelining ? "with PIPELINING" : "without");
        events_.clear();
        std::string reply = list;
        if (!pipelining) reply.replace(reply.find("PIPELINING\r\n"), 12, "");
        // The list split inside its status line, its lines and its terminator.
        ScriptedPeer peer(
            test::then({test::greeting(kGreeting),
                        {C("CAPA\r\n"), S(reply, {3, reply.find("TOP") + 1, reply.size() - 2})},
                        test::userAndPass()}));
        ASSERT_EQ(login(peer), LoginResult::LoggedIn);
        EXPECT_TRUE(client_.capabilities().listed);
        EXPECT_EQ(client_.capabilities().pipelining, pipelining);
        EXPECT_EQ(client_.capabilities().saslMechanisms, std::vector<std::string>{"PLAIN"});
        const std::string named =
            pipelining ? "9:TOP USER PIPELINING SASL PLAIN:0" : "9:TOP USER SASL PLAIN:0";
        EXPECT_EQ(events_,
                  (std::vector<std::string>{
                      "1:127.0.0.1:0", "2::0", "3:127.0.0.1:" + std::to_string(peer.port()),
                      "7:CAPA\r\n:0", named, "7:USER bob\r\n:0", "7:PASS xxxx:0"}));
        expectTranscriptPlayed(peer);
        EXPECT_FALSE(client_.capabilities().listed);  // gone with the connection
    }
}

// A server that does not know CAPA, or answers with anything but "+OK", has
// no capabilities, and the login goes on as it always did.
TEST_F(Pop3ClientTest, RefusedOrStrangeCapaAnswersMeanNoCapabilities) {
    for (std::string answer : {"-ERR unknown command\r\n", "-err\r\n", "BAD what\r\n"}) {
        SCOPED_TRACE(answer);
        ScriptedPeer peer(plainLogin({.capaReply = answer}));
        ASSERT_EQ(login(peer), LoginResult::LoggedIn);
        EXPECT_FALSE(client_.capabilities().listed);
        EXPECT_FALSE(client_.capabilities().pipelining);
        expectTranscriptPlayed(peer);
    }
}

// Once "+OK" has come the list must come whole; a list without end cannot be
// told from the replies after it, so the login ends with the failure.
TEST_F(Pop3ClientTest, CapaListThatNeverEndsOrOutgrowsItsBufferFailsTheLogin) {
    std::string huge = "+OK\r\n";
    while (huge.size() <= kCapaBufferSize) huge += "X-FILLER-FILLER-FILLER\r\n";
    struct Case {
        const char* what;
        std::vector<PeerStep> answer;
        NetFailure failure;
    };
    const Case cases[] = {
        {"huge", {S(huge), Stall()}, NetFailure::ReplyTooLong},
        {"cut by a close", {S("+OK\r\nTOP\r\nPIPELI"), Hangup()}, NetFailure::PeerClosed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedPeer peer(test::then({test::greeting(kGreeting), {C("CAPA\r\n")}, c.answer}));
        EXPECT_EQ(login(peer), LoginResult::LoginFailed);
        EXPECT_EQ(loginFailure_, c.failure);
        // Nothing was refused: no sign-in command went out.
        EXPECT_EQ(loginRefusal_, LoginRefusal::BrokeBeforeSignIn);
        EXPECT_FALSE(client_.connected());
        peer.playedToTheEnd();
        EXPECT_EQ(peer.received().find("USER"), std::string::npos) << peer.received();
    }
}

// A server that says nothing at all to CAPA costs one wait, then the login
// goes on without capabilities.
TEST_F(Pop3ClientTest, UnansweredCapaMeansNoCapabilitiesAfterTheWait) {
    context_.setWaitTimeoutSeconds(1);
    test::InProcessPeer peer(context_, test::then({test::greeting(kGreeting),
                                                   {C("CAPA\r\n"), test::Hold()},
                                                   test::userAndPass()}));
    context_.setIdleRoutine([&peer] {
        // The hold ends once the client has given up on CAPA and sent USER.
        if (peer.received().find("USER") != std::string::npos) peer.release();
    });
    EXPECT_EQ(login(peer), LoginResult::LoggedIn);
    EXPECT_FALSE(client_.capabilities().listed);
    expectTranscriptPlayed(peer);
}

TEST_F(Pop3ClientTest, StatAndListReadTheirNumbers) {
    ScriptedPeer peer(
        loggedIn({C("STAT\r\n"), S("+OK 2 320\r\n"), C("LIST 2\r\n"), S("+OK 2 200\r\n"),
                  C("LIST 9\r\n"), S("-ERR no such message\r\n")}));
    ASSERT_EQ(login(peer), LoginResult::LoggedIn);
    auto status = client_.stat(sink_).value;
    ASSERT_TRUE(status);
    EXPECT_EQ(status->messageCount, 2);
    EXPECT_EQ(status->totalSize, 320);
    EXPECT_EQ(client_.list(2, sink_).value, 200);
    EXPECT_EQ(client_.list(9, sink_).value, std::nullopt);
    EXPECT_TRUE(client_.connected());  // a refused command leaves the socket to its holder
    expectTranscriptPlayed(peer);
}

TEST_F(Pop3ClientTest, LowerCaseStatusLogsInButGivesNoNumbersAndNoTop) {
    ScriptedPeer peer(test::then(
        test::login({.greeting = "+ok hi\r\n", .userReply = "+ok\r\n", .passReply = "+ok\r\n"}),
        {C("STAT\r\n"), S("+ok 2 320\r\n"), C("LIST 1\r\n"), S("+ok 1 120\r\n"), C("TOP 1 0\r\n"),
         S("+ok\r\n")}));
    ASSERT_EQ(login(peer), LoginResult::LoggedIn);
    auto status = client_.stat(sink_).value;
    ASSERT_TRUE(status);
    EXPECT_EQ(status->messageCount, 0);
    EXPECT_EQ(status->totalSize, 0);
    EXPECT_EQ(client_.list(1, sink_).value, 0);
    char buffer[256];
    EXPECT_EQ(client_.top(1, 0, buffer, sink_).value, std::nullopt);
    expectTranscriptPlayed(peer);
}

TEST_F(Pop3ClientTest, BarePlusOkIsSuccessAndAReplyWithoutStatusWordIsFailure) {
    ScriptedPeer peer(loggedIn({C("STAT\r\n"), S("+OK\r\n"), C("DELE 1\r\n"), S("+OK\r\n"),
                                C("DELE 2\r\n"), S("HELLO\r\n")}));
    ASSERT_EQ(login(peer), LoginResult::LoggedIn);
    auto status = client_.stat(sink_).value;
    ASSERT_TRUE(status);
    EXPECT_EQ(status->messageCount, 0);
    EXPECT_TRUE(client_.dele(1, sink_).accepted);
    EXPECT_FALSE(client_.dele(2, sink_).accepted);
    expectTranscriptPlayed(peer);
}

// A "+OK" status line of exactly `length` bytes, CR LF included.
std::string statusLineOf(std::size_t length) {
    std::string line = "+OK 1 2 ";
    line += std::string(length - line.size() - 2, 'x');
    return line + "\r\n";
}

TEST_F(Pop3ClientTest, StatusLinesFitUpTo118BytesAndFailFrom119) {
    struct Case {
        std::string command;
        std::function<bool(Pop3Client&, ProgressSink&)> run;
    };
    const Case commands[] = {
        {"STAT\r\n", [](Pop3Client& c, ProgressSink& s) { return c.stat(s).value.has_value(); }},
        {"LIST 1\r\n",
         [](Pop3Client& c, ProgressSink& s) { return c.list(1, s).value.has_value(); }},
        {"DELE 1\r\n", [](Pop3Client& c, ProgressSink& s) { return c.dele(1, s).accepted; }},
        {"QUIT\r\n", [](Pop3Client& c, ProgressSink& s) { return c.quit(s).accepted; }},
    };
    for (const Case& c : commands) {
        for (std::size_t length : {118u, 119u}) {
            ScriptedPeer peer(loggedIn({C(c.command), S(statusLineOf(length))}));
            ASSERT_EQ(login(peer), LoginResult::LoggedIn);
            EXPECT_EQ(c.run(client_, sink_), length == 118) << c.command << length;
            client_.close();
            EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
        }
    }
}

TEST_F(Pop3ClientTest, TopReturnsTheBlockAsSentAndLeavesWhatFollowsQueued) {
    const std::string block = "Subject: hi\r\n\r\n..dotted\r\n.\r\n";
    ScriptedPeer peer(
        loggedIn({C("TOP 1 0\r\n"), S("+OK\r\n" + block + "+OK 1 42\r\n"), C("LIST 1\r\n")}));
    ASSERT_EQ(login(peer), LoginResult::LoggedIn);
    char buffer[kTopBufferSize];
    auto top = client_.top(1, 0, buffer, sink_).value;
    ASSERT_TRUE(top);
    EXPECT_EQ(top->text, block);
    EXPECT_FALSE(top->cut);
    EXPECT_EQ(buffer[block.size()], '\0');
    EXPECT_EQ(client_.list(1, sink_).value, 42);  // the reply that came with the block
    expectTranscriptPlayed(peer);
}

TEST_F(Pop3ClientTest, TopFindsATerminatorSplitAcrossPackets) {
    const std::string reply = "+OK top follows\r\nFrom: a@b\r\n\r\nbody\r\n.\r\n";
    std::size_t dot = reply.size() - 3;
    ScriptedPeer peer(loggedIn({C("TOP 3 5\r\n"), S(reply, {10, 20, dot, dot + 2})}));
    ASSERT_EQ(login(peer), LoginResult::LoggedIn);
    char buffer[kTopBufferSize];
    auto top = client_.top(3, 5, buffer, sink_).value;
    ASSERT_TRUE(top);
    EXPECT_EQ(top->text, "From: a@b\r\n\r\nbody\r\n.\r\n");
    expectTranscriptPlayed(peer);
}

// A header block of `size` bytes, ending in a blank line and the dot line.
std::string blockOfSize(std::size_t size) {
    const std::string start = "Subject: ";
    const std::string end = "\r\n\r\n.\r\n";
    return start + std::string(size - start.size() - end.size(), 's') + end;
}

// A block longer than the buffer is handed over cut, its rest read and
// dropped wherever the packets split it (its end straddling the kept bytes,
// the drop's pieces or the packets), so that the reply after it is read as
// its own.
TEST_F(Pop3ClientTest, TopKeepsWhatFitsOfAnOverlongBlockAndStaysInStep) {
    constexpr std::size_t kSmall = 64;  // 63 bytes of block, and the zero
    const std::string status = "+OK\r\n";
    for (std::size_t size : {kSmall, kSmall + 1, kSmall + 2, kSmall + 4, kSmall + 5, kSmall + 400,
                             kSmall + kDropPieceSize + 3}) {
        const std::string block = blockOfSize(size);
        const std::string reply = status + block + "+OK 1 42\r\n";
        std::vector<std::vector<std::size_t>> cutsList = {{}, {status.size() + kSmall - 1}};
        for (std::size_t at = reply.size() - 16; at < reply.size() - 9; ++at)
            cutsList.push_back({at});
        for (const std::vector<std::size_t>& cuts : cutsList) {
            SCOPED_TRACE(std::to_string(size) + " cut at " +
                         (cuts.empty() ? std::string("none") : std::to_string(cuts[0])));
            test::InProcessPeer peer(context_,
                                     loggedIn({C("TOP 1 0\r\n"), S(reply, cuts), C("LIST 1\r\n")}));
            ASSERT_EQ(login(peer), LoginResult::LoggedIn);
            char small[kSmall];
            auto top = client_.top(1, 0, small, sink_);
            ASSERT_TRUE(top.value);
            EXPECT_TRUE(top.value->cut);
            EXPECT_EQ(top.value->text, block.substr(0, kSmall - 1));
            EXPECT_EQ(client_.list(1, sink_).value, 42);  // the next reply, in step
            expectTranscriptPlayed(peer);
        }
    }
}

// A rest without an end, whether it goes on beyond kMaxDroppedBlockBytes,
// stops coming or is cut off, leaves the connection out of step: the client
// drops it, and the next command fails without a byte sent.
TEST_F(Pop3ClientTest, AnOverlongBlockThatDoesNotEndDropsTheConnection) {
    context_.setWaitTimeoutSeconds(1);
    const std::string start = "+OK\r\nSubject: " + std::string(200, 's');
    struct Case {
        const char* what;
        std::vector<PeerStep> rest;
        NetFailure failure;
    };
    const Case cases[] = {
        {"endless",
         {S(start + std::string(kMaxDroppedBlockBytes, 'x')), Stall()},
         NetFailure::ReplyTooLong},
        {"stalled", {S(start), Stall()}, NetFailure::TimedOut},
        {"cut off", {S(start), Hangup()}, NetFailure::PeerClosed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::InProcessPeer peer(context_, test::then(loggedIn({C("TOP 1 0\r\n")}), c.rest));
        ASSERT_EQ(login(peer), LoginResult::LoggedIn);
        char small[64];
        auto top = client_.top(1, 0, small, sink_);
        EXPECT_EQ(top.value, std::nullopt);
        EXPECT_EQ(top.failure, c.failure);
        EXPECT_FALSE(client_.connected());
        EXPECT_EQ(client_.quit(sink_).failure, NetFailure::SocketError);
        EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();  // no QUIT
    }
}

// After any failure that may leave bytes of a reply on their way, the
// client speaks no more on the connection: a late or half-read reply is
// never taken for the next command's, and no QUIT waits for an answer.
TEST_F(Pop3ClientTest, AFailureThatLeavesTheStreamOutOfStepDropsTheConnection) {
    context_.setWaitTimeoutSeconds(1);
    struct Case {
        const char* what;
        std::vector<PeerStep> answer;
        NetFailure failure;
    };
    const Case cases[] = {
        {"no answer", {Stall()}, NetFailure::TimedOut},
        {"answered late",
         {test::Late("+OK\r\n", std::chrono::milliseconds(1500))},
         NetFailure::TimedOut},
        {"half a line", {S("+OK mar"), Stall()}, NetFailure::TimedOut},
        {"overlong line",
         {S("+OK " + std::string(kStatusBufferSize, 'x') + "\r\n+OK\r\n")},
         NetFailure::ReplyTooLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::InProcessPeer peer(context_, test::then(loggedIn({C("DELE 1\r\n")}), c.answer));
        ASSERT_EQ(login(peer), LoginResult::LoggedIn);
        const CommandOutcome dele = client_.dele(1, sink_);
        EXPECT_FALSE(dele.accepted);
        EXPECT_EQ(dele.failure, c.failure);
        EXPECT_FALSE(client_.connected());
        events_.clear();
        EXPECT_EQ(client_.dele(2, sink_).failure, NetFailure::SocketError);
        EXPECT_EQ(client_.quit(sink_).failure, NetFailure::SocketError);
        EXPECT_EQ(sentEvents(), std::vector<std::string>{});  // nothing claimed sent
        EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure() << peer.received();
    }
}

TEST_F(Pop3ClientTest, MovedClientServesLaterCommandsAndIsClosedOnce) {
    ScriptedPeer peer(
        loggedIn({C("DELE 3\r\n"), S("+OK marked\r\n"), C("QUIT\r\n"), S("+OK bye\r\n")}));
    ASSERT_EQ(login(peer), LoginResult::LoggedIn);
    std::optional<Pop3Client> kept = std::move(client_);  // held between operations
    EXPECT_FALSE(client_.connected());                    // NOLINT(bugprone-use-after-move)
    {
        Pop3Client later = std::move(*kept);
        kept.reset();
        EXPECT_TRUE(later.dele(3, sink_).accepted);
        EXPECT_TRUE(later.quit(sink_).accepted);
    }  // closes the connection
    EXPECT_EQ(sockets_.opened, 1);
    EXPECT_EQ(sockets_.closed, 1);
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
}

}  // namespace
}  // namespace postvane
