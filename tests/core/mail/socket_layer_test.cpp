#include "core/mail/socket_layer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "core/mail/pop3_replies.h"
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

using SocketLayerTest = test::NetTest;

int intOption(SocketHandle socket, int level, int option) {
    int value = -1;
    socklen_t length = sizeof value;
    ::getsockopt(socket, level, option, &value, &length);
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
    SocketHandle socket = connectToHost("127.0.0.1", peer.port(), sink);
    ASSERT_NE(socket, kInvalidSocket);
    std::string port = std::to_string(peer.port());
    EXPECT_EQ(events_, (std::vector<std::string>{"1:127.0.0.1:0", "2::0", "3:127.0.0.1:" + port}));
    EXPECT_NE(::fcntl(socket, F_GETFL) & O_NONBLOCK, 0);
    linger lingerValue{};
    socklen_t length = sizeof lingerValue;
    ::getsockopt(socket, SOL_SOCKET, SO_LINGER, &lingerValue, &length);
    EXPECT_EQ(lingerValue.l_onoff, 1);
    EXPECT_EQ(lingerValue.l_linger, 0);
    EXPECT_EQ(intOption(socket, IPPROTO_TCP, TCP_NODELAY), 0);
    EXPECT_EQ(intOption(socket, SOL_SOCKET, SO_KEEPALIVE), 0);
    EXPECT_EQ(intOption(socket, SOL_SOCKET, SO_REUSEADDR), 0);
    EXPECT_GE(intOption(socket, SOL_SOCKET, SO_RCVBUF), kSocketBufferSize);
    closeSocket(socket);
    EXPECT_EQ(socket, kInvalidSocket);
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
}

TEST_F(SocketLayerTest, RefusedConnectionFailsAndLeavesNoSocket) {
    ProgressSink sink;
    EXPECT_EQ(connectToHost("127.0.0.1", test::closedLoopbackPort(), sink), kInvalidSocket);
    EXPECT_EQ(lastNetFailure(), NetFailure::ConnectionRefused);
}

TEST_F(SocketLayerTest, CachedNameConnectsWithoutTheResolver) {
    ScriptedPeer peer({Stall()});
    rememberHost("mail.example.test", ::inet_addr("127.0.0.1"));
    ProgressSink sink;
    SocketHandle socket = connectToHost("mail.example.test", peer.port(), sink);
    EXPECT_NE(socket, kInvalidSocket);
    closeSocket(socket);
}

TEST_F(SocketLayerTest, UnresolvableNameFailsBeforeAnySocketIsMade) {
    ProgressSink sink;
    long openedBefore = socketTally().opened;
    EXPECT_EQ(connectToHost("nowhere.example.test", 110, sink), kInvalidSocket);
    EXPECT_EQ(lastNetFailure(), NetFailure::NameNotFound);
    EXPECT_EQ(socketTally().opened, openedBefore);
}

TEST_F(SocketLayerTest, AfterCancelConnectIsNeverCalled) {
    ScriptedPeer peer({Stall()});
    setCancelRequested(true);
    ProgressSink sink;
    EXPECT_EQ(connectToHost("127.0.0.1", peer.port(), sink), kInvalidSocket);
    EXPECT_EQ(lastNetFailure(), NetFailure::Cancelled);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(peer.accepted());
}

TEST_F(SocketLayerTest, CancelDuringAPendingConnectEndsItAndClosesTheSocket) {
    test::PendingConnectListener listener;
    cancelAfterIdleCalls(5);
    ProgressSink sink;
    EXPECT_EQ(connectToHost("127.0.0.1", listener.port(), sink), kInvalidSocket);
    EXPECT_EQ(lastNetFailure(), NetFailure::Cancelled);
    EXPECT_EQ(idleCalls_, 5);
}

TEST_F(SocketLayerTest, InactivityLimitEndsAPendingConnect) {
    test::PendingConnectListener listener;
    setWaitTimeoutSeconds(1);
    ProgressSink sink;
    EXPECT_EQ(connectToHost("127.0.0.1", listener.port(), sink), kInvalidSocket);
    EXPECT_EQ(lastNetFailure(), NetFailure::TimedOut);
}

