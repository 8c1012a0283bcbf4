// The command-line program run as a real process against a real Dovecot on
// loopback: what it prints, and what it does to the Maildir.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_fixture.h"
#include "cli/cli_process.h"
#include "cli/stalling_relay.h"
#include "core/filters/filter_set.h"
#include "core/mail/net_failure.h"
#include "core/mail/pop3_client.h"
#include "core/session/operation_frame.h"
#include "core/session/operations.h"
#include "core/text/text_table.h"
#include "support/dovecot_server.h"
#include "support/oauth_introspection_server.h"
#include "support/temp_dir.h"
#include "support/tls_test_certificates.h"

namespace postvane {
namespace {

using test::accountFor;
using test::CliProcess;
using test::CliResult;
using test::CliSettings;
using test::DovecotServer;
using test::joined;
using test::runCli;

// `head` and a body that brings the whole message to exactly `size` bytes.
std::string messageOfSize(const std::string& head, std::size_t size) {
    std::string message = head + "\r\n";
    std::string line = "padding line of the body\r\n";
    while (message.size() + line.size() <= size - 2) message += line;
    message += std::string(size - 2 - message.size(), 'x') + "\r\n";
    return message;
}

// Four messages: a plain one with a tab and a backslash in its subject, one
// from a banned domain without subject or date, one with an empty subject,
// and one the subject rule marks.
const std::string kFirst =
    "From: Alice <alice@example.test>\r\nTo: user@example.test\r\n"
    "Subject: tab\there and back\\slash\r\nDate: Fri, 5 Mar 1999 09:05:07 +0000\r\n"
    "\r\nHello\r\n.dot line\r\nbye\r\n";
const std::string kSecond = messageOfSize("From: bob@spam.biz\r\nTo: user@example.test\r\n", 1535);
const std::string kThird = messageOfSize(
    "From: carol@example.test\r\nSubject:\r\nDate: Sat, 1 Jan 2000 00:00:00 +0000\r\n", 1024);
const std::string kFourth =
    messageOfSize("From: dave@example.test\r\nSubject: WIN a prize\r\n", 1023);

FilterSet junkFilters() {
    FilterSet filters = newFilterSet();
    filters.bannedDomains.addSorted(std::make_unique<std::string>("spam.biz"));
    auto rule = newRule();
    rule->kind = RuleKind::SubjectIncludes;
    rule->subjectText = "WIN";
    filters.rules.append(std::move(rule));
    filters.bannedEnabled = filters.rulesEnabled = true;
    return filters;
}

class CommandLineDovecotTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ =
            std::make_unique<DovecotServer>(std::vector<DovecotServer::User>{{"lister", "l1st"},
                                                                             {"deleter", "d3l"},
                                                                             {"stopper", "st0p"},
                                                                             {"guarded", "g"},
                                                                             {"reader", "r3ad"},
                                                                             {"rehearsed", "r3h"},
                                                                             {"verbose", "v3rb"},
                                                                             {"staller", "st4ll"},
                                                                             {"bighead", "b1g"},
                                                                             {"bighead2", "b1g"},
                                                                             {"watcher", "w4tch"}});
    }
    static void TearDownTestSuite() { server_.reset(); }

    void SetUp() override { ASSERT_TRUE(server_->running()) << server_->startError(); }
    void TearDown() override {
        if (HasFailure()) ADD_FAILURE() << "server log:\n" << server_->log();
    }

    // Fills the user's Maildir with the four messages; returns their names.
    std::vector<std::string> fill(const std::string& user) {
        std::vector<std::string> names;
        for (const std::string* text : {&kFirst, &kSecond, &kThird, &kFourth}) {
            names.push_back(server_->addMessage(user, *text));
        }
        return names;
    }

    static std::unique_ptr<DovecotServer> server_;
};

std::unique_ptr<DovecotServer> CommandLineDovecotTest::server_;

