// --watch as a real process against a real Dovecot, its minute made short
// (kWatchMinuteVariable) so that several checks pass in a second: each
// message added to the Maildir is printed once, and Ctrl-C ends the watch
// with 130.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "cli/cli_fixture.h"
#include "cli/cli_process.h"
#include "cli/watch_loop.h"
#include "support/dovecot_server.h"

namespace postvane {
namespace {

using test::accountFor;
using test::CliProcess;
using test::CliResult;
using test::CliSettings;
using test::DovecotServer;
using test::joined;

// A minute of the watch lasts this long: a check every 150 ms or so.
const std::string kShortMinute = std::string(kWatchMinuteVariable) + "=150";

// The fixed text takes 43 bytes, so "First" makes a message of 48 bytes and "Second" one of 49.
// There is no Date header, which is why the date field is empty in the lines expected below.
std::string message(const std::string& subject) {
    std::string text = "From: amy@example.test\r\nSubject: ";
    text.append(subject).append("\r\n\r\nBody\r\n");
    return text;
}

// Each search resumes one character after the last match, so overlapping matches count too: "aa"
// is found twice in "aaa".
std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// One server is started for the whole suite and its mailboxes keep their messages from test to
// test. The tests therefore use separate users; a message left in "watching" by another test would
// change the exact output expected there.
class WatchDovecotTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server_ = std::make_unique<DovecotServer>(
            std::vector<DovecotServer::User>{{"watching", "w1"}, {"home", "h1"}, {"work", "w2"}});
    }
    static void TearDownTestSuite() { server_.reset(); }

    void SetUp() override { ASSERT_TRUE(server_->running()) << server_->startError(); }
    // The log is added after a failure, while the shared server still exists.
    void TearDown() override {
        if (HasFailure()) ADD_FAILURE() << "server log:\n" << server_->log();
    }

    static std::unique_ptr<DovecotServer> server_;
};

std::unique_ptr<DovecotServer> WatchDovecotTest::server_;

TEST_F(WatchDovecotTest, PrintsEachNewMessageOnceAsItArrivesAndCtrlCEndsWith130) {
    server_->addMessage("watching", message("First"));
    CliSettings settings({accountFor(server_->address(), "watching", "w1")});
    CliProcess watch(joined(settings.configArguments(), {"--watch", "1", "--tsv"}), {kShortMinute});
    // Waiting here puts "Second" in the mailbox after "First" has been printed, so a later check
    // has to find it.
    ASSERT_TRUE(watch.waitForOutput("First\n"));
    server_->addMessage("watching", message("Second"));
    ASSERT_TRUE(watch.waitForOutput("Second\n"));
    // A third arrival proves at least one more check ran after the second.
    server_->addMessage("watching", message("Third"));
    ASSERT_TRUE(watch.waitForOutput("Third\n"));
    // The signal goes out after the third line has been seen; sent earlier, it could end the watch
    // before that line is printed.
    watch.sendSignal(SIGINT);
    const CliResult result = watch.finish();
    EXPECT_EQ(result.exitStatus, 130) << result.err;
    EXPECT_EQ(result.err, "");
    std::string expected;
    int number = 0;
    for (const std::string subject : {"First", "Second", "Third"}) {
        // The size is taken from the same text that was delivered. For "First" the line is 1, 0,
        // 48, "48 b", an empty date, the sender and the subject, parted by tabs.
        const std::string size = std::to_string(message(subject).size());
        expected.append(std::to_string(++number)).append("\t0\t").append(size).append("\t");
        expected.append(size).append(" b\t\tamy@example.test\t").append(subject).append("\n");
    }
    // Comparing the whole output also catches a message printed twice, which the waits above would
    // let through.
    EXPECT_EQ(result.out, expected);
    // Nothing was deleted: the three are still there.
    EXPECT_EQ(server_->messageNames("watching").size(), 3U);
}

TEST_F(WatchDovecotTest, AllAccountsAreWatchedInTurnEachLineLedByItsIndex) {
    server_->addMessage("home", message("From home"));
    server_->addMessage("work", message("From work"));
    CliSettings settings({accountFor(server_->address(), "home", "h1", "Home"),
                          accountFor(server_->address(), "work", "w2", "Work")});
    CliProcess watch(joined(settings.configArguments(), {"--watch", "1", "--all-accounts"}),
                     {kShortMinute});
    ASSERT_TRUE(watch.waitForOutput("From home\n"));
    ASSERT_TRUE(watch.waitForOutput("From work\n"));
    watch.sendSignal(SIGINT);
    const CliResult result = watch.finish();
    EXPECT_EQ(result.exitStatus, 130) << result.err;
    std::vector<std::string> lines;
    // Cuts the output at line feeds; an unfinished last line would be left out.
    for (std::size_t at = 0, end; (end = result.out.find('\n', at)) != std::string::npos;
         at = end + 1) {
        lines.push_back(result.out.substr(at, end - at));
    }
    ASSERT_EQ(lines.size(), 2U) << result.out;
    // Sorting by the leading index makes the checks independent of which account printed first.
    std::sort(lines.begin(), lines.end());
    EXPECT_TRUE(lines[0].starts_with("0  ") && lines[0].ends_with("From home")) << lines[0];
    EXPECT_TRUE(lines[1].starts_with("1  ") && lines[1].ends_with("From work")) << lines[1];
    EXPECT_EQ(occurrences(result.out, "amy@example.test"), 2U);
}

}  // namespace
}  // namespace postvane
