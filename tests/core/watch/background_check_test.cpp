// One background check against a scripted server: it lists, judges and
// ends with QUIT, never a DELE unless the sweep is on, and the file of seen
// ids keeps what it knew whenever the server's answer cannot be trusted.

#include "core/watch/background_check.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/session/seen_ids_file.h"
#include "core/watch/quiet_host.h"
#include "core/watch/watch_settings.h"
#include "support/net_test_state.h"
#include "support/pop3_transcript.h"
#include "support/scripted_peer.h"
#include "support/temp_dir.h"

namespace postvane {
namespace {

using test::C;
using test::S;
using test::ScriptedPeer;
using test::Transcript;

constexpr std::int16_t kAccountId = 3;
const std::string kUidlCapa = "+OK\r\nTOP\r\nUIDL\r\nUSER\r\nLOGIN-DELAY 900\r\n.\r\n";
const std::string kSpam = "From: ads@spam.example\r\nSubject: Buy\r\n";
const std::string kFriend = "From: amy@friends.example\r\nSubject: =?UTF-8?Q?Caf=C3=A9?=\r\n";
const std::string kOther = "From: cyd@elsewhere.example\r\nSubject: Hello\r\n";

// The sign-in of bob on a server that lists UIDL, then STAT with `count`.
Transcript signedIn(int count) {
    test::Login how;
    how.capaReply = kUidlCapa;
    return test::loginAndStat(count, 3000, how);
}

Transcript uidl(const std::string& lines) {
    return {C("UIDL\r\n"), S("+OK\r\n" + lines + ".\r\n")};
}

// The three messages: spam (marked by the banned domain), a friend's, another.
Transcript threeListed() {
    return test::then({test::listed(1, 1000, kSpam), test::listed(2, 1000, kFriend),
                       test::listed(3, 1000, kOther)});
}

// Settings files in a temp dir with one account (id kAccountId) on the
// peer; spam.example banned. The check's session reads them from there.
class BackgroundCheckTest : public test::NetTest {
protected:
    BackgroundCheckTest() {
        test::keepLookUpsOnLoopback(checker_.context());
        // A script that ends early fails the test instead of stalling it.
        checker_.context().setWaitTimeoutSeconds(10);
    }

    void TearDown() override {
        checkerSockets_.expectAllClosedOnce();
        NetTest::TearDown();
    }

    void writeSettings(const ScriptedPeer& peer, const WatchSettings& watch = {}) {
        MailSession setup;
        setup.chooseSettingsPaths(dir_.path().string());
        auto account = std::make_unique<Account>();
        account->description = "Bob at home";
        account->userName = "bob";
        account->password = "secret";
        account->host = peer.address();
        account->id = kAccountId;
        writeWatchSettings(setup.extensions(), *account, watch);
        setup.settings().accounts.append(std::move(account));
        setup.filters().bannedDomains.addSorted(std::make_unique<std::string>("spam.example"));
        setup.filters().bannedEnabled = true;
        ASSERT_TRUE(setup.saveAccounts().succeeded());
        ASSERT_TRUE(setup.saveFilters().succeeded());
        ASSERT_TRUE(setup.saveExtensions().succeeded());
        checker_.chooseSettingsPaths(dir_.path().string());
    }

    std::string seenPath() const { return seenIdsPath(dir_.file("postvane.cfg"), kAccountId); }
    void seeBefore(const SeenIds& ids) { ASSERT_TRUE(saveSeenIds(seenPath(), ids).succeeded()); }

    CheckReport check() { return runBackgroundCheck(checker_, kAccountId, host_); }

