// The command-line program as a process, reaching a real Dovecot that
// listens on ::1 alone through an account whose host is a bracketed address.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_fixture.h"
#include "cli/cli_process.h"
#include "core/mail/net_failure.h"
#include "support/dovecot_server.h"
#include "support/loopback_listener.h"
#include "support/scripted_peer.h"

namespace postvane {
namespace {

using test::accountFor;
using test::CliResult;
using test::CliSettings;
using test::contains;
using test::DovecotServer;
using test::entryText;
using test::joined;
using test::runCli;

// Runs the command-line program against servers on the loopback address and checks how it treats a
// bracketed IPv6 host. One test lists two messages from a server on ::1, one feeds it malformed
// hosts and expects a refusal with advice, and one compares IPv4 with IPv6 to see which port is
// dialled. Each test writes its own settings from an account, runs the program and judges it by
// exit status, output or whether a peer was reached.
TEST(CommandLineIpv6, ListsFromAServerOnIpv6ThroughABracketedAddress) {
    if (!test::ipv6LoopbackAvailable()) GTEST_SKIP() << "no IPv6 here: ::1 cannot be bound";
    if (!DovecotServer::available()) GTEST_SKIP() << "dovecot is not installed";
    DovecotServer server({{"erin", "3rin"}}, {}, test::Loopback::Ipv6);
    ASSERT_TRUE(server.running()) << server.startError();
    server.addMessage("erin", "From: frank@example.org\r\nSubject: via six\r\n\r\nHi\r\n");
    server.addMessage("erin", "From: gina@example.org\r\nSubject: again\r\n\r\nHi\r\n");
    const std::string port = std::to_string(server.port());
    ASSERT_EQ(server.address(), "[::1]:" + port);

    CliSettings settings({accountFor(server.address(), "erin", "3rin")});
    CliResult result = runCli(joined(settings.configArguments(), {"--list", "--tsv", "--verbose"}));
    EXPECT_EQ(result.exitStatus, 0) << result.err << server.log();
    // With --tsv each message is one line and there is no heading, so two messages give two line
    // ends.
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 2) << result.out;
    EXPECT_TRUE(contains(result.out, "frank@example.org\tvia six\n")) << result.out;
    EXPECT_TRUE(contains(result.err, "Connected to [::1], port " + port)) << result.err;
}

TEST(CommandLineIpv6, MalformedBracketExitsThreeSayingHowToWriteTheAddress) {
    // Three different faults: a bracket never closed, brackets around a name instead of an IPv6
    // address, and an IPv6 address without brackets.
    for (const char* host : {"[::1", "[pop.example.com]:995", "2001:db8::1"}) {
        CliSettings settings({accountFor(host, "erin", "3rin")});
        CliResult result = runCli(joined(settings.configArguments(), {"--list"}));
        EXPECT_EQ(result.exitStatus, 3) << host;
        EXPECT_TRUE(contains(result.err, entryText(Text::ConnectFailed))) << result.err;
        EXPECT_TRUE(contains(result.err, netFailureText(NetFailure::MalformedAddress)))
            << result.err;
        EXPECT_EQ(result.out, "");
    }
}

// A bracketed address takes its port as a dotted one does: from the host
// text's ":port", never from the port stored with the account, which the
// original keeps but does not connect with.
TEST(CommandLineIpv6, BothFamiliesTakeThePortFromTheHostTextAlone) {
    if (!test::ipv6LoopbackAvailable()) GTEST_SKIP() << "no IPv6 here: ::1 cannot be bound";
    for (const test::Loopback family : {test::Loopback::Ipv4, test::Loopback::Ipv6}) {
        const std::string bare = family == test::Loopback::Ipv4 ? "127.0.0.1" : "[::1]";
        // The peer's port is part of address(), so being reached shows that the port in the host
        // text was used.
        test::ScriptedPeer named({test::S("+OK ready\r\n"), test::Hangup()}, family);
        CliSettings namedSettings({accountFor(named.address(), "bob", "x")});
        CliResult withPort =
            runCli(joined(namedSettings.configArguments(), {"--list", "--timeout", "2"}));
        EXPECT_TRUE(named.accepted()) << bare << withPort.err;

        test::ScriptedPeer stored({test::Stall()}, family);
        Account account = accountFor(bare, "bob", "x");
        // The cast keeps the low 16 bits, so a port above 32767 is stored as a negative number:
        // 50000 becomes -15536.
        account.port = static_cast<std::int16_t>(stored.port());
        CliSettings settings({account});
        // The result is dropped because only whether the stored port was dialled matters here.
        runCli(joined(settings.configArguments(), {"--list", "--timeout", "2"}));
        EXPECT_FALSE(stored.accepted()) << bare;
    }
}

}  // namespace
}  // namespace postvane
