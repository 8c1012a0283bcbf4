// The command line as a process against servers, disks and headers that try
// to make it report a failure as success: a refused QUIT, a mailbox larger
// than the list, a full standard output, control bytes in headers (raw or
// encoded), a read-only program directory, a drip-feeding server and a
// silent resolver.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_fixture.h"
#include "cli/cli_process.h"
#include "core/mail/pop3_client.h"
#include "core/settings/item_list.h"
#include "support/fake_dns_server.h"
#include "support/pop3_transcript.h"
#include "support/scripted_peer.h"

namespace postvane {
namespace {

using namespace std::chrono_literals;
using test::accountFor;
using test::C;
using test::CliLaunch;
using test::CliProcess;
using test::CliResult;
using test::CliSettings;
using test::joined;
using test::PeerStep;
using test::runCli;
using test::S;
using test::ScriptedPeer;
using test::Stall;

constexpr std::string_view kDeletionsNotMade = "the deletions may not have been made";

using test::contains;

std::vector<PeerStep> concatenated(const std::vector<std::vector<PeerStep>>& parts) {
    return test::then(parts);
}

std::vector<PeerStep> loginThenStat(long count) {
    return test::loginAndStat(count, count * 100,
                              {.password = "s3cret!", .passReply = "+OK logged in\r\n"});
}

// LIST n and TOP n 0 answered with a header block from `from`.
std::vector<PeerStep> listed(long n, std::string_view from = "alice@example.org",
                             std::string_view subject = "Note") {
    return test::listed(
        n, 100, "From: " + std::string(from) + "\r\nSubject: " + std::string(subject) + "\r\n");
}

FilterSet bannedSpam() {
    FilterSet filters = newFilterSet();
    filters.bannedDomains.addSorted(std::make_unique<std::string>("spam.biz"));
    filters.bannedEnabled = true;
    return filters;
}

// Message 1 is junk and its DELE accepted.
std::vector<PeerStep> oneJunkDeleted() {
    return concatenated(
        {loginThenStat(1), listed(1, "bob@spam.biz", "junk"), {C("DELE 1\r\n"), S("+OK\r\n")}});
}

TEST(CommandLineHostile, RefusedQuitIsAFailureThatCommitsNothing) {
    ScriptedPeer peer(
        concatenated({oneJunkDeleted(), {C("QUIT\r\n"), S("-ERR cannot commit\r\n")}}));
    CliSettings settings({accountFor(peer.address(), "bob", "s3cret!")});
    settings.writeFilters(bannedSpam());
    CliResult result = runCli(joined(settings.configArguments(), {"--delete-marked", "--verbose"}));
    EXPECT_EQ(result.exitStatus, 5) << result.err;
    EXPECT_TRUE(contains(result.err, kDeletionsNotMade)) << result.err;
    EXPECT_FALSE(contains(result.out, "deleted.")) << result.out;
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
}

// The transcript has no DELE: any would break it. QUIT still ends the
// session, and nothing is logged.
TEST(CommandLineHostile, DryRunSendsNoDeleAndSaysNothingWasDeleted) {
    ScriptedPeer peer(concatenated({loginThenStat(2),
                                    listed(1, "bob@spam.biz", "junk"),
                                    listed(2),
                                    {C("QUIT\r\n"), S("+OK bye\r\n")}}));
    CliSettings settings({accountFor(peer.address(), "bob", "s3cret!")});
    settings.writeFilters(bannedSpam());
    CliResult result = runCli(joined(settings.configArguments(), {"--delete-marked", "--dry-run"}));
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out,
              "--dry-run: these marked messages would be deleted; nothing is deleted.\n"
              "1  bob@spam.biz  junk\n"
              "1 message(s) would be deleted (--dry-run: none was).\n");
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure() << peer.received();
    EXPECT_FALSE(std::filesystem::exists(settings.directory() + "/deletions.log"));
}

// The deletion log is a second record: when it cannot be written the run
// says so on standard error, and still deletes, ends with QUIT and exits 0.
TEST(CommandLineHostile, AnUnwritableDeletionLogIsToldButStopsNothing) {
    ScriptedPeer peer(concatenated({oneJunkDeleted(), {C("QUIT\r\n"), S("+OK bye\r\n")}}));
    CliSettings settings({accountFor(peer.address(), "bob", "s3cret!")});
    settings.writeFilters(bannedSpam());
    const std::string log = settings.directory() + "/deletions.log";
    std::filesystem::create_directory(log);
    CliResult result = runCli(joined(settings.configArguments(), {"--delete-marked"}));
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, "1  bob@spam.biz  junk\n1 message(s) deleted.\n");
    EXPECT_EQ(result.err, "postvane: The deletion log " + log +
                              " could not be written (Is a directory), so the messages deleted "
                              "now are not recorded there.\n");
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure() << peer.received();
}

