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
#include "core/settings/extension_store.h"
#include "support/pop3_transcript.h"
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
using test::writeFileBytes;
using test::writeSecretKeys;

// Written as plain numbers, so that renumbering the program's statuses makes these tests fail
// instead of following along.
constexpr int kSecretUnavailableStatus = 6;
constexpr int kLoginRefusedStatus = 4;
constexpr int kInterruptedStatus = 130;
constexpr int kSettingsProblemStatus = 2;

// Nothing the run printed holds `secret`.
void expectSecretAbsent(const CliResult& result, std::string_view secret) {
    // Both streams are searched, since a listing goes to one and progress and errors to the other.
    EXPECT_FALSE(contains(result.out, secret)) << result.out;
    EXPECT_FALSE(contains(result.err, secret)) << result.err;
}

TEST(CommandSecret, ListingSignsInWithTheCommandsFirstLineAndNeverShowsIt) {
    const std::string token = "tok-9Zx!q";
    // What the command prints after the token: LF, CR LF, or LF and a second line. None of it
    // belongs to the password, not even the CR just before the LF. Four backslashes here are two
    // in the store and one for printf, which turns `\n` into a line break.
    for (const std::string_view rest : {"\\\\n", "\\\\r\\\\n", "\\\\nsecond\\\\n"}) {
        // The peer expects exactly this token after PASS, so a leftover CR or a part of the second
        // line would spoil the conversation.
        ScriptedPeer peer(emptyListingWith(token));
        // The accounts file holds a different password, so a run that used it instead of the
        // command's would fail at the peer.
        const Account account = accountFor(peer.address(), "bob", "stale-stored");
        CliSettings settings({account});
        // The helper also writes to standard error. Only its standard output may supply the
        // password.
        writeSecretKeys(
            settings, account, "command",
            "echo 'helper: refreshed' >&2; printf '%s" + std::string(rest) + "' '" + token + "'");
        const CliResult result =
            runCli(joined(settings.configArguments(), {"--list", "--verbose"}));
        EXPECT_EQ(result.exitStatus, 0) << rest << result.err;
        EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure() << peer.received();
        EXPECT_TRUE(contains(result.err, "PASS xxxx")) << result.err;
        expectSecretAbsent(result, token);
        expectSecretAbsent(result, "stale-stored");
    }
}

// The first line is the password; a CR or NUL inside it would end or cut
// the command it is sent in.
TEST(CommandSecret, AFirstLineWithACrOrNulInsideIsRefusedAndNothingIsSent) {
    // As the store keeps them: printf then gets \r and \000.
    for (const char* printed :
         {"tok-1\\\\rDELE 1", "tok-1\\\\rDELE 1\\\\n", "tok-1\\\\000DELE 1\\\\n"}) {
        // Unlike the CR LF ending above, the CR here stands within the line: once with no LF at
        // all, once with text between it and the LF. The third row does the same with a NUL. Sent
        // as it is, "DELE 1" could be read as a command of its own.
        ScriptedPeer peer({Stall()});
        const Account account = accountFor(peer.address(), "bob", "");
        CliSettings settings({account});
        // The text is printf's format itself and not an argument, so that printf turns the escapes
        // into the real bytes.
        writeSecretKeys(settings, account, "command", std::string("printf '") + printed + "'");
        const CliResult result =
            runCli(joined(settings.configArguments(), {"--list", "--verbose"}));
        EXPECT_EQ(result.exitStatus, kSecretUnavailableStatus) << printed << result.err;
        // Compared in full although `--verbose` is on: the refusal comes before any progress line,
        // and it does not repeat what the command printed.
        EXPECT_EQ(result.err,
                  "postvane: the first line the password command printed holds a line break (CR "
                  "or LF) or a NUL byte, which would end the POP3 command it is sent in; it must "
                  "print the password alone on that line; nothing was sent to the server\n")
            << printed;
        expectSecretAbsent(result, "tok-1");
        EXPECT_FALSE(peer.accepted()) << printed;
    }
}

TEST(CommandSecret, FailingOrSilentCommandExitsSixWithItsReasonAndConnectsNowhere) {
    struct Case {
        std::string command;
        std::vector<std::string> said;
    };
    // The first command prints something and then fails, so its output must not be used, while its
    // error text is quoted as the reason. The second succeeds but prints nothing, which is a
    // failure as well. In the third, $$ is the shell's own process number, so the shell ends
    // itself with signal 9.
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
            // Output of a failed command is treated as secret too: it appears neither as the
            // reason nor in the progress lines.
            expectSecretAbsent(result, "half-secret");
            EXPECT_EQ(result.out, "");
        }
        // The third action that needs a password, this time without `--verbose`; the status is the
        // same.
        const CliResult headers = runCli(joined(settings.configArguments(), {"--headers", "1"}));
        EXPECT_EQ(headers.exitStatus, kSecretUnavailableStatus) << headers.err;
        // Covers all three runs of this command.
        EXPECT_FALSE(peer.accepted()) << c.command;
    }
}