TEST_F(CommandLineDovecotTest, TsvListingGivesEveryFieldOfEveryMessage) {
    fill("lister");
    CliSettings settings({accountFor(server_->address(), "lister", "l1st")});
    settings.writeFilters(junkFilters());
    CliResult result = runCli(joined(settings.configArguments(), {"--list", "--tsv"}));
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::string expected =
        std::to_string(1) + "\t0\t" + std::to_string(kFirst.size()) + "\t" +
        std::to_string(kFirst.size()) +
        " b\t5 Mar 1999 - 9:5:7\tAlice <alice@example.test>\ttab\\there and back\\\\slash\n"
        "2\t1\t1535\t1.4 Kb\t\tbob@spam.biz\t\\N\n"
        "3\t0\t1024\t1.0 Kb\t1 Jan 2000 - 0:0:0\tcarol@example.test\t\n"
        "4\t1\t1023\t1023 b\t\tdave@example.test\tWIN a prize\n";
    EXPECT_EQ(result.out, expected);

    // The readable table shows the same cells under the window's columns.
    CliResult table = runCli(joined(settings.configArguments(), {"--list"}));
    EXPECT_EQ(table.exitStatus, 0) << table.err;
    ASSERT_EQ(std::count(table.out.begin(), table.out.end(), '\n'), 5) << table.out;
    EXPECT_EQ(table.out.rfind("Delete", 0), 0u) << table.out;
    EXPECT_NE(table.out.find(std::string(textEntry(Text::Marked)) + "  "), std::string::npos);
    EXPECT_NE(table.out.find("tab?here and back\\slash"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find(textEntry(Text::NoDate)), std::string::npos) << table.out;
}

TEST_F(CommandLineDovecotTest, HeadersAndPreviewPrintTheServersBytes) {
    server_->addMessage("guarded", kFirst);
    CliSettings settings({accountFor(server_->address(), "guarded", "g")}, 0,
                         /*displayLines=*/2);
    CliResult headers = runCli(joined(settings.configArguments(), {"--headers", "1"}));
    EXPECT_EQ(headers.exitStatus, 0) << headers.err;
    EXPECT_EQ(headers.out, kFirst.substr(0, kFirst.find("\r\n\r\n") + 4) + ".\r\n");
    CliResult preview = runCli(joined(settings.configArguments(), {"--preview", "1"}));
    EXPECT_EQ(preview.exitStatus, 0) << preview.err;
    // Two body lines, dot-stuffing and the terminating line as the server sent them.
    EXPECT_EQ(preview.out, "Hello\r\n..dot line\r\n.\r\n");
    CliResult missing = runCli(joined(settings.configArguments(), {"--headers", "2"}));
    EXPECT_EQ(missing.exitStatus, 5);
    EXPECT_EQ(missing.out, "");
    EXPECT_NE(missing.err.find("no message 2"), std::string::npos) << missing.err;
    EXPECT_EQ(server_->messageNames("guarded").size(), 1u);
}

// A message as mail programs send it: encoded words in the sender and the
// subject, a plain and an HTML alternative, Latin-1 in quoted-printable.
const std::string kEncoded =
    "From: =?UTF-8?B?w4RubmU=?= <anne@example.test>\r\nTo: user@example.test\r\n"
    "Subject: =?iso-8859-1?Q?Caf=E9_cr=E8me?=\r\nMIME-Version: 1.0\r\n"
    "Content-Type: multipart/alternative; boundary=\"=_part\"\r\n\r\n"
    "--=_part\r\nContent-Type: text/plain; charset=iso-8859-1\r\n"
    "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
    "Un caf=E9 cr=E8me, s'il vous pla=EEt.\r\n.\r\n"
    "--=_part\r\nContent-Type: text/html\r\n\r\n<p>Un caf&eacute;</p>\r\n--=_part--\r\n";

TEST_F(CommandLineDovecotTest, DecodeReadsARealServersEncodedMessage) {
    server_->addMessage("reader", kEncoded);
    // Seven body lines: the HTML part and the closing boundary stay on the server.
    CliSettings settings({accountFor(server_->address(), "reader", "r3ad")}, 0,
                         /*displayLines=*/7);
    CliResult tsv = runCli(joined(settings.configArguments(), {"--list", "--tsv", "--decode"}));
    EXPECT_EQ(tsv.exitStatus, 0) << tsv.err;
    EXPECT_NE(tsv.out.find("\tÄnne <anne@example.test>\tCafé crème\n"), std::string::npos)
        << tsv.out;
    CliResult preview = runCli(joined(settings.configArguments(), {"--preview", "1", "--decode"}));
    EXPECT_EQ(preview.exitStatus, 0) << preview.err;
    EXPECT_EQ(preview.out, "Un café crème, s'il vous plaît.\n.\n");
    CliResult raw = runCli(joined(settings.configArguments(), {"--preview", "1"}));
    EXPECT_EQ(raw.exitStatus, 0) << raw.err;
    // Without --decode: the seven lines as sent, dot-stuffing and all.
    EXPECT_EQ(raw.out,
              "--=_part\r\nContent-Type: text/plain; charset=iso-8859-1\r\n"
              "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
              "Un caf=E9 cr=E8me, s'il vous pla=EEt.\r\n..\r\n--=_part\r\n.\r\n");
}

// The --tsv lines' numbers, in order.
std::vector<std::string> numbersOf(const std::string& tsv) {
    std::vector<std::string> numbers;
    for (std::size_t start = 0; start < tsv.size();) {
        const std::size_t end = tsv.find('\n', start);
        numbers.push_back(tsv.substr(start, tsv.find('\t', start) - start));
        start = end + 1;
    }
    return numbers;
}

// The ids in an account's file of seen messages, less its first line.
std::vector<std::string> seenIdsIn(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> ids;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) ids.push_back(line);
    return ids;
}