// A mailbox of 20000 on a peer that answers only the first 16380: anything
// the client asked for beyond them breaks the transcript.
std::vector<PeerStep> twentyThousandListedToTheLimit(std::vector<PeerStep> ending) {
    std::vector<PeerStep> script = loginThenStat(20000);
    script.reserve(script.size() + (std::size_t{4} * kMaxListItems) + ending.size());
    for (long n = 1; n <= kMaxListItems; ++n) {
        for (PeerStep& step : listed(n, n == 1 ? "bob@spam.biz" : "alice@example.org")) {
            script.push_back(std::move(step));
        }
    }
    script.insert(script.end(), ending.begin(), ending.end());
    return script;
}

std::string lastLine(const std::string& text) {
    std::size_t end = text.size() - (text.ends_with('\n') ? 1 : 0);
    std::size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
    return text.substr(start == std::string::npos ? 0 : start + 1, end - start - 1);
}

TEST(CommandLineHostile, ListingStopsAtTheListLimitAndSaysSo) {
    const std::string note =
        "postvane: listed 16380 of 20000 messages (the list holds at most 16380)\n";
    const std::string unjudged =
        "3620 more message(s) after message 16380 were not listed and not judged.";
    {
        ScriptedPeer peer(twentyThousandListedToTheLimit({C("QUIT\r\n"), S("+OK bye\r\n")}));
        CliSettings settings({accountFor(peer.address(), "bob", "s3cret!")}, 0, 0, 30000);
        CliResult result = runCli(joined(settings.configArguments(), {"--list"}));
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.err, note);
        EXPECT_EQ(lastLine(result.out), unjudged);
        EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1 + kMaxListItems + 1);
        EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();  // no TOP 16381
    }
    {
        ScriptedPeer peer(twentyThousandListedToTheLimit(
            {C("DELE 1\r\n"), S("+OK\r\n"), C("QUIT\r\n"), S("+OK bye\r\n")}));
        CliSettings settings({accountFor(peer.address(), "bob", "s3cret!")}, 0, 0, 30000);
        settings.writeFilters(bannedSpam());
        CliResult result = runCli(joined(settings.configArguments(), {"--delete-marked"}));
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.err, note);
        EXPECT_EQ(result.out, "1  bob@spam.biz  Note\n1 message(s) deleted.\n" + unjudged + "\n");
        EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
    }
}

TEST(CommandLineHostile, FullStandardOutputIsAFailure) {
    const std::string message = "postvane: cannot write standard output: No space left on device\n";
    CliResult help = runCli(CliLaunch{{"--help"}, {}, "/dev/full", {}, {}});
    EXPECT_EQ(help.exitStatus, 5);
    EXPECT_EQ(help.err, message);

    ScriptedPeer lister(
        concatenated({loginThenStat(1), listed(1), {C("QUIT\r\n"), S("+OK bye\r\n")}}));
    CliSettings listSettings({accountFor(lister.address(), "bob", "s3cret!")});
    CliResult list = runCli(
        CliLaunch{joined(listSettings.configArguments(), {"--list"}), {}, "/dev/full", {}, {}});
    EXPECT_EQ(list.exitStatus, 5);
    EXPECT_EQ(list.err, message);
    EXPECT_TRUE(lister.playedToTheEnd()) << lister.failure();

    // The report cannot be written, so the session ends without QUIT: the
    // peer's transcript ends at the DELE and sees nothing more.
    ScriptedPeer deleter(oneJunkDeleted());
    CliSettings deleteSettings({accountFor(deleter.address(), "bob", "s3cret!")});
    deleteSettings.writeFilters(bannedSpam());
    CliResult deletion = runCli(CliLaunch{
        joined(deleteSettings.configArguments(), {"--delete-marked"}), {}, "/dev/full", {}, {}});
    EXPECT_EQ(deletion.exitStatus, 5);
    EXPECT_EQ(deletion.err, message);
    EXPECT_TRUE(deleter.playedToTheEnd()) << deleter.failure() << deleter.received();
    EXPECT_FALSE(contains(deleter.received(), "QUIT")) << deleter.received();
}

