// Connections to names with IPv6 and IPv4 addresses, on loopback: ::1 stands
// for the IPv6 server and 127.0.0.1 for the IPv4 one, on the same port. A
// listener with a full accept queue drops the SYN as an unreachable host
// would, and a port nobody listens on refuses at once.
#include "core/mail/connect_race.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/mail/connection.h"
#include "core/mail/pop3_client.h"
#include "core/mail/pop3_replies.h"
#include "support/fake_dns_server.h"
#include "support/net_test_state.h"
#include "support/pop3_transcript.h"

namespace postvane {
namespace {

using std::chrono::milliseconds;
using test::C;
using test::FakeDnsServer;
using test::Loopback;
using test::PendingConnectListener;
using test::S;
using test::ScriptedPeer;
using test::Stall;
using Clock = std::chrono::steady_clock;

constexpr milliseconds kAttemptDelay{kConnectionAttemptDelayMs};
// Room for a loaded machine (and the sanitizers) on top of the delay, yet
// well short of the second a dropped SYN's first retry takes.
constexpr milliseconds kFallbackSlack{600};
// "At once": well before the next attempt would have been due anyway.
constexpr milliseconds kAtOnce{200};

const char* const kDualName = "dual.example.test";

class ConnectRaceTest : public test::NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        if (!test::ipv6LoopbackAvailable()) GTEST_SKIP() << "no IPv6 here: ::1 cannot be bound";
    }
    void TearDown() override {
        dns_.reset();  // before the descriptor count
        NetTest::TearDown();
    }

    // `name` resolves, through a DNS server of the test, to ::1 and
    // 127.0.0.1; the resolver puts ::1 first (RFC 6724 ranks it above any
    // IPv4 address).
    void resolveToBothLoopbacks(const std::string& name) {
        dns_.emplace(test::DnsAnswers{{name, "127.0.0.1 ::1"}});
        context_.setResolverServers(dns_->serverText());
    }

    std::optional<FakeDnsServer> dns_;
};

// A hanging IPv6 listener at a free port, and a scripted IPv4 peer at the
// same port (tried again at another port in the rare case that 127.0.0.1
// has that one taken).
struct HangingIpv6AndWorkingIpv4 {
    std::optional<PendingConnectListener> ipv6;
    std::optional<ScriptedPeer> ipv4;
    int port = 0;

    explicit HangingIpv6AndWorkingIpv4(const std::vector<test::PeerStep>& script) {
        for (int attempt = 0; attempt < 5 && !ipv4; ++attempt) {
            ipv6.emplace(Loopback::Ipv6);
            try {
                ipv4.emplace(script, Loopback::Ipv4, ipv6->port());
            } catch (const std::runtime_error&) {
                continue;
            }
            port = ipv6->port();
        }
        if (!ipv4) throw std::runtime_error("no port free on both loopbacks");
    }
};

TEST_F(ConnectRaceTest, HangingIpv6FallsBackToIpv4AfterTheAttemptDelay) {
    HangingIpv6AndWorkingIpv4 servers({S("+OK ready\r\n"), Stall()});
    resolveToBothLoopbacks(kDualName);
    ProgressSink sink = recordingSink();
    const auto started = Clock::now();
    ConnectResult made = connectToHost(context_, kDualName, servers.port, sink);
    const auto took = Clock::now() - started;
    ASSERT_TRUE(made.connection.isOpen()) << netFailureText(made.failure);
    EXPECT_GE(took, kAttemptDelay) << "IPv4 was tried before IPv6 had its time";
    EXPECT_LT(took, kAttemptDelay + kFallbackSlack);
    // Both attempts were made; the hanging one is closed already.
    EXPECT_EQ(sockets_.opened, 2);
    EXPECT_EQ(sockets_.closed, 1);
    const std::string port = std::to_string(servers.port);
    EXPECT_EQ(events_, (std::vector<std::string>{std::string("1:") + kDualName + ":0", "2::0",
                                                 "3:127.0.0.1:" + port}));
    char buffer[64];
    EXPECT_EQ(made.connection.readUntil(buffer, statusLineTest, nullptr).reply, "+OK ready\r\n");
    made.connection = Connection();
    EXPECT_TRUE(servers.ipv4->playedToTheEnd()) << servers.ipv4->failure();
}

TEST_F(ConnectRaceTest, RefusedFirstAddressFallsToTheNextAtOnce) {
    ScriptedPeer ipv4({Stall()});  // nothing listens on [::1] at its port
    resolveToBothLoopbacks(kDualName);
    ProgressSink sink = recordingSink();
    const auto started = Clock::now();
    ConnectResult made = connectToHost(context_, kDualName, ipv4.port(), sink);
    const auto took = Clock::now() - started;
    ASSERT_TRUE(made.connection.isOpen()) << netFailureText(made.failure);
    EXPECT_LT(took, kAtOnce);
    EXPECT_EQ(sockets_.opened, 2);
    EXPECT_EQ(events_.back(), "3:127.0.0.1:" + std::to_string(ipv4.port()));
}