// Removes the message `name` from the user's Maildir, as another mail
// program would.
void removeFromMaildir(const std::filesystem::path& maildir, const std::string& name) {
    for (const char* folder : {"cur", "new"}) {
        for (const auto& entry : std::filesystem::directory_iterator(maildir / folder)) {
            if (entry.path().filename().string().starts_with(name)) {
                std::filesystem::remove(entry.path());
            }
        }
    }
}

TEST_F(CommandLineDovecotTest, NewListsWhatArrivedSinceTheLastListingAndAsksWithoutSeeing) {
    server_->addMessage("watcher", kFirst);
    server_->addMessage("watcher", kThird);
    CliSettings settings({accountFor(server_->address(), "watcher", "w4tch")});
    const std::vector<std::string> listTsv =
        joined(settings.configArguments(), {"--list", "--tsv"});
    const std::vector<std::string> newTsv = joined(settings.configArguments(), {"--new", "--tsv"});
    CliResult first = runCli(listTsv);
    ASSERT_EQ(first.exitStatus, 0) << first.err;
    EXPECT_EQ(first.err, "");
    EXPECT_EQ(numbersOf(first.out), (std::vector<std::string>{"1", "2"}));

    const std::vector<std::string> arrived = {server_->addMessage("watcher", kFourth),
                                              server_->addMessage("watcher", kEncoded)};
    // Asked twice: asking does not make them seen.
    for (int ask = 0; ask < 2; ++ask) {
        CliResult asked = runCli(newTsv);
        ASSERT_EQ(asked.exitStatus, 0) << asked.err;
        EXPECT_EQ(asked.err, "");
        EXPECT_EQ(numbersOf(asked.out), (std::vector<std::string>{"3", "4"})) << asked.out;
    }
    // The table marks the two as new, in a column after the original five.
    CliResult table = runCli(joined(settings.configArguments(), {"--list"}));
    ASSERT_EQ(table.exitStatus, 0) << table.err;
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = table.out.find('\n', start)) != std::string::npos;
         start = end + 1) {
        lines.push_back(table.out.substr(start, end - start));
    }
    ASSERT_EQ(lines.size(), 5u) << table.out;
    EXPECT_TRUE(lines[0].ends_with("  New")) << lines[0];
    for (std::size_t row = 1; row < lines.size(); ++row) {
        EXPECT_EQ(lines[row].ends_with("  new"), row >= 3) << lines[row];
    }
    // Listed once, none is new any more.
    EXPECT_EQ(runCli(newTsv).out, "");
    CliResult none = runCli(joined(settings.configArguments(), {"--new"}));
    EXPECT_EQ(none.out, "No new messages.\n");
    const std::filesystem::path seenFile =
        std::filesystem::path(settings.directory()) / "postvane-seen-1.txt";
    const std::vector<std::string> seenBefore = seenIdsIn(seenFile);
    ASSERT_EQ(seenBefore.size(), 4u);

    // Deleted by another program: its id leaves the file with the next look.
    removeFromMaildir(server_->maildir("watcher"), arrived[0]);
    CliResult after = runCli(listTsv);
    ASSERT_EQ(after.exitStatus, 0) << after.err;
    EXPECT_EQ(numbersOf(after.out).size(), 3u);
    const std::vector<std::string> seenAfter = seenIdsIn(seenFile);
    EXPECT_EQ(seenAfter.size(), 3u);
    for (const std::string& id : seenAfter) {
        EXPECT_NE(std::find(seenBefore.begin(), seenBefore.end(), id), seenBefore.end()) << id;
    }
    EXPECT_EQ(runCli(newTsv).out, "");
}