TEST(CommandLineHostile, ControlBytesInHeadersAreEscapedOrReplaced) {
    using namespace std::string_literals;
    const std::string sender = "eve\x1b]0;owned\x07@example.org"s;
    const std::string subject = "bell\x07 nul\0 del\x7f back\x08 tab\tend"s;
    auto script = [&] {
        return concatenated(
            {loginThenStat(1), listed(1, sender, subject), {C("QUIT\r\n"), S("+OK bye\r\n")}});
    };
    ScriptedPeer tsvPeer(script());
    CliSettings tsvSettings({accountFor(tsvPeer.address(), "bob", "s3cret!")});
    CliResult tsv = runCli(joined(tsvSettings.configArguments(), {"--list", "--tsv"}));
    EXPECT_EQ(tsv.exitStatus, 0) << tsv.err;
    EXPECT_TRUE(contains(tsv.out,
                         "\teve\\x1b]0;owned\\x07@example.org\t"
                         "bell\\x07 nul\\x00 del\\x7f back\\x08 tab\\tend\n"))
        << tsv.out;
    EXPECT_TRUE(tsvPeer.playedToTheEnd()) << tsvPeer.failure();

    ScriptedPeer tablePeer(script());
    CliSettings tableSettings({accountFor(tablePeer.address(), "bob", "s3cret!")});
    CliResult table = runCli(joined(tableSettings.configArguments(), {"--list"}));
    EXPECT_EQ(table.exitStatus, 0) << table.err;
    EXPECT_TRUE(contains(table.out, "eve?]0;owned?@example.org")) << table.out;
    EXPECT_TRUE(contains(table.out, "bell? nul? del? back? tab?end")) << table.out;
    EXPECT_TRUE(tablePeer.playedToTheEnd()) << tablePeer.failure();
}

TEST(CommandLineHostile, DeletedLinesShowEncodedWordsDecodedAndTheirControlsReplaced) {
    ScriptedPeer peer(concatenated(
        {loginThenStat(1),
         listed(1, "=?UTF-8?Q?J=C3=BCrgen?= <j@spam.biz>", "=?UTF-8?Q?Gewinn_=1B[2J?="),
         {C("DELE 1\r\n"), S("+OK\r\n"), C("QUIT\r\n"), S("+OK bye\r\n")}}));
    CliSettings settings({accountFor(peer.address(), "bob", "s3cret!")});
    // The rule finds its text in the subject as the server sent it.
    FilterSet filters = newFilterSet();
    auto rule = newRule();
    rule->kind = RuleKind::SubjectIncludes;
    rule->subjectText = "Gewinn_";
    filters.rules.append(std::move(rule));
    filters.rulesEnabled = true;
    settings.writeFilters(filters);
    CliResult result = runCli(joined(settings.configArguments(), {"--delete-marked"}));
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, "1  J\xC3\xBCrgen <j@spam.biz>  Gewinn ?[2J\n1 message(s) deleted.\n");
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
}

// Every path under `root`, with its kind, sorted.
std::vector<std::string> fileTree(const std::filesystem::path& root) {
    std::vector<std::string> tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        tree.push_back(entry.path().lexically_relative(root).string() +
                       (entry.is_directory() ? "/" : ""));
    }
    std::sort(tree.begin(), tree.end());
    return tree;
}

TEST(CommandLineHostile, CreatesNoDirectoryWithoutConfigDir) {
    namespace fs = std::filesystem;
    test::TempDir root;
    // The program's directory holds no settings files, so the settings
    // directory is $XDG_CONFIG_HOME/postvane, which does not exist; whether
    // the program may write its own directory makes no difference.
    const fs::path bin = root.path() / "bin";
    const fs::path config = root.path() / "config" / "deeper";
    fs::create_directories(bin);
    fs::create_directories(root.path() / "config");
    fs::copy_file(test::cliProgramPath(), bin / "postvane-cli");
    fs::permissions(root.path(), fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
    fs::permissions(root.path() / "config", fs::perms::all);
    const fs::perms readOnly = fs::perms::owner_read | fs::perms::owner_exec |
                               fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec;
    for (const fs::perms binPermissions : {readOnly, fs::perms::owner_all | readOnly}) {
        fs::permissions(bin, binPermissions);
        CliLaunch launch{{"--list"},
                         {"XDG_CONFIG_HOME=" + config.string(), "HOME=" + root.path().string()},
                         {},
                         (bin / "postvane-cli").string(),
                         {}};
        // Root may write anywhere: for the read-only case the program runs as
        // nobody; the writable one runs as whoever runs the tests, root too
        // (the packaged program started by root).
        if (::geteuid() == 0 && binPermissions == readOnly) {
            launch.wrapper = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534",
                              "--clear-groups"};
        }
        const std::vector<std::string> before = fileTree(root.path());

        CliResult result = runCli(launch);
        EXPECT_EQ(result.exitStatus, 2) << result.err;
        EXPECT_TRUE(contains(result.err, (config / "postvane").string())) << result.err;
        EXPECT_EQ(fileTree(root.path()), before);
    }
    fs::permissions(bin, fs::perms::owner_all);
}

