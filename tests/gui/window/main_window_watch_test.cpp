// The window's background checks: quiet failures, the user's connection
// beside them, and closing into the tray.
#include <QSignalSpy>
#include <QTimer>
#include <filesystem>

#include "core/watch/watch_settings.h"
#include "gui/watch/background_watch.h"
#include "gui/watch/watch_tray.h"
#include "gui/window/main_window_fixture.h"

namespace postvane::window_test {
namespace {

constexpr int kWaitMs = 10000;

class MainWindowWatchTest : public MainWindowTest {
protected:
    void SetUp() override {
        previousProbe_ = setTrayProbe([this] { return trayThere_; });
    }
    void TearDown() override { setTrayProbe(previousProbe_); }

    // The accounts file's accounts on `hosts`, the one at `index` checked in
    // the background when `watched`.
    void writeWatchedAccounts(const std::vector<std::string>& hosts, bool watched = true,
                              int index = 0) {
        writeAccounts(hosts);
        MailSession setup;
        setup.chooseSettingsPaths(config.path().string());
        ASSERT_EQ(setup.loadAccounts(), 1);
        setup.loadExtensions();
        writeWatchSettings(setup.extensions(), *setup.settings().accounts.itemAt(index),
                           WatchSettings{watched, 15, false});
        ASSERT_TRUE(setup.saveExtensions().succeeded());
    }

    static void checkNow(BackgroundWatch& watch) {
        QSignalSpy checked(&watch, &BackgroundWatch::checked);
        watch.checkNow();
        ASSERT_TRUE(checked.wait(kWaitMs));
    }

    bool accountsFileThere() const {
        return std::filesystem::exists(config.file(text(Text::AccountsFileName)));
    }

    bool trayThere_ = false;

private:
    TrayProbe previousProbe_;
};

TEST_F(MainWindowWatchTest, WithoutAWatchedAccountThereIsNoWatch) {
    writeWatchedAccounts({"127.0.0.1:1"}, false);
    auto window = start();
    EXPECT_EQ(window->backgroundWatch(), nullptr);
}

TEST_F(MainWindowWatchTest, AFailingCheckOpensNoBoxAndLeavesOneStatusNote) {
    writeWatchedAccounts({"127.0.0.1:" + std::to_string(test::closedLoopbackPort())});
    auto window = start();
    BackgroundWatch* watch = window->backgroundWatch();
    ASSERT_NE(watch, nullptr);
    DialogScript script;  // fails on any box or dialog
    checkNow(*watch);
    const QString note = controlsOf(window).StatusBar1->currentMessage();
    EXPECT_TRUE(note.startsWith("Background check of Account 1 failed: ")) << note.toStdString();
    EXPECT_FALSE(note.contains('\n'));
    checkNow(*watch);  // failing again: the same one line, still no box
    EXPECT_EQ(controlsOf(window).StatusBar1->currentMessage(), note);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(watch->scheduler().state(1)->failuresInARow, 2);
}

TEST_F(MainWindowWatchTest, TheUsersConnectionHoldsTheChecksBackUntilItCloses) {
    ScriptedPeer peer(listing(messages(1), {C("QUIT\r\n"), S("+OK bye\r\n")}));
    writeWatchedAccounts({peer.address()});
    auto window = start();
    BackgroundWatch* watch = window->backgroundWatch();
    ASSERT_NE(watch, nullptr);
    connect(*window, 1);
    EXPECT_TRUE(watch->scheduler().userConnectionOpen());
    controlsOf(window).BClose->click();
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
    EXPECT_FALSE(watch->scheduler().userConnectionOpen());
}

// Open Connection while a check waits on its server: the check is
// cancelled, and the user's connection opens once the check has returned.
TEST_F(MainWindowWatchTest, OpenConnectionDuringACheckCancelsItAndConnectsAfter) {
    ScriptedPeer users(listing(messages(1), {C("QUIT\r\n"), S("+OK bye\r\n")}));
    ScriptedPeer silent({S("+OK ready\r\n"), C("CAPA\r\n"), test::Stall()});
    writeWatchedAccounts({users.address(), silent.address()}, true, 1);
    auto window = start();
    BackgroundWatch* watch = window->backgroundWatch();
    ASSERT_NE(watch, nullptr);
    DialogScript script;
    bool checkRanAtTheClick = false;
    QTimer clicker;
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        if (!silent.waiting()) return;
        clicker.stop();
        checkRanAtTheClick = watch->checkRunning();
        controlsOf(window).BConnect->click();
        EXPECT_FALSE(users.accepted());  // not while the check runs
    });
    clicker.start(5);
    QSignalSpy checked(watch, &BackgroundWatch::checked);
    watch->checkNow();
    ASSERT_TRUE(checked.wait(kWaitMs));
    EXPECT_TRUE(checkRanAtTheClick);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->session().connected(); }, kWaitMs));
    EXPECT_EQ(controlsOf(window).LVMsg->topLevelItemCount(), 1);
    // Stopped, not failed: no note, and no pause for the account.
    EXPECT_EQ(watch->scheduler().state(2)->failuresInARow, 0);
    EXPECT_FALSE(controlsOf(window).StatusBar1->currentMessage().startsWith("Background"))
        << controlsOf(window).StatusBar1->currentMessage().toStdString();
    controlsOf(window).BClose->click();
    EXPECT_TRUE(users.playedToTheEnd()) << users.failure();
    EXPECT_TRUE(script.finished());
}