TEST_F(CommandLineDovecotTest, DeleteMarkedRemovesExactlyTheMarkedMessages) {
    std::vector<std::string> names = fill("deleter");
    CliSettings settings({accountFor(server_->address(), "deleter", "d3l")});
    settings.writeFilters(junkFilters());
    CliResult result = runCli(joined(settings.configArguments(), {"--delete-marked"}));
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out,
              "2  bob@spam.biz  \n4  dave@example.test  WIN a prize\n"
              "2 message(s) deleted.\n");
    EXPECT_EQ(server_->messageNames("deleter"), (std::vector<std::string>{names[0], names[2]}));
    // Nothing marked is left: a second run deletes nothing.
    CliResult again = runCli(joined(settings.configArguments(), {"--delete-marked"}));
    EXPECT_EQ(again.exitStatus, 0) << again.err;
    EXPECT_EQ(again.out, "0 message(s) deleted.\n");
}

// The lines of `text` from `first` on, leaving out the last `dropLast`.
std::vector<std::string> linesOf(const std::string& text, std::size_t first, std::size_t dropLast) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    if (lines.size() < first + dropLast) return {};
    return {lines.begin() + static_cast<std::ptrdiff_t>(first),
            lines.end() - static_cast<std::ptrdiff_t>(dropLast)};
}

TEST_F(CommandLineDovecotTest, DryRunShowsWhatDeleteMarkedThenDeletesAndTheLogHoldsThose) {
    const std::vector<std::string> names = fill("rehearsed");
    CliSettings settings({accountFor(server_->address(), "rehearsed", "r3h")});
    settings.writeFilters(junkFilters());
    const std::string log = settings.directory() + "/deletions.log";

    CliResult rehearsal =
        runCli(joined(settings.configArguments(), {"--delete-marked", "--dry-run"}));
    EXPECT_EQ(rehearsal.exitStatus, 0) << rehearsal.err;
    EXPECT_EQ(rehearsal.err, "");
    EXPECT_EQ(server_->messageNames("rehearsed"), names);  // nothing deleted
    EXPECT_FALSE(std::filesystem::exists(log));

    CliResult deletion = runCli(joined(settings.configArguments(), {"--delete-marked"}));
    EXPECT_EQ(deletion.exitStatus, 0) << deletion.err;
    EXPECT_EQ(server_->messageNames("rehearsed"), (std::vector<std::string>{names[0], names[2]}));
    // Between its first and last lines the rehearsal printed exactly the
    // lines of the messages the deletion then deleted.
    const std::vector<std::string> deleted = linesOf(deletion.out, 0, 1);
    EXPECT_EQ(deleted,
              (std::vector<std::string>{"2  bob@spam.biz  ", "4  dave@example.test  WIN a prize"}));
    EXPECT_EQ(linesOf(rehearsal.out, 1, 1), deleted) << rehearsal.out;

    // One line per deleted message, its time first.
    std::vector<std::string> logged = linesOf(test::readFileBytes(log), 0, 0);
    for (std::string& line : logged) line = line.substr(line.find('\t') + 1);
    const std::string account = "1 rehearsed@" + server_->address();
    EXPECT_EQ(
        logged,
        (std::vector<std::string>{
            account + "\tbob@spam.biz\t\\N\t1535\tbanned domain spam.biz",
            account + "\tdave@example.test\tWIN a prize\t1023\trule Subject includes \"WIN\""}));
}

