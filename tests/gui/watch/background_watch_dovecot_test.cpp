// Background checks as the window runs them, on a real Dovecot, telling a
// notification service of the test's own on a private session bus.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QSignalSpy>
#include <QTest>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/watch/watch_settings.h"
#include "gui/support/recording_notification_server.h"
#include "gui/watch/background_watch.h"
#include "support/dovecot_server.h"
#include "support/temp_dir.h"

namespace postvane {
namespace {

using Mode = RecordingNotificationServer::Mode;
using test::DovecotServer;

constexpr int kWaitMs = 20000;

std::string message(const std::string& from, const std::string& subject) {
    std::string text = "From: ";
    text.append(from).append("\r\nSubject: ").append(subject).append("\r\n\r\nBody\r\n");
    return text;
}

class BackgroundWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus";
        if (!DovecotServer::available()) GTEST_SKIP() << "dovecot is not installed";
        server_ = std::make_unique<DovecotServer>(
            std::vector<DovecotServer::User>{{"ann", "pw"}, {"bob", "pw"}});
        ASSERT_TRUE(server_->running()) << server_->startError();
        writeSettings();
        user_.chooseSettingsPaths(dir_.path().string());
        ASSERT_EQ(user_.loadAccounts(), 1);
        user_.loadExtensions();
    }

    void TearDown() override {
        if (HasFailure() && server_) ADD_FAILURE() << "server log:\n" << server_->log();
    }

    // Two accounts on the server, Home (ann) checked in the background and
    // Work (bob) too when the test wants it, and a banned domain for the junk.
    void writeSettings(bool bothWatched = false) {
        MailSession setup;
        setup.chooseSettingsPaths(dir_.path().string());
        const char* const users[] = {"ann", "bob"};
        const char* const names[] = {"Home", "Work"};
        for (int index = 0; index < 2; ++index) {
            auto account = std::make_unique<Account>();
            account->description = names[index];
            account->userName = users[index];
            account->password = "pw";
            account->host = server_->address();
            account->id = static_cast<std::int16_t>(index + 1);
            writeWatchSettings(setup.extensions(), *account,
                               WatchSettings{index == 0 || bothWatched, 15, false});
            setup.settings().accounts.append(std::move(account));
        }
        setup.filters().bannedDomains.addSorted(std::make_unique<std::string>("spam.example"));
        setup.filters().bannedEnabled = true;
        ASSERT_TRUE(setup.saveAccounts().succeeded());
        ASSERT_TRUE(setup.saveFilters().succeeded());
        ASSERT_TRUE(setup.saveExtensions().succeeded());
    }

    // Checks now and waits for the check's end.
    void checkNow(BackgroundWatch& watch) {
        QSignalSpy checked(&watch, &BackgroundWatch::checked);
        watch.checkNow();
        ASSERT_TRUE(checked.wait(kWaitMs));
    }

    test::TempDir dir_;
    std::unique_ptr<DovecotServer> server_;
    MailSession user_;
};

TEST_F(BackgroundWatchTest, NewMailIsToldOnceInOneNotificationThatTheNextReplaces) {
    RecordingNotificationServer notifications;
    ASSERT_TRUE(notifications.registered());
    BackgroundWatch watch(user_, dir_.path().string(), QDBusConnection::sessionBus());
    watch.reload();
    ASSERT_TRUE(watch.active());
    server_->addMessage("ann", message("amy@friends.example", "Lunch?"));
    server_->addMessage("ann", message("ads@spam.example", "Buy now"));
    server_->addMessage("ann", message("=?UTF-8?B?SsO8cmdlbg==?= <j@example.org>", "Tickets"));
    QSignalSpy shown(&watch.notifier(), &DesktopNotifier::shown);

    checkNow(watch);
    ASSERT_TRUE(shown.wait(kWaitMs));
    ASSERT_EQ(notifications.notifications().size(), 1);
    const RecordedNotification& first = notifications.notifications().front();
    // The junk is counted, not named; the sender is decoded; a lone account
    // is not named.
    EXPECT_EQ(first.summary, QStringLiteral("2 new messages"));
    EXPECT_EQ(first.body, QString::fromUtf8("amy@friends.example: Lunch?\n"
                                            "J\xc3\xbcrgen &lt;j@example.org&gt;: Tickets\n"
                                            "Junk marked for deletion: 1"));
    EXPECT_EQ(watch.tray().toolTip(), QStringLiteral("Postvane: 2 new"));

    // Nothing new: the check ends without a call to the service.
    checkNow(watch);
    EXPECT_EQ(notifications.calls(), (QStringList{"GetCapabilities", "Notify"}));

    server_->addMessage("ann", message("bob@example.org", "Later"));
    checkNow(watch);
    ASSERT_TRUE(shown.wait(kWaitMs));
    ASSERT_EQ(notifications.notifications().size(), 2);
    EXPECT_EQ(notifications.notifications().at(1).replacesId, shown.at(0).at(0).toUInt());
    EXPECT_EQ(notifications.notifications().at(1).summary, QStringLiteral("1 new message"));
    EXPECT_EQ(watch.tray().toolTip(), QStringLiteral("Postvane: 3 new"));

    // The user's own listing of the account sees them: the count goes.
    watch.userConnectionOpening(1);
    EXPECT_EQ(watch.tray().toolTip(), QStringLiteral("Postvane: no new messages"));
    watch.userConnectionClosed();
}

// With several accounts watched, checked one after the other, the
// notification and the tray name the account.
TEST_F(BackgroundWatchTest, SeveralWatchedAccountsAreNamed) {
    writeSettings(true);
    user_.loadAccounts();
    user_.loadExtensions();
    RecordingNotificationServer notifications;
    ASSERT_TRUE(notifications.registered());
    BackgroundWatch watch(user_, dir_.path().string(), QDBusConnection::sessionBus());
    watch.reload();
    ASSERT_EQ(watch.scheduler().accounts().size(), 2U);
    server_->addMessage("bob", message("cy@example.org", "Report"));
    QSignalSpy shown(&watch.notifier(), &DesktopNotifier::shown);
    QSignalSpy checked(&watch, &BackgroundWatch::checked);
    watch.checkNow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return checked.size() == 2 && shown.size() == 1; }, kWaitMs));
    ASSERT_EQ(notifications.notifications().size(), 1);
    EXPECT_EQ(notifications.notifications().front().summary,
              QStringLiteral("1 new message for Work"));
    EXPECT_EQ(watch.tray().toolTip(), QStringLiteral("Postvane: 1 new\nHome: 0 new\nWork: 1 new"));
}

TEST_F(BackgroundWatchTest, ASilentServiceDoesNotHoldTheCheckBack) {
    RecordingNotificationServer notifications(Mode::Silent);
    ASSERT_TRUE(notifications.registered());
    BackgroundWatch watch(user_, dir_.path().string(), QDBusConnection::sessionBus());
    watch.reload();
    server_->addMessage("ann", message("amy@friends.example", "Lunch?"));
    QSignalSpy failed(&watch.notifier(), &DesktopNotifier::failed);
    checkNow(watch);
    // The check has ended while the service still owes its answer.
    EXPECT_TRUE(failed.isEmpty());
    EXPECT_EQ(watch.tray().toolTip(), QStringLiteral("Postvane: 1 new"));
    // And the next check is not held back either.
    server_->addMessage("ann", message("bob@example.org", "Later"));
    checkNow(watch);
    EXPECT_EQ(watch.tray().toolTip(), QStringLiteral("Postvane: 2 new"));
}

}  // namespace
}  // namespace postvane