// Connects to a scripted peer and hands the socket to the test.
class ReadTest : public SocketLayerTest {
protected:
    SocketHandle connect(ScriptedPeer& peer) {
        ProgressSink sink;
        return connectToHost("127.0.0.1", peer.port(), sink);
    }
};

TEST_F(ReadTest, TerminatorStraddlingTwoReadsIsFound) {
    ScriptedPeer peer({S("+OK 2 320\r\n", {10})});  // CR in one packet, LF in the next
    SocketHandle socket = connect(peer);
    char buffer[64];
    SeenLengths seen;
    std::size_t length = 0;
    ASSERT_TRUE(readUntil(socket, buffer, recordingStatusTest, &seen, &length));
    EXPECT_EQ(std::string(buffer), "+OK 2 320\r\n");
    EXPECT_EQ(length, 11u);
    EXPECT_EQ(seen.lengths.front(), 10u) << "the two packets arrived together";
    closeSocket(socket);
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
}

TEST_F(ReadTest, DataAfterTheReplyInTheSamePacketStaysQueued) {
    ScriptedPeer peer({S("+OK first\r\n+OK second\r\n")});
    SocketHandle socket = connect(peer);
    char buffer[64];
    ASSERT_TRUE(readUntil(socket, buffer, statusLineTest, nullptr));
    EXPECT_EQ(std::string(buffer), "+OK first\r\n");
    ASSERT_TRUE(readUntil(socket, buffer, statusLineTest, nullptr));
    EXPECT_EQ(std::string(buffer), "+OK second\r\n");
    closeSocket(socket);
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
        SocketHandle socket = connect(peer);
        std::vector<char> buffer(c.bufferSize);
        std::size_t length = 0;
        EXPECT_EQ(readUntilThen(socket, buffer, statusLineTest, bodyAfterOk, dataBlockTest, nullptr,
                                &length),
                  TwoPartRead::HeadAndBody);
        EXPECT_EQ(std::string(buffer.data(), length), block);
        EXPECT_EQ(buffer[length], '\0');
        ASSERT_TRUE(readUntil(socket, buffer, statusLineTest, nullptr));
        EXPECT_EQ(std::string(buffer.data()), "+OK next\r\n") << "what followed stays queued";
        closeSocket(socket);
    }
}

TEST_F(ReadTest, StatusWithoutBlockLeavesTheRestQueuedAndBrokenBlocksFail) {
    {
        ScriptedPeer peer({S("-ERR no such message\r\n+OK next\r\n")});
        SocketHandle socket = connect(peer);
        char buffer[64];
        std::size_t length = 0;
        EXPECT_EQ(readUntilThen(socket, buffer, statusLineTest, bodyAfterOk, dataBlockTest, nullptr,
                                &length),
                  TwoPartRead::HeadOnly);
        EXPECT_EQ(std::string(buffer, length), "-ERR no such message\r\n");
        ASSERT_TRUE(readUntil(socket, buffer, statusLineTest, nullptr));
        EXPECT_EQ(std::string(buffer), "+OK next\r\n");
        closeSocket(socket);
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
        SocketHandle socket = connect(peer);
        std::vector<char> buffer(c.bufferSize);
        EXPECT_EQ(
            readUntilThen(socket, buffer, statusLineTest, bodyAfterOk, dataBlockTest, nullptr),
            TwoPartRead::Failed);
        EXPECT_EQ(lastNetFailure(), c.failure);
        closeSocket(socket);
    }
}

TEST_F(ReadTest, ReplyThatOutgrowsTheBufferFailsEvenIfItsEndWouldFollow) {
    ScriptedPeer peer({S("+OK 123456789\r\n", {9})});
    SocketHandle socket = connect(peer);
    char buffer[10];  // nine usable bytes
    EXPECT_FALSE(readUntil(socket, buffer, statusLineTest, nullptr));
    EXPECT_EQ(lastNetFailure(), NetFailure::ReplyTooLong);
    closeSocket(socket);
}