TEST_F(CommandLineDovecotTest, WrongPasswordExitsFourWithoutShowingIt) {
    CliSettings settings({accountFor(server_->address(), "lister", "Wr0ngPassw0rd")});
    CliResult result = runCli(joined(settings.configArguments(), {"--list", "--verbose"}));
    EXPECT_EQ(result.exitStatus, 4);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(textEntry(Text::LoginFailed)), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("Wr0ngPassw0rd"), std::string::npos) << result.err;
    // Each command sent is one line: the sending text, then the command.
    const std::string sending = textEntry(Text::Sending);
    EXPECT_NE(result.err.find("\n" + sending + " USER lister\n"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("\n" + sending + " PASS xxxx\n"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find(sending + "\n"), std::string::npos) << result.err;
}

// Dovecot lists PIPELINING: --verbose names the capabilities once, says that
// the listing is pipelined, and still shows each command as its reply is
// taken, in order.
TEST_F(CommandLineDovecotTest, VerboseNamesTheCapabilitiesAndThePipelinedListing) {
    fill("verbose");
    CliSettings settings({accountFor(server_->address(), "verbose", "v3rb")});
    CliResult result = runCli(joined(settings.configArguments(), {"--list", "--verbose"}));
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    const std::size_t named = result.err.find("\nserver capabilities: ");
    ASSERT_NE(named, std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("server capabilities: ", named + 2), std::string::npos);
    EXPECT_NE(result.err.find("PIPELINING", named), std::string::npos) << result.err;
    const std::size_t pipelined =
        result.err.find("\npipelining: LIST and TOP of 4 messages, up to " +
                        std::to_string(kMaxCommandsInFlight) + " in flight\n");
    ASSERT_NE(pipelined, std::string::npos) << result.err;
    const std::string sending = textEntry(Text::Sending);
    std::size_t at = pipelined;
    for (const char* command : {"LIST 1", "TOP 1 0", "LIST 2", "TOP 2 0", "TOP 4 0"}) {
        at = result.err.find("\n" + sending + " " + command + "\n", at);
        EXPECT_NE(at, std::string::npos) << command << "\n" << result.err;
    }
}

TEST_F(CommandLineDovecotTest, CtrlCBeforeQuitCommitsNoDeletion) {
    std::vector<std::string> names = fill("stopper");
    test::StallingRelay relay(server_->port(), "QUIT");
    CliSettings settings({accountFor(relay.address(), "stopper", "st0p")});
    settings.writeFilters(junkFilters());
    CliProcess process(joined(settings.configArguments(), {"--delete-marked"}));
    // The DELE commands have gone through; the QUIT is held back.
    ASSERT_TRUE(relay.waitUntilStalled(20));
    process.sendSignal(SIGINT);
    CliResult result = process.finish();
    EXPECT_EQ(result.exitStatus, 130) << result.err;
    // The report of what QUIT would commit goes out before it; the count line,
    // which says the deletions were made, does not.
    EXPECT_EQ(result.out, "2  bob@spam.biz  \n4  dave@example.test  WIN a prize\n");
    EXPECT_NE(result.err.find("interrupted"), std::string::npos) << result.err;
    // A fresh session still finds all four (and lets the server end the old one).
    CliSettings direct({accountFor(server_->address(), "stopper", "st0p")});
    CliResult listing = runCli(joined(direct.configArguments(), {"--list", "--tsv"}));
    EXPECT_EQ(listing.exitStatus, 0) << listing.err;
    EXPECT_EQ(std::count(listing.out.begin(), listing.out.end(), '\n'), 4) << listing.out;
    EXPECT_EQ(server_->messageNames("stopper"), names);
}

// The environment of a run that keeps to one command at a time, or none.
std::vector<std::string> pipeliningEnvironment(bool pipelined) {
    if (pipelined) return {};
    return {std::string(kPipeliningVariable) + "=0"};
}

// Six messages, all junk but the fourth; the relay keeps DELE 3 back, for
// ever or for longer than the wait. Either way the run ends at that DELE,
// within about one --timeout, and drops the connection without QUIT: the
// server deletes nothing, and so nothing is named deleted on standard output
// or in the log. (Before, the remaining DELE each waited again, and a late
// reply was booked to the next message: the record and the server's own
// deletions disagreed.) Pipelined, as Dovecot allows, and one at a time.
TEST_F(CommandLineDovecotTest, AStalledOrLateDeleEndsTheRunAndTheServerDeletesNothing) {
    std::vector<std::string> names;
    for (int n = 1; n <= 6; ++n) {
        const std::string from = n == 4 ? "alice@example.test" : "bob@spam.biz";
        names.push_back(server_->addMessage("staller", "From: " + from + "\r\nSubject: note " +
                                                           std::to_string(n) + "\r\n\r\nbody\r\n"));
    }
    std::sort(names.begin(), names.end());
    using std::chrono::milliseconds;
    for (const std::optional<milliseconds> passAfter :
         {std::optional<milliseconds>(), std::optional<milliseconds>(milliseconds(1500))}) {
        for (bool pipelined : {true, false}) {
            SCOPED_TRACE(std::string(passAfter ? "late" : "stalled") +
                         (pipelined ? ", pipelined" : ", one at a time"));
            CliResult result;
            {
                test::StallingRelay relay(server_->port(), "DELE 3", passAfter);
                CliSettings settings({accountFor(relay.address(), "staller", "st4ll")});
                settings.writeFilters(junkFilters());
                result = runCli(
                    joined(settings.configArguments(), {"--delete-marked", "--timeout", "1"}),
                    pipeliningEnvironment(pipelined));
                EXPECT_FALSE(std::filesystem::exists(settings.directory() + "/deletions.log"));
            }
            EXPECT_EQ(result.exitStatus, 5) << result.err;
            EXPECT_EQ(result.out, "");
            EXPECT_NE(result.err.find("the connection was dropped without QUIT, so no message was "
                                      "deleted (timed out)"),
                      std::string::npos)
                << result.err;
            EXPECT_LT(result.elapsed, std::chrono::milliseconds(2500));
            // A fresh session (which lets the server end the old one) finds all six.
            CliSettings direct({accountFor(server_->address(), "staller", "st4ll")});
            CliResult listing = runCli(joined(direct.configArguments(), {"--list", "--tsv"}));
            EXPECT_EQ(listing.exitStatus, 0) << listing.err;
            EXPECT_EQ(std::count(listing.out.begin(), listing.out.end(), '\n'), 6) << listing.out;
            EXPECT_EQ(server_->messageNames("staller"), names);
        }
    }
}

// A junk message whose header is three times the listing's buffer, among
// ordinary ones: the run says so, judges it by what fitted, and deletes it
// with the other junk, pipelined and one at a time.
TEST_F(CommandLineDovecotTest, AnOverlongHeaderIsNotedAndItsMessageDeletedWithTheOthers) {
    const std::string huge =
        "From: bob@spam.biz\r\nSubject: huge\r\nX-Filler: " + std::string(3 * kTopBufferSize, 'f') +
        "\r\n\r\nbody\r\n";
    for (bool pipelined : {true, false}) {
        SCOPED_TRACE(pipelined ? "pipelined" : "one at a time");
        const std::string user = pipelined ? "bighead" : "bighead2";
        const std::string first = server_->addMessage(user, kFirst);
        server_->addMessage(user, huge);
        server_->addMessage(user, kSecond);
        const std::string third = server_->addMessage(user, kThird);
        CliSettings settings({accountFor(server_->address(), user, "b1g")});
        settings.writeFilters(junkFilters());
        CliResult result = runCli(joined(settings.configArguments(), {"--delete-marked"}),
                                  pipeliningEnvironment(pipelined));
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.err,
                  "postvane: message 2: header too long; listed and judged by its first 19999 "
                  "bytes\n");
        EXPECT_EQ(result.out, "2  bob@spam.biz  huge\n3  bob@spam.biz  \n2 message(s) deleted.\n");
        std::vector<std::string> kept = {first, third};
        std::sort(kept.begin(), kept.end());
        EXPECT_EQ(server_->messageNames(user), kept);
    }
}

