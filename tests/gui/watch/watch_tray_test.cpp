/*
 * Checks the tray object without a real system tray: the fixture installs a probe that answers
 * from trayThere_, and a test flips that flag, then calls lookAtTray() or setWanted() and reads
 * what the object made of it. The other cases compare the tooltip built from the account counts
 * and trigger the menu actions while signal spies count the requests.
 */
#include "gui/watch/watch_tray.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QSignalSpy>

namespace postvane {
namespace {

// A tray that is there or not as the test says.
class WatchTrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The lambda reads the flag through this at each call, so a later change counts without
        // installing it again. TearDown puts the old probe back before the fixture the lambda
        // points to is gone.
        previous_ = setTrayProbe([this] { return trayThere_; });
    }
    void TearDown() override { setTrayProbe(previous_); }

    bool trayThere_ = false;
    WatchTray tray_;

private:
    TrayProbe previous_;
};

struct TipCase {
    std::vector<TrayCount> counts;
    const char* tip;
};

TEST_F(WatchTrayTest, ToolTipCountsAndNamesAccountsOnlyWhenSeveral) {
    const TipCase cases[] = {
        {{}, "Postvane: no new messages"},
        {{{"Home", 0}}, "Postvane: no new messages"},
        {{{"Home", 3}}, "Postvane: 3 new"},
        {{{"Home", 2}, {"Work", 0}}, "Postvane: 2 new\nHome: 2 new\nWork: 0 new"},
        {{{"Home", 2}, {"Work", 5}}, "Postvane: 7 new\nHome: 2 new\nWork: 5 new"},
    };
    for (const TipCase& entry : cases) {
        tray_.setCounts(entry.counts);
        EXPECT_EQ(tray_.toolTip(), QString::fromUtf8(entry.tip)) << entry.tip;
    }
}

TEST_F(WatchTrayTest, MenuAsksForTheWindowACheckAndTheEnd) {
    QSignalSpy open(&tray_, &WatchTray::openWindowRequested);
    QSignalSpy check(&tray_, &WatchTray::checkNowRequested);
    QSignalSpy quit(&tray_, &WatchTray::quitRequested);
    tray_.CheckNow1->trigger();
    EXPECT_EQ(check.size(), 1);
    tray_.OpenWindow1->trigger();
    EXPECT_EQ(open.size(), 1);
    tray_.Quit1->trigger();
    EXPECT_EQ(quit.size(), 1);
}

TEST_F(WatchTrayTest, FollowsTheTrayComingAndGoingOnlyWhileWanted) {
    QSignalSpy changed(&tray_, &WatchTray::availabilityChanged);
    trayThere_ = true;
    tray_.lookAtTray();  // not wanted: not looked at
    EXPECT_FALSE(tray_.available());
    EXPECT_EQ(changed.size(), 0);
    tray_.setWanted(true);
    EXPECT_TRUE(tray_.available());
    trayThere_ = false;
    tray_.lookAtTray();
    EXPECT_FALSE(tray_.available());
    tray_.lookAtTray();  // no change, no signal
    trayThere_ = true;
    tray_.lookAtTray();
    EXPECT_TRUE(tray_.available());
    tray_.setWanted(false);
    EXPECT_FALSE(tray_.available());
    ASSERT_EQ(changed.size(), 4);
    // setWanted(true), two of the three looks while wanted and setWanted(false) make the four
    // signals; the repeated look at a missing tray adds none.
    const bool expected[] = {true, false, true, false};
    for (int index = 0; index < 4; ++index) {
        EXPECT_EQ(changed.at(index).at(0).toBool(), expected[index]) << index;
    }
}

}  // namespace
}  // namespace postvane
