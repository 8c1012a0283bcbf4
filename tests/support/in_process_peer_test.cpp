// The in-process peer's promises that the protocol tests on it lean on: a
// connection over it reads and sends what the transcript says, its silences
// end as the client's waits would, and anything off the transcript shows.

#include "support/in_process_peer.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/mail/connection.h"
#include "core/mail/pop3_replies.h"

namespace postvane::test {
namespace {

// What statusLine gives for a read that failed with `failure`.
std::string failed(NetFailure failure) {
    return std::string("failed:") + netFailureText(failure);
}

// The context outlives the peers a test makes, as it must: a peer registers itself there as the
// stream opener and puts the previous one back when destroyed.
class InProcessPeerTest : public ::testing::Test {
protected:
    Connection connect(const InProcessPeer& peer) {
        ProgressSink sink;
        ConnectResult made = connectToHost(context_, peer.address(), 110, sink);
        EXPECT_EQ(made.failure, NetFailure::None);
        return std::move(made.connection);
    }

    // One status line, or the failure's name.
    std::string statusLine(Connection& connection) {
        std::array<char, 64> buffer{};
        const ReadResult read = connection.readUntil(buffer, statusLineTest, nullptr);
        return read.ok() ? std::string(read.reply) : failed(read.failure);
    }

    NetContext context_;
};

TEST_F(InProcessPeerTest, AConversationAsWrittenPlaysToTheEndWithoutASocket) {
    // The cut at 2 delivers the last reply as "+O" and then "K\r\n", so reading it takes two
    // receives that must be joined into one line.
    InProcessPeer peer(context_, {S("+OK ready\r\n"), C("NOOP\r\n"), S("+OK\r\n", {2})});
    {
        Connection connection = connect(peer);
        EXPECT_EQ(connection.descriptor(), -1);
        EXPECT_EQ(statusLine(connection), "+OK ready\r\n");
        EXPECT_EQ(connection.sendAll("NOOP\r\n"), NetFailure::None);
        EXPECT_EQ(statusLine(connection), "+OK\r\n");
        EXPECT_FALSE(peer.playedToTheEnd());  // not closed yet
    }
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
    // One connection: a second one is refused.
    ProgressSink sink;
    // The peer refuses by having accepted once, so closing the first connection does not make room
    // for another.
    EXPECT_EQ(connectToHost(context_, peer.address(), 110, sink).failure,
              NetFailure::ConnectionRefused);
}

TEST_F(InProcessPeerTest, AWrongCommandOrOneTooManyFailsTheTranscript) {
    // The first text is as long as the expected command but differs from it, so the comparison
    // fails. The second matches in its first six bytes and the reply is queued, but the six bytes
    // of "QUIT\r\n" are left over beyond the transcript.
    const std::vector<std::string> sent = {"QUIT\r\n", "NOOP\r\nQUIT\r\n"};
    for (const std::string& bytes : sent) {
        InProcessPeer peer(context_, {C("NOOP\r\n"), S("+OK\r\n")});
        {
            Connection connection = connect(peer);
            connection.sendAll(bytes);
        }
        EXPECT_FALSE(peer.playedToTheEnd()) << bytes;
        EXPECT_FALSE(peer.failure().empty()) << bytes;
        EXPECT_EQ(peer.received(), bytes);
    }
}

// A silence lasts as long as the wait limit lets the client wait; the
// idle routine runs through it as through a real wait.
TEST_F(InProcessPeerTest, SilencesEndAsTheClientsWaitWould) {
    struct Case {
        const char* what;
        PeerStep silence;
        int limitSeconds;
        std::string read;
    };
    // With a limit of 1 second the wait ends at 1000 ms of counted time: a reply due at 500 comes
    // through, one due at 1500 does not. A limit of 0 means none, so the same late reply arrives.
    const Case cases[] = {
        {"stall, limit", Stall(), 1, failed(NetFailure::TimedOut)},
        {"late, within the limit", Late("+OK\r\n", std::chrono::milliseconds(500)), 1, "+OK\r\n"},
        {"late, after the limit", Late("+OK\r\n", std::chrono::milliseconds(1500)), 1,
         failed(NetFailure::TimedOut)},
        {"late, no limit", Late("+OK\r\n", std::chrono::milliseconds(1500)), 0, "+OK\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int idleCalls = 0;
        context_.setIdleRoutine([&idleCalls] { ++idleCalls; });
        context_.setWaitTimeoutSeconds(c.limitSeconds);
        InProcessPeer peer(context_, {c.silence});
        {
            Connection connection = connect(peer);
            EXPECT_EQ(statusLine(connection), c.read);
        }
        // The shortest silence here is 500 ms, counted in steps of kPollSliceMs; the bound holds
        // only while that slice is small against it.
        EXPECT_GT(idleCalls, 10);
        // A stall, or a late reply the client gave up on, ends the conversation, so the transcript
        // counts as played even when the read timed out.
        EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
    }
}

TEST_F(InProcessPeerTest, AStallIsEndedByCancelOrFailsRatherThanHang) {
    int idleCalls = 0;
    context_.setIdleRoutine([&] {
        // The cancel check follows the idle routine within a round, so the fifth call ends the
        // wait and no sixth is made.
        if (++idleCalls == 5) context_.setCancelRequested(true);
    });
    {
        InProcessPeer peer(context_, {Stall()});
        Connection connection = connect(peer);
        EXPECT_EQ(statusLine(connection), failed(NetFailure::Cancelled));
        EXPECT_EQ(idleCalls, 5);
    }
    // Both must be reset: a cancel request still standing would end the second stall as Cancelled
    // before it could run to the peer's own bound.
    context_.setIdleRoutine({});
    context_.setCancelRequested(false);
    InProcessPeer peer(context_, {Stall()});
    {
        Connection connection = connect(peer);
        // With neither a limit nor a cancel, the silence runs until kForeverMs is counted. No real
        // time passes, so the test does not take those 30 seconds.
        EXPECT_EQ(statusLine(connection), failed(NetFailure::SocketError));
    }
    EXPECT_FALSE(peer.playedToTheEnd());
    EXPECT_EQ(peer.failure(), "the client waited for ever");
}

TEST_F(InProcessPeerTest, HangupReadsAsTheEndAndResetAsAReset) {
    {
        // The text has no line end, so the reader asks for more and meets the hangup in the middle
        // of a line.
        InProcessPeer closing(context_, {S("+OK hal"), Hangup()});
        {
            Connection connection = connect(closing);
            EXPECT_EQ(statusLine(connection), failed(NetFailure::PeerClosed));
        }
        EXPECT_TRUE(closing.playedToTheEnd()) << closing.failure();
    }
    InProcessPeer resetting(context_, {Reset()});
    {
        Connection connection = connect(resetting);
        std::array<char, 8> buffer{};
        // Received directly rather than through statusLine, which reports PeerClosed for a plain
        // hangup too and so could not tell the two apart. At this level a hangup is zero bytes
        // with no failure.
        EXPECT_EQ(connection.receive(buffer.data(), buffer.size()).failure, NetFailure::PeerClosed);
    }
    EXPECT_TRUE(resetting.playedToTheEnd()) << resetting.failure();
}

}  // namespace
}  // namespace postvane::test