// The command line over secured connections: a Dovecot with a TLS listener
// whose certificate comes from a throw-away authority. The trust paths are
// set in this process, so every child inherits them.
class CommandLineTlsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        certificates_ = std::make_unique<test::TlsTestCertificates>();
        if (!certificates_->ok()) return;
        server_ = std::make_unique<DovecotServer>(
            std::vector<DovecotServer::User>{{"secure", "s3cure"}, {"refused", "n0pe"}},
            DovecotServer::TlsFiles{certificates_->serverCertificate(),
                                    certificates_->serverKey()});
    }
    static void TearDownTestSuite() {
        server_.reset();
        certificates_.reset();
    }

    void SetUp() override {
        ASSERT_TRUE(certificates_->ok()) << certificates_->error();
        ASSERT_TRUE(server_->running()) << server_->startError();
        trust(certificates_->authorityFile());
    }
    void TearDown() override {
        if (HasFailure()) ADD_FAILURE() << "server log:\n" << server_->log();
    }

    static void trust(const std::string& authorityFile) {
        test::trustOnly(authorityFile, certificates_->emptyDirectory());
    }

    static std::unique_ptr<test::TlsTestCertificates> certificates_;
    static std::unique_ptr<DovecotServer> server_;
};

std::unique_ptr<test::TlsTestCertificates> CommandLineTlsTest::certificates_;
std::unique_ptr<DovecotServer> CommandLineTlsTest::server_;

