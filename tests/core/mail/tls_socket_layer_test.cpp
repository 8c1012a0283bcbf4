#include <gtest/gtest.h>
#include <openssl/ssl.h>
#include <poll.h>

#include <memory>
#include <string>
#include <vector>

#include "core/mail/connection.h"
#include "core/mail/pop3_replies.h"
#include "core/mail/tls_session.h"
#include "support/net_test_state.h"
#include "support/tls_test_certificates.h"
#include "support/tls_test_peer.h"

namespace postvane {
namespace {

using test::TlsTestCertificates;
using test::TlsTestPeer;
using Step = TlsTestPeer::Step;

// The reader over a secured channel, against a TLS peer that controls where
// the records end.
class TlsSocketLayerTest : public test::NetTest {
protected:
    static void SetUpTestSuite() {
        certificates_ = std::make_unique<TlsTestCertificates>();
        if (certificates_->ok()) {
            test::trustOnly(certificates_->authorityFile(), certificates_->emptyDirectory());
        }
    }
    static void TearDownTestSuite() { certificates_.reset(); }

    void SetUp() override {
        NetTest::SetUp();
        ASSERT_TRUE(certificates_->ok()) << certificates_->error();
    }
    void TearDown() override {
        socket_ = Connection();
        EXPECT_FALSE(socket_.secured());
        NetTest::TearDown();
    }

    // Connects to a peer playing `steps` and secures the connection.
    std::unique_ptr<TlsTestPeer> securedPeer(std::vector<Step> steps) {
        auto peer = std::make_unique<TlsTestPeer>(certificates_->serverCertificate(),
                                                  certificates_->serverKey(), std::move(steps));
        socket_ = connectToHost(context_, "127.0.0.1", peer->port(), sink_).connection;
        EXPECT_TRUE(socket_.isOpen());
        const NetFailure secured = socket_.startTls("127.0.0.1", sink_);
        EXPECT_EQ(secured, NetFailure::None) << netFailureText(secured);
        return peer;
    }

    // The next status line, or std::nullopt with the failure in lastFailure_.
    std::optional<std::string> readStatusLine(std::size_t size = kLoginBufferSize) {
        std::vector<char> buffer(size);
        const ReadResult read = socket_.readUntil(buffer, statusLineTest, nullptr);
        lastFailure_ = read.failure;
        if (!read.ok()) return std::nullopt;
        return std::string(read.reply);
    }

