#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <utility>

#include "core/mail/connection.h"
#include "core/mail/pop3_replies.h"
#include "support/loopback_listener.h"
#include "support/net_test_state.h"

namespace postvane {
namespace {

using test::C;
using test::Hangup;
using test::PeerStep;
using test::Reset;
using test::S;
using test::ScriptedPeer;
using test::Stall;
using test::Trickle;

using SocketLayerTest = test::NetTest;

int intOption(const Connection& connection, int level, int option) {
    int value = -1;
    socklen_t length = sizeof value;
    ::getsockopt(connection.descriptor(), level, option, &value, &length);
    return value;
}

// A status-line test that also records every length it was shown.
struct SeenLengths {
    std::vector<std::size_t> lengths;
};
std::size_t recordingStatusTest(const char* data, std::size_t length, void* context) {
    static_cast<SeenLengths*>(context)->lengths.push_back(length);
    return statusLineTest(data, length, nullptr);
}

TEST_F(SocketLayerTest, ConnectReportsEachStageAndAppliesTheOptionTable) {
    ScriptedPeer peer({Stall()});
    ProgressSink sink = recordingSink();
    ConnectResult made = connectToHost(context_, "127.0.0.1", peer.port(), sink);
    ASSERT_TRUE(made.connection.isOpen());
    EXPECT_EQ(made.failure, NetFailure::None);
    const Connection& socket = made.connection;
    std::string port = std::to_string(peer.port());
    EXPECT_EQ(events_, (std::vector<std::string>{"1:127.0.0.1:0", "2::0", "3:127.0.0.1:" + port}));
    EXPECT_NE(::fcntl(socket.descriptor(), F_GETFL) & O_NONBLOCK, 0);
    linger lingerValue{};
    socklen_t length = sizeof lingerValue;
    ::getsockopt(socket.descriptor(), SOL_SOCKET, SO_LINGER, &lingerValue, &length);
    EXPECT_EQ(lingerValue.l_onoff, 1);
    EXPECT_EQ(lingerValue.l_linger, 0);
    EXPECT_EQ(intOption(socket, IPPROTO_TCP, TCP_NODELAY), 0);
    EXPECT_EQ(intOption(socket, SOL_SOCKET, SO_KEEPALIVE), 0);
    EXPECT_EQ(intOption(socket, SOL_SOCKET, SO_REUSEADDR), 0);
    {
        Connection moved = std::move(made.connection);
        EXPECT_FALSE(made.connection.isOpen());  // NOLINT(bugprone-use-after-move)
        EXPECT_TRUE(moved.isOpen());
    }  // closes it, once
    EXPECT_EQ(sockets_.closed, 1);
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
}

// The buffer sizes of a loopback connection made with no options at all: what
// the kernel gives when it tunes them itself.
std::pair<int, int> kernelBufferSizes() {
    int port = 0;
    const int listener = test::openLoopbackListener(1, port);
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    std::pair<int, int> sizes{-1, -1};
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        socklen_t length = sizeof sizes.first;
        ::getsockopt(socket, SOL_SOCKET, SO_RCVBUF, &sizes.first, &length);
        length = sizeof sizes.second;
        ::getsockopt(socket, SOL_SOCKET, SO_SNDBUF, &sizes.second, &length);
    }
    ::close(socket);
    ::close(listener);
    return sizes;
}

// A size set on a socket fixes its window for good; on a line with a round
// trip a fixed 8 KB receive buffer caps the listing at a few hundred KB/s.
TEST_F(SocketLayerTest, ConnectionLeavesItsBufferSizesToTheKernel) {
    ScriptedPeer peer({Stall()});
    ProgressSink sink;
    ConnectResult made = connectToHost(context_, "127.0.0.1", peer.port(), sink);
    ASSERT_TRUE(made.connection.isOpen());
    const auto [receive, send] = kernelBufferSizes();
    ASSERT_GT(receive, 0);
    EXPECT_EQ(intOption(made.connection, SOL_SOCKET, SO_RCVBUF), receive);
    EXPECT_EQ(intOption(made.connection, SOL_SOCKET, SO_SNDBUF), send);
}

TEST_F(SocketLayerTest, RefusedConnectionFailsAndLeavesNoSocket) {
    ProgressSink sink;
    ConnectResult made = connectToHost(context_, "127.0.0.1", test::closedLoopbackPort(), sink);
    EXPECT_FALSE(made.connection.isOpen());
    EXPECT_EQ(made.failure, NetFailure::ConnectionRefused);
}

TEST_F(SocketLayerTest, CachedNameConnectsWithoutTheResolver) {
    ScriptedPeer peer({Stall()});
    context_.hostCache().remember("mail.example.test",
                                  {PeerAddress::ipv4(::inet_addr("127.0.0.1"))});
    ProgressSink sink;
    EXPECT_TRUE(
        connectToHost(context_, "mail.example.test", peer.port(), sink).connection.isOpen());
}

TEST_F(SocketLayerTest, UnresolvableNameFailsBeforeAnySocketIsMade) {
    ProgressSink sink;
    ConnectResult made = connectToHost(context_, "nowhere.example.test", 110, sink);
    EXPECT_FALSE(made.connection.isOpen());
    EXPECT_EQ(made.failure, NetFailure::NameNotFound);
    EXPECT_EQ(sockets_.opened, 0);
}

TEST_F(SocketLayerTest, AfterCancelConnectIsNeverCalled) {
    int port = 0;
    const int listener = test::openLoopbackListener(1, port);
    context_.setCancelRequested(true);
    ProgressSink sink;
    ConnectResult made = connectToHost(context_, "127.0.0.1", port, sink);
    EXPECT_FALSE(made.connection.isOpen());
    EXPECT_EQ(made.failure, NetFailure::Cancelled);
    // A connect on loopback completes at once and makes the listener
    // readable: a wait on it that sees nothing shows that none was made.
    pollfd fd{listener, POLLIN, 0};
    EXPECT_EQ(::poll(&fd, 1, 200), 0) << "a connection attempt reached the listener";
    ::close(listener);
}

TEST_F(SocketLayerTest, CancelDuringAPendingConnectEndsItAndClosesTheSocket) {
    test::PendingConnectListener listener;
    cancelAfterIdleCalls(5);
    ProgressSink sink;
    ConnectResult made = connectToHost(context_, "127.0.0.1", listener.port(), sink);
    EXPECT_FALSE(made.connection.isOpen());
    EXPECT_EQ(made.failure, NetFailure::Cancelled);
    EXPECT_EQ(idleCalls_, 5);
}

TEST_F(SocketLayerTest, InactivityLimitEndsAPendingConnect) {
    test::PendingConnectListener listener;
    context_.setWaitTimeoutSeconds(1);
    ProgressSink sink;
    ConnectResult made = connectToHost(context_, "127.0.0.1", listener.port(), sink);
    EXPECT_FALSE(made.connection.isOpen());
    EXPECT_EQ(made.failure, NetFailure::TimedOut);
}

// Connects to a scripted peer and hands the connection to the test.
class ReadTest : public SocketLayerTest {
protected:
    Connection connect(ScriptedPeer& peer) {
        ProgressSink sink;
        return connectToHost(context_, "127.0.0.1", peer.port(), sink).connection;
    }
};

TEST_F(ReadTest, TerminatorStraddlingTwoReadsIsFound) {
    ScriptedPeer peer({S("+OK 2 320\r\n", {10})});  // CR in one packet, LF in the next
    Connection socket = connect(peer);
    char buffer[64];
    SeenLengths seen;
    ReadResult read = socket.readUntil(buffer, recordingStatusTest, &seen);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.reply, "+OK 2 320\r\n");
    EXPECT_EQ(std::string(buffer), "+OK 2 320\r\n");
    EXPECT_EQ(seen.lengths.front(), 10u) << "the two packets arrived together";
    socket = Connection();
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
}