TEST_F(CommandLineTlsTest, VerboseShowsTheSecuredLineBeforeTheLoginOnBothForms) {
    server_->addMessage("secure", kFirst);
    for (const std::string& host :
         {"pop3s://" + server_->tlsAddress(), "pop3+starttls://" + server_->address()}) {
        SCOPED_TRACE(host);
        CliSettings settings({accountFor(host, "secure", "s3cure")});
        CliResult result =
            runCli(joined(settings.configArguments(), {"--list", "--tsv", "--verbose"}));
        EXPECT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_NE(result.out.find("Alice <alice@example.test>"), std::string::npos) << result.out;
        const std::size_t secured = result.err.find("\nSecured with TLSv1.3, TLS_");
        ASSERT_NE(secured, std::string::npos) << result.err;
        // The server lists SASL PLAIN: over TLS the sign-in is AUTH PLAIN,
        // its response shown masked.
        const std::size_t login = result.err.find("AUTH PLAIN");
        ASSERT_NE(login, std::string::npos) << result.err;
        EXPECT_LT(secured, login) << result.err;
        EXPECT_NE(result.err.find("Sending command: xxxx\n", login), std::string::npos)
            << result.err;
        if (host.starts_with("pop3+starttls")) {
            EXPECT_LT(result.err.find("STLS"), secured) << result.err;
        }
        EXPECT_EQ(result.err.find("s3cure"), std::string::npos) << result.err;
    }
}

TEST_F(CommandLineTlsTest, RefusedCertificateExitsThreeNamingTheReason) {
    DovecotServer expired(
        std::vector<DovecotServer::User>{{"refused", "n0pe"}},
        DovecotServer::TlsFiles{certificates_->expiredCertificate(), certificates_->serverKey()});
    ASSERT_TRUE(expired.running()) << expired.startError();
    const struct {
        std::string host;
        bool strangerTrusted;
        NetFailure failure;
    } cases[] = {
        {"pop3s://" + server_->tlsAddress(), true, NetFailure::CertificateUntrusted},
        {"pop3+starttls://" + server_->address(), true, NetFailure::CertificateUntrusted},
        {"pop3s://" + expired.tlsAddress(), false, NetFailure::CertificateExpired},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        trust(c.strangerTrusted ? certificates_->strangerAuthorityFile()
                                : certificates_->authorityFile());
        CliSettings settings({accountFor(c.host, "refused", "n0pe")});
        CliResult result = runCli(joined(settings.configArguments(), {"--list"}));
        EXPECT_EQ(result.exitStatus, 3) << result.err;
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "postvane: " + test::entryText(Text::ConnectFailed) + " (" +
                                  netFailureText(c.failure) + ")\n");
    }
    // Neither server saw a login attempt.
    EXPECT_EQ(server_->log().find("user=<refused>"), std::string::npos) << server_->log();
    EXPECT_EQ(expired.log().find("user=<refused>"), std::string::npos) << expired.log();
}