    static constexpr std::size_t kLoginBufferSize = 4096;
    static std::unique_ptr<TlsTestCertificates> certificates_;
    Connection socket_;
    NetFailure lastFailure_ = NetFailure::None;
    ProgressSink sink_ = recordingSink();
};

std::unique_ptr<TlsTestCertificates> TlsSocketLayerTest::certificates_;

TEST_F(TlsSocketLayerTest, HandshakeReportsProtocolAndCipher) {
    auto peer = securedPeer({});
    auto parameters = socket_.tlsParameters();
    ASSERT_TRUE(parameters);
    EXPECT_EQ(parameters->protocol, "TLSv1.3");
    EXPECT_EQ(events_.back(), "8:" + tlsParametersText(*parameters) + ":0");
    EXPECT_NE(events_.back().find("TLSv1.3, TLS_"), std::string::npos);
    socket_ = Connection();
    EXPECT_TRUE(peer->finished()) << peer->failure();
}

// Two replies in one record: each read takes exactly one, the rest waits in
// the channel (SSL_pending) for the next read without any new socket data.
// A server that speaks nothing newer than TLS 1.1 is refused, and told apart
// from one that speaks no TLS at all.
TEST_F(TlsSocketLayerTest, ServerWithOnlyAnOldVersionIsNamedAsSuch) {
    for (int version : {TLS1_VERSION, TLS1_1_VERSION}) {
        TlsTestPeer peer(certificates_->serverCertificate(), certificates_->serverKey(), {},
                         version);
        socket_ = connectToHost(context_, "127.0.0.1", peer.port(), sink_).connection;
        ASSERT_TRUE(socket_.isOpen());
        EXPECT_EQ(socket_.startTls("127.0.0.1", sink_), NetFailure::TlsVersionTooOld) << version;
        EXPECT_FALSE(socket_.secured());
        EXPECT_NE(std::string(netFailureText(NetFailure::TlsVersionTooOld)).find("TLS 1.0 or 1.1"),
                  std::string::npos);
        socket_ = Connection();
        EXPECT_FALSE(peer.finished());  // its handshake failed too
    }
}

TEST_F(TlsSocketLayerTest, EachReadTakesExactlyOneReplyFromARecord) {
    auto peer = securedPeer({Step(TlsTestPeer::send("+OK one\r\n+OK two\r\n-ERR three\r\n"))});
    EXPECT_EQ(readStatusLine(), "+OK one\r\n");
    EXPECT_EQ(readStatusLine(), "+OK two\r\n");
    EXPECT_EQ(readStatusLine(), "-ERR three\r\n");
    socket_ = Connection();
    EXPECT_TRUE(peer->finished()) << peer->failure();
}

TEST_F(TlsSocketLayerTest, ReplySplitAcrossRecordsAndPausesIsJoined) {
    std::string block = "+OK\r\n" + std::string(17000, 'x') + "\r\n.\r\n";
    // Appended, not added: GCC 12 at -O2 takes "\n" + a temporary for an overlapping copy
    // (-Wrestrict).
    auto peer = securedPeer({TlsTestPeer::send("+OK"), TlsTestPeer::untilRead(),
                             TlsTestPeer::send(" split\r"), TlsTestPeer::untilRead(),
                             TlsTestPeer::send(std::string("\n").append(block, 0, 9000)),
                             TlsTestPeer::send(block.substr(9000) + "+OK after\r\n")});
    EXPECT_EQ(readStatusLine(), "+OK split\r\n");
    EXPECT_EQ(readStatusLine(), "+OK\r\n");
    std::vector<char> buffer(20000);
    const ReadResult read = socket_.readUntil(buffer, dataBlockTest, nullptr);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.reply, block.substr(5));
    EXPECT_EQ(readStatusLine(), "+OK after\r\n");
    socket_ = Connection();
    EXPECT_TRUE(peer->finished()) << peer->failure();
}

TEST_F(TlsSocketLayerTest, CommandsArriveThroughTheChannel) {
    auto peer = securedPeer({TlsTestPeer::expect("USER bob\r\n"), TlsTestPeer::send("+OK\r\n")});
    EXPECT_EQ(socket_.sendAll("USER bob\r\n"), NetFailure::None);
    EXPECT_EQ(readStatusLine(), "+OK\r\n");
    socket_ = Connection();
    EXPECT_TRUE(peer->finished()) << peer->failure();
}

struct EndCase {
    const char* what;
    std::vector<Step> steps;
    std::size_t bufferSize;
    NetFailure failure;
};

TEST_F(TlsSocketLayerTest, ReadFailsOnEveryKindOfEnd) {
    const EndCase cases[] = {
        {"close_notify mid-reply",
         {TlsTestPeer::send("+OK half"), TlsTestPeer::closeNotify()},
         4096,
         NetFailure::PeerClosed},
        {"reset mid-reply",
         {TlsTestPeer::send("+OK half"), TlsTestPeer::reset()},
         4096,
         NetFailure::PeerClosed},
        {"reply beyond the buffer",
         {TlsTestPeer::send("+OK " + std::string(200, 'y') + "\r\n")},
         119,
         NetFailure::ReplyTooLong},
    };
    for (const EndCase& end : cases) {
        SCOPED_TRACE(end.what);
        auto peer = securedPeer(end.steps);
        EXPECT_EQ(readStatusLine(end.bufferSize), std::nullopt);
        EXPECT_EQ(lastFailure_, end.failure) << netFailureText(lastFailure_);
        socket_ = Connection();
        peer->finished();
    }
}

// Writing to a peer that has reset the connection fails; it must not raise
// SIGPIPE, which would end the whole program.
TEST_F(TlsSocketLayerTest, SendToAResetPeerFailsWithoutSignal) {
    auto peer = securedPeer({TlsTestPeer::reset()});
    EXPECT_TRUE(peer->finished()) << peer->failure();
    // The reset makes the socket readable once it has arrived.
    pollfd fd{socket_.descriptor(), POLLIN, 0};
    ASSERT_EQ(::poll(&fd, 1, 5000), 1) << "the reset did not arrive";
    std::string line(kSendChunk, 'z');
    NetFailure result = NetFailure::None;
    for (int attempt = 0; attempt < 20 && result == NetFailure::None; ++attempt) {
        result = socket_.sendAll(line);
    }
    EXPECT_EQ(result, NetFailure::PeerClosed);
    // The first failing write only collects the reset; later ones meet EPIPE.
    EXPECT_NE(socket_.sendAll(line), NetFailure::None);
    EXPECT_NE(socket_.sendAll(line), NetFailure::None);
}

TEST_F(TlsSocketLayerTest, CancelEndsAReadThatWaits) {
    auto peer = securedPeer({});  // it says nothing after the handshake
    cancelAfterIdleCalls(5);
    EXPECT_EQ(readStatusLine(), std::nullopt);
    EXPECT_EQ(lastFailure_, NetFailure::Cancelled);
    EXPECT_GE(idleCalls_, 5);
    // Once cancelled, every further read and send fails at once.
    EXPECT_EQ(socket_.sendAll("QUIT\r\n"), NetFailure::Cancelled);
    socket_ = Connection();
    peer->finished();
}

}  // namespace
}  // namespace postvane