// Queued bytes go out while the connection reads: a peer that writes a reply
// far larger than the socket buffers before it reads a byte, while we have
// as much queued for it, is served in both directions without a deadlock
// (a send that waited first would wait for ever). Then a flush sends the
// rest, and sendAll keeps the order behind what was queued.
TEST_F(ReadTest, QueuedBytesGoOutWhileAReplyIsReadWithoutADeadlock) {
    context_.setWaitTimeoutSeconds(10);  // a deadlock fails rather than hangs
    constexpr std::size_t kBig = std::size_t{4} * 1024 * 1024;
    const std::string reply = "+OK\r\n" + std::string(kBig, 'r') + "\r\n.\r\n";
    const std::string queued(kBig, 'q');
    ScriptedPeer peer({S(reply), C(queued + "QUIT\r\n"), S("+OK bye\r\n")});
    Connection socket = connect(peer);
    socket.queueSend(queued);
    std::vector<char> buffer(reply.size() + 1);
    const ReadResult read = socket.readUntil(buffer, dataBlockTest, nullptr);
    ASSERT_TRUE(read.ok()) << netFailureText(read.failure);
    EXPECT_EQ(read.reply.size(), reply.size());
    EXPECT_LT(socket.queuedBytes(), kBig);  // some went while we read
    EXPECT_EQ(socket.sendAll("QUIT\r\n"), NetFailure::None);
    EXPECT_EQ(socket.queuedBytes(), 0u);
    char status[64];
    EXPECT_EQ(socket.readUntil(status, statusLineTest, nullptr).reply, "+OK bye\r\n");
    socket = Connection();
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
}