TEST(CommandLineHostile, DripFeedingServerEndsWithinFourTimesTheTimeout) {
    // A header block that arrives one byte per packet: the silences are short,
    // the whole reply takes far longer than 4 seconds.
    std::string block = "+OK\r\nSubject: " + std::string(150, 'x') + "\r\n\r\n.\r\n";
    ScriptedPeer peer(concatenated(
        {loginThenStat(1),
         {C("LIST 1\r\n"), S("+OK 1 100\r\n"), C("TOP 1 0\r\n"), test::Trickle(block, 60ms)}}));
    CliSettings settings({accountFor(peer.address(), "bob", "s3cret!")});
    CliResult result = runCli(joined(settings.configArguments(), {"--list", "--timeout", "1"}));
    EXPECT_EQ(result.exitStatus, 5) << result.err;
    EXPECT_TRUE(contains(result.err, "timed out")) << result.err;
    EXPECT_TRUE(contains(result.err, "within 4 seconds")) << result.err;
    EXPECT_GE(result.elapsed, 4s);
    EXPECT_LT(result.elapsed, 5s);
}

// The resolver's own schedule gives up after about 6 seconds; the time-out
// holds on either side of it. Both runs go at once, shortest first, so the
// test costs the longer one's time alone.
TEST(CommandLineHostile, SilentResolverTimesOutAfterTheGivenSeconds) {
    constexpr int kSeconds[] = {3, 7};
    std::vector<std::unique_ptr<test::FakeDnsServer>> resolvers;
    std::vector<std::unique_ptr<CliSettings>> settings;
    std::vector<std::unique_ptr<CliProcess>> runs;
    for (int seconds : kSeconds) {
        resolvers.push_back(std::make_unique<test::FakeDnsServer>(
            std::map<std::string, std::string>{}, /*silent=*/true));
        settings.push_back(std::make_unique<CliSettings>(
            std::vector<Account>{accountFor("mail.example.test", "bob", "s3cret!")}));
        runs.push_back(
            std::make_unique<CliProcess>(joined(settings.back()->configArguments(),
                                                {"--list", "--timeout", std::to_string(seconds)}),
                                         std::vector<std::string>{"POSTVANE_RESOLVER_SERVERS=" +
                                                                  resolvers.back()->serverText()}));
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const int seconds = kSeconds[i];
        CliResult result = runs[i]->finish();
        EXPECT_EQ(result.exitStatus, 3) << result.err;
        EXPECT_TRUE(contains(result.err, "(timed out)")) << seconds << ": " << result.err;
        EXPECT_GE(result.elapsed, std::chrono::seconds(seconds) - 500ms) << seconds;
        EXPECT_LT(result.elapsed, std::chrono::seconds(seconds) + 1s) << seconds;
        EXPECT_GT(resolvers[i]->queries(), 0);
    }
}

// A challenge longer than the sign-in's buffer: the rest of it may still
// come, so no QUIT goes out to wait for an answer, and with --timeout 0 (no
// wait limit at all) the run still ends at once.
TEST(CommandLineHostile, AnOverlongChallengeEndsTheRunAtOnceWithoutQuit) {
    ScriptedPeer peer(concatenated({test::greeting(),
                                    test::capa("+OK\r\nUSER\r\nSASL PLAIN\r\n.\r\n"),
                                    {C("AUTH PLAIN\r\n"), S("+ " + std::string(8192, 'A'))}}));
    CliSettings settings({accountFor(peer.address(), "bob", "s3cret!")});
    test::writeFileBytes(settings.directory() + "/postvane.ini",
                         "[account bob@" + peer.address() + "]\nsign-in=sasl-plain\n");
    CliResult result = runCli(joined(settings.configArguments(), {"--list", "--timeout", "0"}));
    EXPECT_EQ(result.exitStatus, 4) << result.err;
    EXPECT_TRUE(contains(result.err, "(reply too long)")) << result.err;
    EXPECT_LT(result.elapsed, 3s);
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure() << peer.received();  // no QUIT
}