// OAuth 2 from the command line, the method read from postvane.ini: a good
// token lists the mailbox; a refused one is exit status 4 with the server's
// reason, and the token shows nowhere.
class CommandLineOAuthTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        certificates_ = std::make_unique<test::TlsTestCertificates>();
        if (!certificates_->ok()) return;
        introspection_ = std::make_unique<test::OAuthIntrospectionServer>(
            std::map<std::string, std::string>{{kToken, "oauth-user"}});
        server_ = std::make_unique<DovecotServer>(
            std::vector<DovecotServer::User>{{"oauth-user", "not-the-token"}},
            DovecotServer::TlsFiles{certificates_->serverCertificate(), certificates_->serverKey()},
            DovecotServer::OAuth2{introspection_->url()});
    }
    static void TearDownTestSuite() {
        server_.reset();
        introspection_.reset();
        certificates_.reset();
    }

    void SetUp() override {
        ASSERT_TRUE(certificates_->ok()) << certificates_->error();
        ASSERT_TRUE(server_->running()) << server_->startError();
        test::trustOnly(certificates_->authorityFile(), certificates_->emptyDirectory());
    }
    void TearDown() override {
        if (HasFailure()) ADD_FAILURE() << "server log:\n" << server_->log();
    }

    // Runs the command line on an OAuth 2 account that holds `token`.
    static CliResult listWith(const std::string& token) {
        const std::string host = "pop3s://" + server_->tlsAddress();
        CliSettings settings({accountFor(host, "oauth-user", token)});
        test::writeFileBytes(settings.directory() + "/postvane.ini",
                             "[account oauth-user@" + host + "]\nsign-in=oauth2\n");
        return runCli(joined(settings.configArguments(), {"--list", "--tsv", "--verbose"}));
    }

    static constexpr const char* kToken = "ya29.cli-token-0123456789";
    static std::unique_ptr<test::TlsTestCertificates> certificates_;
    static std::unique_ptr<test::OAuthIntrospectionServer> introspection_;
    static std::unique_ptr<DovecotServer> server_;
};

std::unique_ptr<test::TlsTestCertificates> CommandLineOAuthTest::certificates_;
std::unique_ptr<test::OAuthIntrospectionServer> CommandLineOAuthTest::introspection_;
std::unique_ptr<DovecotServer> CommandLineOAuthTest::server_;

TEST_F(CommandLineOAuthTest, AGoodTokenListsAndARefusedOneExitsFourWithTheServersReason) {
    server_->addMessage("oauth-user", kFirst);
    CliResult good = listWith(kToken);
    EXPECT_EQ(good.exitStatus, 0) << good.err;
    EXPECT_NE(good.out.find("Alice <alice@example.test>"), std::string::npos) << good.out;
    EXPECT_NE(good.err.find("AUTH OAUTHBEARER"), std::string::npos) << good.err;
    EXPECT_EQ(good.err.find(kToken), std::string::npos) << good.err;

    CliResult refused = listWith("ya29.revoked");
    EXPECT_EQ(refused.exitStatus, 4) << refused.err;
    EXPECT_EQ(refused.out, "");
    const std::string line = "postvane: " + test::entryText(Text::LoginFailed) +
                             " ([AUTH] Authentication failed. (the token's status: "
                             "invalid_token))\n";
    EXPECT_NE(refused.err.find(line), std::string::npos) << refused.err;
    EXPECT_EQ(refused.err.find("ya29.revoked"), std::string::npos) << refused.err;
}

}  // namespace
}  // namespace postvane