TEST_F(ReadTest, DataAfterTheReplyInTheSamePacketStaysQueued) {
    ScriptedPeer peer({S("+OK first\r\n+OK second\r\n")});
    Connection socket = connect(peer);
    char buffer[64];
    EXPECT_EQ(socket.readUntil(buffer, statusLineTest, nullptr).reply, "+OK first\r\n");
    EXPECT_EQ(std::string(buffer), "+OK first\r\n");
    EXPECT_EQ(socket.readUntil(buffer, statusLineTest, nullptr).reply, "+OK second\r\n");
    EXPECT_EQ(std::string(buffer), "+OK second\r\n");
}

// The bytes read ahead serve a plain receive too, before anything new from
// the peer, and a receive takes no more of them than it asks for.
TEST_F(ReadTest, ReceiveTakesWhatWasReadAheadFirst) {
    ScriptedPeer peer({S("+OK first\r\nmore"), C("NOOP\r\n"), S(" later")});
    Connection socket = connect(peer);
    char buffer[64];
    ASSERT_TRUE(socket.readUntil(buffer, statusLineTest, nullptr).ok());
    Transfer got = socket.receive(buffer, 2);
    EXPECT_EQ(std::string(buffer, got.count), "mo");
    got = socket.receive(buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, got.count), "re");
    ASSERT_EQ(socket.sendAll("NOOP\r\n"), NetFailure::None);
    got = socket.receive(buffer, sizeof buffer);
    EXPECT_EQ(got.failure, NetFailure::None);
    EXPECT_EQ(std::string(buffer, got.count), " later");
}

bool bodyAfterOk(std::string_view head, void*) {
    return statusWord(head) == kStatusOk;
}

