// The command line with a password from a command of the user's, against
// scripted peers.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/cli_fixture.h"
#include "cli/cli_process.h"
#include "support/scripted_peer.h"
#include "support/temp_dir.h"

namespace postvane {
namespace {

using test::accountFor;
using test::C;
using test::CliResult;
using test::CliSettings;
using test::contains;
using test::emptyListingWith;
using test::joined;
using test::runCli;
using test::S;
using test::ScriptedPeer;
using test::Stall;
using test::writeSecretKeys;

constexpr int kSecretUnavailableStatus = 6;
constexpr int kLoginRefusedStatus = 4;
constexpr int kInterruptedStatus = 130;

// Nothing the run printed holds `secret`.
void expectSecretAbsent(const CliResult& result, std::string_view secret) {
    EXPECT_FALSE(contains(result.out, secret)) << result.out;
    EXPECT_FALSE(contains(result.err, secret)) << result.err;
}

TEST(CommandSecret, ListingSignsInWithTheCommandsFirstLineAndNeverShowsIt) {
    const std::string token = "tok-9Zx!q";
    ScriptedPeer peer(emptyListingWith(token));
    const Account account = accountFor(peer.address(), "bob", "stale-stored");
    CliSettings settings({account});
    writeSecretKeys(settings, account, "command",
                    "echo 'helper: refreshed' >&2; printf '%s\\\\nsecond\\\\n' '" + token + "'");
    const CliResult result = runCli(joined(settings.configArguments(), {"--list", "--verbose"}));
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure() << peer.received();
    EXPECT_TRUE(contains(result.err, "PASS xxxx")) << result.err;
    expectSecretAbsent(result, token);
    expectSecretAbsent(result, "stale-stored");
}

TEST(CommandSecret, FailingOrSilentCommandExitsSixWithItsReasonAndConnectsNowhere) {
    struct Case {
        std::string command;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {"echo 'gpg: decryption failed' >&2; echo half-secret; exit 3",
         {"the password command exited with status 3: gpg: decryption failed"}},
        {"true", {"the password command exited with status 0 but printed no password"}},
        {"kill -KILL $$", {"the password command was ended by signal 9"}},
    };
    for (const Case& c : cases) {
        ScriptedPeer peer({Stall()});
        const Account account = accountFor(peer.address(), "bob", "");
        CliSettings settings({account});
        writeSecretKeys(settings, account, "command", c.command);
        for (const char* action : {"--list", "--delete-marked"}) {
            const CliResult result =
                runCli(joined(settings.configArguments(), {action, "--verbose"}));
            EXPECT_EQ(result.exitStatus, kSecretUnavailableStatus) << c.command << result.err;
            EXPECT_TRUE(contains(result.err, "postvane: the password could not be obtained: "))
                << result.err;
            for (const std::string& part : c.said) {
                EXPECT_TRUE(contains(result.err, part)) << result.err;
            }
            expectSecretAbsent(result, "half-secret");
            EXPECT_EQ(result.out, "");
        }
        const CliResult headers = runCli(joined(settings.configArguments(), {"--headers", "1"}));
        EXPECT_EQ(headers.exitStatus, kSecretUnavailableStatus) << headers.err;
        EXPECT_FALSE(peer.accepted()) << c.command;
    }
}

TEST(CommandSecret, ServerRefusingTheCommandsPasswordIsStillARefusedLogin) {
    ScriptedPeer peer({S("+OK ready\r\n"), C("CAPA\r\n"), S("-ERR unknown command\r\n"),
                       C("USER bob\r\n"), S("+OK\r\n"), C("PASS wrong\r\n"),
                       S("-ERR [AUTH] invalid password\r\n"), C("QUIT\r\n"), S("+OK\r\n")});
    const Account account = accountFor(peer.address(), "bob", "");
    CliSettings settings({account});
    writeSecretKeys(settings, account, "command", "echo wrong");
    const CliResult result = runCli(joined(settings.configArguments(), {"--list"}));
    EXPECT_EQ(result.exitStatus, kLoginRefusedStatus) << result.err;
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure() << peer.received();
}

TEST(CommandSecret, AnUnknownSourceOrAnotherAccountsKeysLeaveTheStoredPassword) {
    for (const std::string_view source : {"stored", "wallet"}) {
        ScriptedPeer peer(emptyListingWith("s3cret!"));
        const Account account = accountFor(peer.address(), "bob", "s3cret!");
        CliSettings settings({account});
        writeSecretKeys(settings, account, source, "echo from-command");
        const CliResult result = runCli(joined(settings.configArguments(), {"--list"}));
        EXPECT_EQ(result.exitStatus, 0) << source << result.err;
        EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure() << peer.received();
    }
    ScriptedPeer peer(emptyListingWith("s3cret!"));
    const Account account = accountFor(peer.address(), "bob", "s3cret!");
    CliSettings settings({account});
    writeSecretKeys(settings, accountFor(peer.address(), "carol", ""), "command", "echo other");
    const CliResult result = runCli(joined(settings.configArguments(), {"--list"}));
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure() << peer.received();
}

// Ctrl-C while the password command runs: nothing was connected, and the
// line must not speak of a connection dropped.
TEST(CommandSecret, CtrlCDuringThePasswordCommandSaysNothingWasSent) {
    ScriptedPeer peer({Stall()});
    test::TempDir dir;
    const std::filesystem::path started = dir.path() / "started";
    const Account account = accountFor(peer.address(), "bob", "");
    CliSettings settings({account});
    writeSecretKeys(settings, account, "command", "touch '" + started.string() + "'; sleep 30");
    test::CliProcess process(joined(settings.configArguments(), {"--list"}));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(started) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(std::filesystem::exists(started));
    process.sendSignal(SIGINT);
    const CliResult result = process.finish();
    EXPECT_EQ(result.exitStatus, kInterruptedStatus) << result.err;
    EXPECT_TRUE(contains(result.err, "interrupted before the server was reached")) << result.err;
    EXPECT_FALSE(contains(result.err, "QUIT")) << result.err;
    EXPECT_FALSE(peer.accepted());
}

}  // namespace
}  // namespace postvane