TEST_F(ConnectRaceTest, Ipv6PeerIsReportedInBracketsWithItsPort) {
    ScriptedPeer ipv6({Stall()}, Loopback::Ipv6);
    ProgressSink sink = recordingSink();
    ConnectResult made = connectToHost(context_, "::1", ipv6.port(), sink);
    ASSERT_TRUE(made.connection.isOpen()) << netFailureText(made.failure);
    EXPECT_EQ(events_, (std::vector<std::string>{"1:::1:0", "2::0",
                                                 "3:[::1]:" + std::to_string(ipv6.port())}));
}

TEST_F(ConnectRaceTest, EveryAddressRefusingFailsAsRefused) {
    resolveToBothLoopbacks(kDualName);
    ProgressSink sink;
    ConnectResult made = connectToHost(context_, kDualName, test::closedLoopbackPort(), sink);
    EXPECT_FALSE(made.connection.isOpen());
    EXPECT_EQ(made.failure, NetFailure::ConnectionRefused);
    EXPECT_EQ(sockets_.opened, 2);
}

// Both attempts hang: one inactivity limit ends the whole connect, not one
// per address.
TEST_F(ConnectRaceTest, InactivityLimitEndsTheWholeRaceOnce) {
    PendingConnectListener ipv6(Loopback::Ipv6);
    std::optional<PendingConnectListener> ipv4;
    try {
        ipv4.emplace(Loopback::Ipv4, ipv6.port());
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "127.0.0.1 has port " << ipv6.port() << " taken";
    }
    resolveToBothLoopbacks(kDualName);
    context_.setWaitTimeoutSeconds(1);
    ProgressSink sink;
    const auto started = Clock::now();
    ConnectResult made = connectToHost(context_, kDualName, ipv6.port(), sink);
    const auto took = Clock::now() - started;
    EXPECT_FALSE(made.connection.isOpen());
    EXPECT_EQ(made.failure, NetFailure::TimedOut);
    EXPECT_GE(took, milliseconds(900));
    EXPECT_LT(took, milliseconds(1800));
    EXPECT_EQ(sockets_.opened, 2);
}

TEST_F(ConnectRaceTest, CancelDuringTheRaceClosesEveryAttempt) {
    PendingConnectListener ipv6(Loopback::Ipv6);
    std::optional<PendingConnectListener> ipv4;
    try {
        ipv4.emplace(Loopback::Ipv4, ipv6.port());
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "127.0.0.1 has port " << ipv6.port() << " taken";
    }
    resolveToBothLoopbacks(kDualName);
    // Polls of one slice each: this many pass the attempt delay twice over,
    // so that the second attempt is pending too.
    cancelAfterIdleCalls(2 * kConnectionAttemptDelayMs / kPollSliceMs);
    ProgressSink sink;
    ConnectResult made = connectToHost(context_, kDualName, ipv6.port(), sink);
    EXPECT_FALSE(made.connection.isOpen());
    EXPECT_EQ(made.failure, NetFailure::Cancelled);
    EXPECT_EQ(sockets_.opened, 2);
    EXPECT_EQ(sockets_.closed, 2);
}

TEST_F(ConnectRaceTest, BracketedLiteralLogsInOverIpv6) {
    ScriptedPeer peer(test::login({.password = "pw", .passReply = "+OK in\r\n"}), Loopback::Ipv6);
    Pop3Client client{context_};
    ProgressSink sink = recordingSink();
    const LoginOutcome outcome = client.connectAndLogin(peer.address(), "bob", "pw", false, sink);
    EXPECT_EQ(outcome.result, LoginResult::LoggedIn) << netFailureText(outcome.failure);
    EXPECT_EQ(peer.address(), "[::1]:" + std::to_string(peer.port()));
    EXPECT_NE(std::find(events_.begin(), events_.end(), "3:[::1]:" + std::to_string(peer.port())),
              events_.end());
    client.close();
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
}

using HostTextTest = test::NetTest;

TEST_F(HostTextTest, MalformedBracketIsRefusedBeforeAnySocket) {
    Pop3Client client{context_};
    ProgressSink sink;
    for (const char* host : {"[::1", "[::1]x", "[mail.example.test]:110", "pop3s://[::1]:0"}) {
        const LoginOutcome outcome = client.connectAndLogin(host, "bob", "pw", false, sink);
        EXPECT_EQ(outcome.result, LoginResult::ConnectFailed) << host;
        EXPECT_EQ(outcome.failure, NetFailure::MalformedAddress) << host;
    }
    EXPECT_EQ(sockets_.opened, 0);
}

}  // namespace
}  // namespace postvane