TEST_F(ReadTest, PeerThatClosesOrResetsDuringAReadEndsItWithFalse) {
    for (auto ending : {Hangup(), Reset()}) {
        // The peer answers a first line, so that its reset cannot arrive
        // before the connection counts as made.
        ScriptedPeer peer({C("NOOP\r\n"), S("+OK partial"), ending});
        SocketHandle socket = connect(peer);
        ASSERT_NE(socket, kInvalidSocket);
        ASSERT_EQ(sendAll(socket, "NOOP\r\n"), 6);
        char buffer[64];
        EXPECT_FALSE(readUntil(socket, buffer, statusLineTest, nullptr));
        EXPECT_EQ(lastNetFailure(), NetFailure::PeerClosed);
        closeSocket(socket);
    }
}

TEST_F(ReadTest, CancelFromTheIdleRoutineEndsAStalledRead) {
    ScriptedPeer peer({S("+OK no end yet"), Stall()});
    SocketHandle socket = connect(peer);
    cancelAfterIdleCalls(4);
    char buffer[64];
    EXPECT_FALSE(readUntil(socket, buffer, statusLineTest, nullptr));
    EXPECT_EQ(lastNetFailure(), NetFailure::Cancelled);
    EXPECT_EQ(idleCalls_, 4);
    // Once cancelled, every send and read fails at once.
    EXPECT_EQ(sendAll(socket, "QUIT\r\n"), -1);
    EXPECT_EQ(recvWhenReady(socket, buffer, sizeof buffer, 0), -1);
    closeSocket(socket);
    setCancelRequested(false);
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();  // nothing was sent
}

TEST_F(ReadTest, InactivityLimitEndsAStalledRead) {
    ScriptedPeer peer({Stall()});
    SocketHandle socket = connect(peer);
    setWaitTimeoutSeconds(1);
    char buffer[64];
    auto started = std::chrono::steady_clock::now();
    EXPECT_FALSE(readUntil(socket, buffer, statusLineTest, nullptr));
    auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(lastNetFailure(), NetFailure::TimedOut);
    EXPECT_GE(took, std::chrono::milliseconds(950));
    EXPECT_LT(took, std::chrono::seconds(3));
    closeSocket(socket);
}

TEST_F(ReadTest, ReceiveOfSizeZeroReturnsAtOnceOnAStalledSocket) {
    ScriptedPeer peer({Stall()});
    SocketHandle socket = connect(peer);
    char buffer[1];
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(recvWhenReady(socket, buffer, 0, 0), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(kPollSliceMs));
    closeSocket(socket);
}

TEST_F(ReadTest, SendAllDeliversALongBufferWhole) {
    std::string data;
    for (int i = 0; data.size() < 20 * kSendChunk + 7; ++i)
        data += "line " + std::to_string(i) + "\r\n";
    ScriptedPeer peer({C(data), S("+OK got it\r\n")});
    SocketHandle socket = connect(peer);
    EXPECT_EQ(sendAll(socket, data), static_cast<ssize_t>(data.size()));
    // The close is abortive: wait for the answer first, as the client does.
    char buffer[64];
    EXPECT_TRUE(readUntil(socket, buffer, statusLineTest, nullptr));
    closeSocket(socket);
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
}

TEST_F(ReadTest, ReadAfterThePeerClosedFailsAndSendNeverRaisesSigpipe) {
    // The peer resets only once it has heard from us: a reset right after the
    // accept could reach us before the connection counts as made.
    ScriptedPeer peer({C("NOOP\r\n"), Reset()});
    SocketHandle socket = connect(peer);
    ASSERT_NE(socket, kInvalidSocket);
    ASSERT_EQ(sendAll(socket, "NOOP\r\n"), 6);
    char buffer[64];
    EXPECT_FALSE(readUntil(socket, buffer, statusLineTest, nullptr));
    // A send into a reset connection fails with an error instead of killing the process.
    EXPECT_EQ(sendAll(socket, "QUIT\r\n"), -1);
    closeSocket(socket);
}

TEST_F(ReadTest, NoSocketFailsAtOnceInsteadOfWaiting) {
    char buffer[64];
    EXPECT_FALSE(readUntil(kInvalidSocket, buffer, statusLineTest, nullptr));
    EXPECT_EQ(lastNetFailure(), NetFailure::SocketError);
    EXPECT_EQ(recvWhenReady(kInvalidSocket, buffer, sizeof buffer, 0), -1);
    EXPECT_EQ(sendWhenReady(kInvalidSocket, "QUIT\r\n", 6, 0), -1);
}

}  // namespace
}  // namespace postvane
