// The sweep of a background check on a real Dovecot: exactly the messages
// the filters mark leave the Maildir, a friendly sender's survives a rule
// that matches it, and the deletion log holds exactly the swept ones.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/watch/background_check.h"
#include "core/watch/quiet_host.h"
#include "core/watch/watch_settings.h"
#include "support/dovecot_server.h"
#include "support/net_test_state.h"
#include "support/temp_dir.h"

namespace postvane {
namespace {

using test::DovecotServer;

std::string message(const std::string& from, const std::string& subject) {
    std::string text = "From: ";
    text.append(from).append("\r\nSubject: ").append(subject).append("\r\n\r\nBody\r\n");
    return text;
}

// The log's lines, each without its leading time field.
std::vector<std::string> loggedLines(const std::string& path) {
    std::vector<std::string> lines;
    const std::string log = test::readFileBytes(path);
    for (std::size_t at = 0; at < log.size();) {
        const std::size_t end = log.find('\n', at);
        const std::string line = log.substr(at, end - at);
        lines.push_back(line.substr(line.find('\t') + 1));
        at = end == std::string::npos ? log.size() : end + 1;
    }
    return lines;
}

class SweepDovecotTest : public test::NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        if (!DovecotServer::available()) GTEST_SKIP() << "dovecot is not installed";
        server_ =
            std::make_unique<DovecotServer>(std::vector<DovecotServer::User>{{"sweeper", "sw"}});
        ASSERT_TRUE(server_->running()) << server_->startError();
        test::keepLookUpsOnLoopback(checker_.context());
        writeSettings();
        checker_.chooseSettingsPaths(dir_.path().string());
    }

    void TearDown() override {
        if (HasFailure() && server_) ADD_FAILURE() << "server log:\n" << server_->log();
        server_.reset();
        NetTest::TearDown();
    }

    // One account on the server with the sweep on; spam.example banned,
    // friends.example friendly, and a rule that marks subjects with "WIN".
    void writeSettings() {
        MailSession setup;
        setup.chooseSettingsPaths(dir_.path().string());
        auto account = std::make_unique<Account>();
        account->userName = "sweeper";
        account->password = "sw";
        account->host = server_->address();
        account->id = 1;
        writeWatchSettings(setup.extensions(), *account, WatchSettings{true, 15, true});
        setup.settings().accounts.append(std::move(account));
        FilterSet& filters = setup.filters();
        filters.bannedDomains.addSorted(std::make_unique<std::string>("spam.example"));
        filters.friendlyDomains.addSorted(std::make_unique<std::string>("friends.example"));
        auto rule = newRule();
        rule->kind = RuleKind::SubjectIncludes;
        rule->subjectText = "WIN";
        filters.rules.append(std::move(rule));
        filters.bannedEnabled = filters.friendlyEnabled = filters.rulesEnabled = true;
        ASSERT_TRUE(setup.saveAccounts().succeeded());
        ASSERT_TRUE(setup.saveFilters().succeeded());
        ASSERT_TRUE(setup.saveExtensions().succeeded());
    }

    CheckReport check() { return runBackgroundCheck(checker_, 1, host_); }

    test::TempDir dir_;
    std::unique_ptr<DovecotServer> server_;
    QuietHost host_;
    MailSession checker_;
};

TEST_F(SweepDovecotTest, OnlyTheMarkedMessagesAreDeletedAndLoggedAndAFriendSurvives) {
    const std::vector<std::string> names = {
        server_->addMessage("sweeper", message("ads@spam.example", "Buy")),
        server_->addMessage("sweeper", message("amy@friends.example", "WIN the quiz")),
        server_->addMessage("sweeper", message("cyd@elsewhere.example", "WIN now")),
        server_->addMessage("sweeper", message("dan@elsewhere.example", "Hello")),
    };
    const CheckReport first = check();
    ASSERT_EQ(first.end, CheckEnd::Worked) << first.failureNote.value_or("");
    EXPECT_EQ(first.swept, 2);
    EXPECT_EQ(first.newMarked, 2);
    ASSERT_EQ(first.newKept.size(), 2U);
    EXPECT_EQ(first.newKept[0].sender, "amy@friends.example");
    EXPECT_EQ(first.newKept[1].sender, "dan@elsewhere.example");
    EXPECT_EQ(server_->messageNames("sweeper"), (std::vector<std::string>{names[1], names[3]}));
    const std::string account = "1 sweeper@" + server_->address();
    EXPECT_EQ(loggedLines(dir_.file("deletions.log")),
              (std::vector<std::string>{
                  account + "\tads@spam.example\tBuy\t" +
                      std::to_string(message("ads@spam.example", "Buy").size()) +
                      "\tbanned domain spam.example",
                  account + "\tcyd@elsewhere.example\tWIN now\t" +
                      std::to_string(message("cyd@elsewhere.example", "WIN now").size()) +
                      "\trule Subject includes \"WIN\""}));

    // The next check has nothing to sweep and nothing new; a new message is
    // told of, and kept.
    const std::string later =
        server_->addMessage("sweeper", message("eve@elsewhere.example", "Hi"));
    const CheckReport second = check();
    ASSERT_EQ(second.end, CheckEnd::Worked) << second.failureNote.value_or("");
    EXPECT_EQ(second.swept, 0);
    ASSERT_EQ(second.newKept.size(), 1U);
    EXPECT_EQ(second.newKept[0].subject, "Hi");
    EXPECT_EQ(server_->messageNames("sweeper"),
              (std::vector<std::string>{names[1], names[3], later}));
    EXPECT_EQ(loggedLines(dir_.file("deletions.log")).size(), 2U);
}

}  // namespace
}  // namespace postvane