// A status line and the data block it announces, read as readUntil twice
// would read them, whether the block came with the status line or later.
TEST_F(ReadTest, StatusAndBlockAreTakenExactlyHoweverTheyArrive) {
    const std::string block = "Subject: x\r\n\r\nbody\r\n.\r\n";  // 27 bytes
    const std::string sent = "+OK\r\n" + block + "+OK next\r\n";
    const std::size_t blockEnd = 5 + block.size();
    struct Case {
        const char* name;
        std::vector<std::size_t> cuts;
        std::size_t bufferSize;
    };
    const Case cases[] = {
        {"all in one packet", {}, 64},
        {"block after the status line", {5}, 64},
        {"terminator cut in two", {5, blockEnd - 2}, 64},
        {"part of the block with the status line", {12}, 64},
        // Status line and block together overflow the buffer; each alone fits.
        {"buffer just large enough for the block", {}, block.size() + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer({S(sent, c.cuts)});
        Connection socket = connect(peer);
        std::vector<char> buffer(c.bufferSize);
        TwoPartResult read =
            socket.readUntilThen(buffer, statusLineTest, bodyAfterOk, dataBlockTest, nullptr);
        EXPECT_EQ(read.part, TwoPartRead::HeadAndBody);
        EXPECT_EQ(read.reply, block);
        EXPECT_EQ(read.reply.data(), buffer.data());
        EXPECT_EQ(buffer[block.size()], '\0');
        EXPECT_EQ(socket.readUntil(buffer, statusLineTest, nullptr).reply, "+OK next\r\n")
            << "what followed stays queued";
    }
}

TEST_F(ReadTest, StatusWithoutBlockLeavesTheRestQueuedAndBrokenBlocksFail) {
    {
        ScriptedPeer peer({S("-ERR no such message\r\n+OK next\r\n")});
        Connection socket = connect(peer);
        char buffer[64];
        TwoPartResult read =
            socket.readUntilThen(buffer, statusLineTest, bodyAfterOk, dataBlockTest, nullptr);
        EXPECT_EQ(read.part, TwoPartRead::HeadOnly);
        EXPECT_EQ(read.reply, "-ERR no such message\r\n");
        EXPECT_EQ(socket.readUntil(buffer, statusLineTest, nullptr).reply, "+OK next\r\n");
    }
    struct Case {
        const char* name;
        PeerStep ending;
        std::size_t bufferSize;
        NetFailure failure;
    };
    const Case cases[] = {
        {"block outgrows the buffer", Stall(), 20, NetFailure::ReplyTooLong},
        {"peer closes inside the block", Hangup(), 64, NetFailure::PeerClosed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer({S("+OK\r\nSubject: a long line\r\n", {5}), c.ending});
        Connection socket = connect(peer);
        std::vector<char> buffer(c.bufferSize);
        TwoPartResult read =
            socket.readUntilThen(buffer, statusLineTest, bodyAfterOk, dataBlockTest, nullptr);
        EXPECT_EQ(read.part, TwoPartRead::Failed);
        EXPECT_EQ(read.failure, c.failure);
    }
}

TEST_F(ReadTest, ReplyThatOutgrowsTheBufferFailsEvenIfItsEndWouldFollow) {
    ScriptedPeer peer({S("+OK 123456789\r\n", {9})});
    Connection socket = connect(peer);
    char buffer[10];  // nine usable bytes
    ReadResult read = socket.readUntil(buffer, statusLineTest, nullptr);
    EXPECT_EQ(read.failure, NetFailure::ReplyTooLong);
    EXPECT_TRUE(read.reply.empty());
}

// Bytes read ahead count against the next reply's buffer as bytes from the
// peer would: a reply that does not fit fails at the same size.
TEST_F(ReadTest, ReadAheadBytesCountAgainstTheNextBuffer) {
    ScriptedPeer peer({S("+OK\r\n+OK 123456789\r\n+OK 1234\r\n")});
    Connection socket = connect(peer);
    std::vector<char> large(64);
    ASSERT_EQ(socket.readUntil(large, statusLineTest, nullptr).reply, "+OK\r\n");
    char small[10];  // nine usable bytes
    EXPECT_EQ(socket.readUntil(small, statusLineTest, nullptr).failure, NetFailure::ReplyTooLong);
}

TEST_F(ReadTest, PeerThatClosesOrResetsDuringAReadFails) {
    for (const auto& ending : {Hangup(), Reset()}) {
        // The peer answers a first line, so that its reset cannot arrive
        // before the connection counts as made.
        ScriptedPeer peer({C("NOOP\r\n"), S("+OK partial"), ending});
        Connection socket = connect(peer);
        ASSERT_TRUE(socket.isOpen());
        ASSERT_EQ(socket.sendAll("NOOP\r\n"), NetFailure::None);
        char buffer[64];
        EXPECT_EQ(socket.readUntil(buffer, statusLineTest, nullptr).failure,
                  NetFailure::PeerClosed);
    }
}

TEST_F(ReadTest, CancelFromTheIdleRoutineEndsAStalledRead) {
    ScriptedPeer peer({S("+OK no end yet"), Stall()});
    Connection socket = connect(peer);
    cancelAfterIdleCalls(4);
    char buffer[64];
    EXPECT_EQ(socket.readUntil(buffer, statusLineTest, nullptr).failure, NetFailure::Cancelled);
    EXPECT_EQ(idleCalls_, 4);
    // Once cancelled, every send and read fails at once.
    EXPECT_EQ(socket.sendAll("QUIT\r\n"), NetFailure::Cancelled);
    EXPECT_EQ(socket.receive(buffer, sizeof buffer).failure, NetFailure::Cancelled);
    socket = Connection();
    context_.setCancelRequested(false);
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();  // nothing was sent
}

TEST_F(ReadTest, InactivityLimitEndsAStalledRead) {
    ScriptedPeer peer({Stall()});
    Connection socket = connect(peer);
    context_.setWaitTimeoutSeconds(1);
    char buffer[64];
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(socket.readUntil(buffer, statusLineTest, nullptr).failure, NetFailure::TimedOut);
    auto took = std::chrono::steady_clock::now() - started;
    EXPECT_GE(took, std::chrono::milliseconds(950));
    EXPECT_LT(took, std::chrono::seconds(3));
}

// A server that drips a reply a byte at a time never lets one wait reach the
// inactivity limit; the reply window of the connection ends the reply once
// it has been open kReplyTimeFactor times that limit.
TEST_F(ReadTest, ReplyWindowEndsAReplyThatDripsInTooSlowly) {
    const std::string line = "+OK " + std::string(90, 'd') + "\r\n";
    // A byte every 60 ms: never silent for a second, yet about 5.6 s in all.
    ScriptedPeer peer({Trickle(line, std::chrono::milliseconds(60))});
    Connection socket = connect(peer);
    context_.setWaitTimeoutSeconds(1);
    char buffer[128];
    const auto started = std::chrono::steady_clock::now();
    {
        ReplyWindow window(socket);
        EXPECT_EQ(socket.readUntil(buffer, statusLineTest, nullptr).failure,
                  NetFailure::ReplyTimedOut);
    }
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_GE(took, std::chrono::milliseconds(3950));
    EXPECT_LT(took, std::chrono::milliseconds(5000));
}

TEST_F(ReadTest, ReceiveOfSizeZeroReturnsAtOnceOnAStalledSocket) {
    ScriptedPeer peer({Stall()});
    Connection socket = connect(peer);
    char buffer[1];
    auto started = std::chrono::steady_clock::now();
    Transfer got = socket.receive(buffer, 0);
    EXPECT_EQ(got.count, 0u);
    EXPECT_EQ(got.failure, NetFailure::None);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(kPollSliceMs));
}

TEST_F(ReadTest, SendAllDeliversALongBufferWhole) {
    std::string data;
    for (int i = 0; data.size() < 20 * kSendChunk + 7; ++i)
        data += "line " + std::to_string(i) + "\r\n";
    ScriptedPeer peer({C(data), S("+OK got it\r\n")});
    Connection socket = connect(peer);
    EXPECT_EQ(socket.sendAll(data), NetFailure::None);
    // The close is abortive: wait for the answer first, as the client does.
    char buffer[64];
    EXPECT_TRUE(socket.readUntil(buffer, statusLineTest, nullptr).ok());
    socket = Connection();
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
}

TEST_F(ReadTest, ReadAfterThePeerClosedFailsAndSendNeverRaisesSigpipe) {
    // The peer resets only once it has heard from us: a reset right after the
    // accept could reach us before the connection counts as made.
    ScriptedPeer peer({C("NOOP\r\n"), Reset()});
    Connection socket = connect(peer);
    ASSERT_TRUE(socket.isOpen());
    ASSERT_EQ(socket.sendAll("NOOP\r\n"), NetFailure::None);
    char buffer[64];
    EXPECT_FALSE(socket.readUntil(buffer, statusLineTest, nullptr).ok());
    // A send into a reset connection fails with an error instead of killing the process.
    EXPECT_NE(socket.sendAll("QUIT\r\n"), NetFailure::None);
}

// A connection moved onto one that is open ends the one it replaces, once,
// and carries its bytes read ahead along.
TEST_F(ReadTest, MoveAssignmentClosesTheReplacedConnectionOnce) {
    ScriptedPeer first({Stall()});
    ScriptedPeer second({S("+OK one\r\n+OK two\r\n")});
    Connection kept = connect(first);
    Connection other = connect(second);
    char buffer[64];
    ASSERT_EQ(other.readUntil(buffer, statusLineTest, nullptr).reply, "+OK one\r\n");
    kept = std::move(other);
    EXPECT_EQ(sockets_.closed, 1);
    EXPECT_TRUE(first.playedToTheEnd()) << first.failure();  // its client went away
    context_.setWaitTimeoutSeconds(2);  // a lost read-ahead fails instead of waiting for ever
    EXPECT_EQ(kept.readUntil(buffer, statusLineTest, nullptr).reply, "+OK two\r\n");
}

TEST_F(ReadTest, NoConnectionFailsAtOnceInsteadOfWaiting) {
    Connection none;
    char buffer[64];
    EXPECT_EQ(none.readUntil(buffer, statusLineTest, nullptr).failure, NetFailure::SocketError);
    EXPECT_EQ(none.receive(buffer, sizeof buffer).failure, NetFailure::SocketError);
    EXPECT_EQ(none.sendAll("QUIT\r\n"), NetFailure::SocketError);
    EXPECT_EQ(sockets_.closed, 0) << "a connection that was never open closes nothing";
}

}  // namespace
}  // namespace postvane