// Six messages, all but the fourth junk; the server accepts DELE 1 and 2
// and answers DELE 3 only after the wait. The run ends at that DELE with
// the connection dropped: no DELE 5, no QUIT (the transcript breaks on any),
// so the server deletes nothing, and neither standard output nor the log
// names a message as deleted.
TEST(CommandLineHostile, ADeleAnsweredLateEndsTheDeletionAndNothingIsReportedDeleted) {
    std::vector<std::vector<PeerStep>> parts = {loginThenStat(6)};
    for (long n = 1; n <= 6; ++n) {
        parts.push_back(listed(n, n == 4 ? "alice@example.org" : "bob@spam.biz", "junk"));
    }
    parts.push_back({C("DELE 1\r\n"), S("+OK\r\n"), C("DELE 2\r\n"), S("+OK\r\n"), C("DELE 3\r\n"),
                     test::Late("+OK\r\n", 1500ms)});
    ScriptedPeer peer(concatenated(parts));
    CliSettings settings({accountFor(peer.address(), "bob", "s3cret!")});
    settings.writeFilters(bannedSpam());
    CliResult result =
        runCli(joined(settings.configArguments(), {"--delete-marked", "--timeout", "1"}));
    EXPECT_EQ(result.exitStatus, 5) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "postvane: the server sent nothing for 1 seconds while deleting the marked messages; "
              "the connection was dropped without QUIT, so no message was deleted (timed out)\n");
    EXPECT_LT(result.elapsed, 3s);
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure() << peer.received();
    EXPECT_FALSE(std::filesystem::exists(settings.directory() + "/deletions.log"));
}

// One junk message whose header block is longer than the listing's buffer,
// among ordinary ones: its row shows what fitted with the note, it is judged
// by that, and the others are listed and deleted as always.
TEST(CommandLineHostile, AnOverlongHeaderIsListedWithANoteAndDeletedWithTheOthers) {
    const std::string huge = "+OK\r\nFrom: bob@spam.biz\r\nSubject: huge\r\nX-Filler: " +
                             std::string(3 * kTopBufferSize, 'f') + "\r\n\r\n.\r\n";
    auto script = [&](std::vector<PeerStep> ending) {
        return concatenated({loginThenStat(3),
                             listed(1, "bob@spam.biz", "junk"),
                             {C("LIST 2\r\n"), S("+OK 2 100\r\n"), C("TOP 2 0\r\n"), S(huge)},
                             listed(3),
                             std::move(ending)});
    };
    const std::string note =
        "postvane: message 2: header too long; listed and judged by its first 19999 bytes\n";
    {
        ScriptedPeer peer(script({C("QUIT\r\n"), S("+OK bye\r\n")}));
        CliSettings settings({accountFor(peer.address(), "bob", "s3cret!")});
        settings.writeFilters(bannedSpam());
        CliResult result = runCli(joined(settings.configArguments(), {"--list", "--explain"}));
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.err, note);
        EXPECT_TRUE(contains(result.out,
                             "\nYes     bob@spam.biz       100 b  (no date)  huge     "
                             "banned domain spam.biz; header too long\n"))
            << result.out;
        EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure() << peer.received();
    }
    {
        ScriptedPeer peer(script({C("DELE 1\r\n"), S("+OK\r\n"), C("DELE 2\r\n"), S("+OK\r\n"),
                                  C("QUIT\r\n"), S("+OK bye\r\n")}));
        CliSettings settings({accountFor(peer.address(), "bob", "s3cret!")});
        settings.writeFilters(bannedSpam());
        CliResult result = runCli(joined(settings.configArguments(), {"--delete-marked"}));
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.err, note);
        EXPECT_EQ(result.out,
                  "1  bob@spam.biz  junk\n2  bob@spam.biz  huge\n2 message(s) deleted.\n");
        EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure() << peer.received();
        EXPECT_TRUE(contains(test::readFileBytes(settings.directory() + "/deletions.log"),
                             "\thuge\t100\tbanned domain spam.biz; header too long\n"));
    }
}

TEST(CommandLineHostile, CtrlCDuringLoginClaimsNoQuit) {
    ScriptedPeer peer(concatenated({test::greeting(), test::capa(), {C("USER bob\r\n"), Stall()}}));
    CliSettings settings({accountFor(peer.address(), "bob", "s3cret!")});
    CliProcess process(joined(settings.configArguments(), {"--list", "--verbose"}));
    ASSERT_TRUE(peer.waitUntilWaiting()) << peer.failure() << peer.received();
    process.sendSignal(SIGINT);
    CliResult result = process.finish();
    EXPECT_EQ(result.exitStatus, 130) << result.err;
    const std::string sending = test::entryText(Text::Sending) + " ";
    EXPECT_TRUE(contains(result.err, sending + "USER bob\n")) << result.err;
    EXPECT_FALSE(contains(result.err, sending + "QUIT")) << result.err;
    EXPECT_TRUE(contains(result.err, "interrupted; the connection was dropped without QUIT"))
        << result.err;
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure() << peer.received();
}

}  // namespace
}  // namespace postvane