// A click on the notification brings the window up on the account it told
// of, and lists it.
TEST_F(MainWindowWatchTest, TheNotificationsClickListsItsAccount) {
    ScriptedPeer second(listing(messages(2), {C("QUIT\r\n"), S("+OK bye\r\n")}));
    writeWatchedAccounts({"127.0.0.1:1", second.address()});
    auto window = start();
    BackgroundWatch* watch = window->backgroundWatch();
    ASSERT_NE(watch, nullptr);
    emit watch->openAccountRequested(2);
    EXPECT_EQ(controlsOf(window).CBAcc->currentIndex(), 1);
    ASSERT_TRUE(window->session().connected());
    EXPECT_EQ(controlsOf(window).LVMsg->topLevelItemCount(), 2);
    EXPECT_TRUE(window->isVisible());
    controlsOf(window).BClose->click();
    EXPECT_TRUE(second.playedToTheEnd()) << second.failure();
}

TEST_F(MainWindowWatchTest, ClosingGoesToTheTrayOnlyWhileATrayIsThere) {
    writeWatchedAccounts({"127.0.0.1:1"});
    auto window = start();
    window->show();
    std::filesystem::remove(config.file(text(Text::AccountsFileName)));
    // No tray: closing ends the run as it always did, with its save.
    window->close();
    EXPECT_TRUE(accountsFileThere());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindowWatchTest, InTheTrayTheChecksGoOnUntilTheTraysQuit) {
    trayThere_ = true;
    writeWatchedAccounts({"127.0.0.1:1"});
    auto window = start();
    BackgroundWatch* watch = window->backgroundWatch();
    ASSERT_NE(watch, nullptr);
    ASSERT_TRUE(watch->tray().available());
    window->show();
    std::filesystem::remove(config.file(text(Text::AccountsFileName)));
    window->close();
    EXPECT_TRUE(window->isHidden());
    EXPECT_FALSE(accountsFileThere());  // not the end of the run: nothing saved
    watch->tray().OpenWindow1->trigger();
    EXPECT_TRUE(window->isVisible());
    window->close();
    EXPECT_TRUE(window->isHidden());
    watch->tray().Quit1->trigger();
    EXPECT_TRUE(accountsFileThere());  // the end of the run, saved
}

TEST_F(MainWindowWatchTest, ATrayThatGoesBringsTheWindowBack) {
    trayThere_ = true;
    writeWatchedAccounts({"127.0.0.1:1"});
    auto window = start();
    BackgroundWatch* watch = window->backgroundWatch();
    ASSERT_NE(watch, nullptr);
    window->show();
    window->close();
    ASSERT_TRUE(window->isHidden());
    trayThere_ = false;
    watch->tray().lookAtTray();
    EXPECT_TRUE(window->isVisible());
    // And with no tray, a close ends the run.
    window->close();
    EXPECT_TRUE(accountsFileThere());
}

}  // namespace
}  // namespace postvane::window_test