TEST(CommandSecret, ServerRefusingTheCommandsPasswordIsStillARefusedLogin) {
    // The command did its part here, so the status is 4 for a refused login and not 6 for a
    // password that could not be had.
    ScriptedPeer peer(test::then(
        test::login({.password = "wrong", .passReply = "-ERR [AUTH] invalid password\r\n"}),
        test::quit("+OK\r\n")));
    const Account account = accountFor(peer.address(), "bob", "");
    CliSettings settings({account});
    writeSecretKeys(settings, account, "command", "echo wrong");
    const CliResult result = runCli(joined(settings.configArguments(), {"--list"}));
    EXPECT_EQ(result.exitStatus, kLoginRefusedStatus) << result.err;
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure() << peer.received();
}

// Two accounts of the same user at the same host each sign in with their
// own command: the store keys them by their ids (1 and 2, in list order, for
// an accounts file that has none yet), not by user and host.
TEST(CommandSecret, TwoAccountsOfTheSameUserAndHostUseTheirOwnCommands) {
    // Expects the second account's password. Were the sections looked up by user and host, the two
    // accounts could not be told apart.
    ScriptedPeer peer(emptyListingWith("second-pw"));
    CliSettings settings({accountFor(peer.address(), "bob", "", "first"),
                          accountFor(peer.address(), "bob", "", "second")});
    writeFileBytes(settings.directory() + "/" + std::string(kExtensionStoreFileName),
                   "[account 1]\nsecret-source=command\nsecret-command=echo first-pw\n"
                   "[account 2]\nsecret-source=command\nsecret-command=echo second-pw\n");
    const CliResult result =
        runCli(joined(settings.configArguments(), {"--list", "--account", "second"}));
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure() << peer.received();
}

TEST(CommandSecret, StoredOrAnotherAccountsKeysLeaveTheStoredPassword) {
    ScriptedPeer stored(emptyListingWith("s3cret!"));
    const Account account = accountFor(stored.address(), "bob", "s3cret!");
    CliSettings settings({account});
    // The source decides: with "stored" the command may stay in the file but has no effect, and
    // the peer would notice "from-command" being sent.
    writeSecretKeys(settings, account, "stored", "echo from-command");
    const CliResult result = runCli(joined(settings.configArguments(), {"--list"}));
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_TRUE(stored.playedToTheEnd()) << stored.failure() << stored.received();

    ScriptedPeer peer(emptyListingWith("s3cret!"));
    const Account other = accountFor(peer.address(), "bob", "s3cret!");
    CliSettings otherSettings({other});
    // The section belongs to carol at the same host, so it must not be applied to bob, whose
    // stored password is the one the peer expects.
    writeSecretKeys(otherSettings, accountFor(peer.address(), "carol", ""), "command",
                    "echo other");
    const CliResult otherResult = runCli(joined(otherSettings.configArguments(), {"--list"}));
    EXPECT_EQ(otherResult.exitStatus, 0) << otherResult.err;
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure() << peer.received();
}

// Ctrl-C while the password command runs: nothing was connected, and the
// line must not speak of a connection dropped.
TEST(CommandSecret, CtrlCDuringThePasswordCommandSaysNothingWasSent) {
    ScriptedPeer peer({Stall()});
    test::TempDir dir;
    // The command creates this file as its first act, which tells the test that it is running. A
    // signal sent on a guess could arrive before the command had started.
    const std::filesystem::path started = dir.path() / "started";
    const Account account = accountFor(peer.address(), "bob", "");
    CliSettings settings({account});
    // The sleep outlasts the ten seconds the test is ready to wait, so the command is still
    // running when the signal is sent.
    writeSecretKeys(settings, account, "command", "touch '" + started.string() + "'; sleep 30");
    test::CliProcess process(joined(settings.configArguments(), {"--list"}));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Ends at the deadline at the latest, so a command that never starts fails the check below
    // instead of hanging the test.
    while (!std::filesystem::exists(started) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(std::filesystem::exists(started));
    process.sendSignal(SIGINT);
    const CliResult result = process.finish();
    EXPECT_EQ(result.exitStatus, kInterruptedStatus) << result.err;
    EXPECT_TRUE(contains(result.err, "interrupted before the server was reached")) << result.err;
    // There was no session to leave, so the message may not mention QUIT.
    EXPECT_FALSE(contains(result.err, "QUIT")) << result.err;
}

TEST(CommandSecret, AnUnknownSourceIsASettingsProblemNamingKeyValueAndChoices) {
    ScriptedPeer peer({Stall()});
    const Account account = accountFor(peer.address(), "bob", "s3cret!");
    CliSettings settings({account});
    // "wallet" is no known source. The account has a usable stored password and a command is
    // given, yet neither is tried: an unknown source ends the run with status 2.
    writeSecretKeys(settings, account, "wallet", "echo from-command");
    for (const char* action : {"--list", "--delete-marked"}) {
        const CliResult result = runCli(joined(settings.configArguments(), {action}));
        EXPECT_EQ(result.exitStatus, kSettingsProblemStatus) << result.err;
        // Names file, section, key, value and the values allowed. A new source changes this text.
        EXPECT_EQ(result.err, "postvane: " + settings.directory() + "/postvane.ini: [account bob@" +
                                  peer.address() +
                                  "] secret-source = \"wallet\" is not a value of secret-source "
                                  "(it takes stored, keyring, command or oauth)\n");
    }
    // Neither the listing nor the deletion may have reached the server.
    EXPECT_FALSE(peer.accepted());
}

}  // namespace
}  // namespace postvane