    test::TempDir dir_;
    QuietHost host_;
    MailSession checker_;
    test::SocketCount checkerSockets_{checker_.context()};
};

TEST_F(BackgroundCheckTest, ListsJudgesAndQuitsWithoutDeletingAndTellsTheNewKeptOnes) {
    ScriptedPeer peer(test::then({signedIn(3), uidl("1 u-spam\r\n2 u-friend\r\n3 u-other\r\n"),
                                  threeListed(), test::quit()}));
    writeSettings(peer);
    seeBefore({"u-other"});
    const CheckReport report = check();
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure() << peer.received();
    EXPECT_EQ(report.end, CheckEnd::Worked);
    EXPECT_EQ(report.accountName, "Bob at home");
    EXPECT_EQ(report.failureNote, std::nullopt);
    ASSERT_EQ(report.newKept.size(), 1U);
    EXPECT_EQ(report.newKept[0].summary.number, 2);
    EXPECT_EQ(report.newKept[0].sender, "amy@friends.example");
    EXPECT_EQ(report.newKept[0].subject, "Café");  // decoded
    EXPECT_EQ(report.newMarked, 1);
    EXPECT_EQ(report.swept, 0);
    EXPECT_EQ(report.loginDelay, std::chrono::seconds(900));
    EXPECT_FALSE(checker_.connected());
    // What it told of is seen: the next check has nothing new.
    EXPECT_EQ(readSeenIds(seenPath()).ids, (SeenIds{"u-spam", "u-friend", "u-other"}));
}

TEST_F(BackgroundCheckTest, TheSweepDeletesOnlyTheMarkedAndLogsThem) {
    ScriptedPeer peer(test::then(
        {signedIn(3), uidl("1 a\r\n2 b\r\n3 c\r\n"), threeListed(), test::dele(1), test::quit()}));
    writeSettings(peer, WatchSettings{true, 15, true});
    const CheckReport report = check();
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure() << peer.received();
    EXPECT_EQ(report.end, CheckEnd::Worked);
    EXPECT_EQ(report.swept, 1);
    EXPECT_EQ(report.newMarked, 1);
    EXPECT_EQ(report.newKept.size(), 2U);
    const std::string log = test::readFileBytes(dir_.file("deletions.log"));
    EXPECT_NE(log.find("ads@spam.example"), std::string::npos) << log;
    EXPECT_EQ(log.find("amy@friends.example"), std::string::npos) << log;
    EXPECT_EQ(log.find("cyd@elsewhere.example"), std::string::npos) << log;
}

// Every way the server can let a check down: a failure note, CheckEnd::Failed
// (or nothing new where only the ids are bad), and the file of seen ids byte
// for byte as it was.
TEST_F(BackgroundCheckTest, AFailingOrUntrustworthyServerLeavesTheSeenFileAsItWas) {
    struct Case {
        const char* what;
        Transcript script;
        CheckEnd end;
        bool noted;
    };
    test::Login refused;
    refused.capaReply = kUidlCapa;
    refused.passReply = "-ERR [AUTH] wrong password\r\n";
    const std::vector<Case> cases = {
        {"login refused", test::then(test::login(refused), test::quit()), CheckEnd::Failed, true},
        {"cut during the listing",
         test::then(
             {signedIn(3), uidl("1 a\r\n2 b\r\n3 c\r\n"), {C("LIST 1\r\n"), test::Hangup()}}),
         CheckEnd::Failed, true},
        {"repeated id",
         test::then({signedIn(3), uidl("1 a\r\n2 a\r\n3 c\r\n"), threeListed(), test::quit()}),
         CheckEnd::Worked, false},
        {"ids that all changed",
         test::then({signedIn(3), uidl("1 x\r\n2 y\r\n3 z\r\n"), threeListed(), test::quit()}),
         CheckEnd::Worked, false},
    };
    for (const Case& given : cases) {
        ScriptedPeer peer(given.script);
        writeSettings(peer);
        seeBefore({"a", "b"});
        const std::string before = test::readFileBytes(seenPath());
        const CheckReport report = check();
        EXPECT_EQ(report.end, given.end) << given.what;
        EXPECT_EQ(report.failureNote.has_value(), given.noted) << given.what;
        EXPECT_TRUE(report.newKept.empty()) << given.what;
        EXPECT_EQ(report.newMarked, 0) << given.what;
        EXPECT_EQ(test::readFileBytes(seenPath()), before) << given.what;
        EXPECT_FALSE(checker_.connected()) << given.what;
        EXPECT_TRUE(peer.playedToTheEnd()) << given.what << ": " << peer.failure();
    }
}

TEST_F(BackgroundCheckTest, TheFailureNoteIsOneLineThatSaysWhy) {
    test::Login refused;
    refused.passReply = "-ERR [IN-USE] mailbox locked by another session\r\n";
    ScriptedPeer peer(test::then(test::login(refused), test::quit()));
    writeSettings(peer);
    const CheckReport report = check();
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
    ASSERT_TRUE(report.failureNote);
    EXPECT_NE(report.failureNote->find("mailbox locked by another session"), std::string::npos)
        << *report.failureNote;
    EXPECT_EQ(report.failureNote->find('\n'), std::string::npos) << *report.failureNote;
    EXPECT_EQ(report.loginDelay, std::nullopt);
}

TEST_F(BackgroundCheckTest, AnAccountNoLongerThereStopsItsChecks) {
    ScriptedPeer peer(Transcript{});
    writeSettings(peer);
    const CheckReport report = runBackgroundCheck(checker_, kAccountId + 1, host_);
    EXPECT_TRUE(report.accountGone);
    EXPECT_EQ(report.end, CheckEnd::Stopped);
    EXPECT_FALSE(peer.accepted());
}

}  // namespace
}  // namespace postvane
