#include "core/watch/check_scheduler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <vector>

namespace postvane {
namespace {

using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;
using AccountId = CheckScheduler::AccountId;

// The clock of these tests: minutes since an arbitrary start.
const WatchTime kStart = WatchTime{} + hours(1000);
WatchTime at(minutes offset) {
    return kStart + offset;
}

constexpr AccountId kBob = 7;
constexpr AccountId kAmy = 3;

// Runs one check of whatever is due at `when`, ending as `end`; returns the
// account checked (none when nothing was due).
std::optional<AccountId> runDue(CheckScheduler& scheduler, WatchTime when,
                                CheckEnd end = CheckEnd::Worked) {
    const std::optional<AccountId> account = scheduler.due(when);
    if (!account) return std::nullopt;
    scheduler.checkStarted(*account);
    scheduler.checkEnded(*account, end, when);
    return account;
}

TEST(CheckScheduler, ChecksAreOneIntervalApartAndNotBefore) {
    CheckScheduler scheduler;
    scheduler.watch(kBob, minutes(15), at(minutes(0)));
    EXPECT_EQ(scheduler.nextWake(), at(minutes(0)));
    EXPECT_EQ(runDue(scheduler, at(minutes(0))), kBob);
    EXPECT_EQ(scheduler.nextWake(), at(minutes(15)));
    EXPECT_EQ(scheduler.due(at(minutes(15)) - seconds(1)), std::nullopt);
    EXPECT_EQ(scheduler.untilNextWake(at(minutes(14))), std::chrono::milliseconds(60'000));
    EXPECT_EQ(scheduler.untilNextWake(at(minutes(20))), std::chrono::milliseconds(0));
    EXPECT_EQ(runDue(scheduler, at(minutes(15))), kBob);
    EXPECT_EQ(scheduler.nextWake(), at(minutes(30)));
}

TEST(CheckScheduler, IntervalIsClampedToAtLeastOneMinuteAndAtMostADay) {
    CheckScheduler scheduler;
    scheduler.watch(kBob, minutes(0), at(minutes(0)));
    scheduler.watch(kAmy, minutes(-5), at(minutes(0)));
    EXPECT_EQ(scheduler.state(kBob)->interval, kMinCheckInterval);
    EXPECT_EQ(scheduler.state(kAmy)->interval, kMinCheckInterval);
    scheduler.watch(kAmy, hours(100), at(minutes(0)));
    EXPECT_EQ(scheduler.state(kAmy)->interval, kMaxCheckInterval);
}

TEST(CheckScheduler, LoginDelayLongerThanTheIntervalSpacesTheChecks) {
    CheckScheduler scheduler;
    scheduler.watch(kBob, minutes(1), at(minutes(0)));
    scheduler.setLoginDelay(kBob, seconds(300));  // Gmail's CAPA
    runDue(scheduler, at(minutes(0)));
    EXPECT_EQ(scheduler.due(at(minutes(4))), std::nullopt);
    EXPECT_EQ(scheduler.nextWake(), at(minutes(5)));

    // A shorter delay leaves the interval in charge.
    scheduler.watch(kAmy, minutes(15), at(minutes(0)));
    scheduler.setLoginDelay(kAmy, seconds(60));
    EXPECT_EQ(runDue(scheduler, at(minutes(1))), kAmy);
    EXPECT_EQ(scheduler.state(kAmy)->nextCheck, at(minutes(16)));
}

TEST(CheckScheduler, FailuresDoubleThePauseUpToAnHourAndASuccessResetsIt) {
    CheckScheduler scheduler;
    scheduler.watch(kBob, minutes(10), at(minutes(0)));
    WatchTime now = at(minutes(0));
    const std::vector<minutes> pauses = {minutes(20), minutes(40), minutes(60), minutes(60)};
    for (const minutes pause : pauses) {
        ASSERT_EQ(runDue(scheduler, now, CheckEnd::Failed), kBob);
        EXPECT_EQ(scheduler.nextWake(), now + pause);
        EXPECT_EQ(scheduler.due(now + pause - seconds(1)), std::nullopt);
        now += pause;
    }
    EXPECT_EQ(scheduler.state(kBob)->failuresInARow, 4);
    // A cancelled check neither counts as a failure nor clears them.
    ASSERT_EQ(runDue(scheduler, now, CheckEnd::Stopped), kBob);
    EXPECT_EQ(scheduler.state(kBob)->failuresInARow, 4);
    EXPECT_EQ(scheduler.nextWake(), now + minutes(60));
    now += minutes(60);
    ASSERT_EQ(runDue(scheduler, now, CheckEnd::Worked), kBob);
    EXPECT_EQ(scheduler.state(kBob)->failuresInARow, 0);
    EXPECT_EQ(scheduler.nextWake(), now + minutes(10));
}

struct PauseCase {
    seconds spacing;
    int failures;
    seconds pause;
};

TEST(CheckScheduler, PauseNeverFallsBelowTheSpacingNorGrowsPastItsCeiling) {
    const PauseCase cases[] = {
        {minutes(15), 0, minutes(15)}, {minutes(15), 1, minutes(30)},
        {minutes(15), 2, minutes(60)}, {minutes(15), 3, minutes(60)},
        {minutes(1), 5, minutes(32)},  {minutes(1), 1000, minutes(60)},
        {minutes(90), 1, minutes(90)}, {minutes(90), 7, minutes(90)},
        {minutes(7), -3, minutes(7)},
    };
    for (const PauseCase& given : cases) {
        EXPECT_EQ(CheckScheduler::pauseAfter(given.spacing, given.failures), given.pause)
            << given.spacing.count() << " s after " << given.failures;
    }
}

TEST(CheckScheduler, NothingIsDueWhileTheUserIsConnected) {
    CheckScheduler scheduler;
    scheduler.watch(kBob, minutes(15), at(minutes(0)));
    scheduler.watch(kAmy, minutes(15), at(minutes(5)));
    scheduler.userConnectionOpened(kBob);
    EXPECT_EQ(scheduler.due(at(minutes(10))), std::nullopt);
    EXPECT_EQ(scheduler.nextWake(), std::nullopt);  // no timer while it is open
    scheduler.userConnectionClosed(at(minutes(12)));
    // Amy's turn waited for the close; Bob's restarts from it, since the user
    // has just listed his mailbox.
    EXPECT_EQ(scheduler.due(at(minutes(12))), kAmy);
    EXPECT_EQ(scheduler.state(kBob)->nextCheck, at(minutes(27)));
    EXPECT_EQ(runDue(scheduler, at(minutes(12))), kAmy);
    EXPECT_EQ(scheduler.due(at(minutes(26))), std::nullopt);
    EXPECT_EQ(scheduler.due(at(minutes(27))), kBob);
}

TEST(CheckScheduler, UserConnectionToAnUnwatchedAccountOnlyHoldsTheChecksBack) {
    CheckScheduler scheduler;
    scheduler.watch(kBob, minutes(15), at(minutes(0)));
    scheduler.userConnectionOpened(std::nullopt);
    EXPECT_TRUE(scheduler.userConnectionOpen());
    EXPECT_EQ(scheduler.due(at(minutes(1))), std::nullopt);
    scheduler.userConnectionClosed(at(minutes(2)));
    EXPECT_EQ(scheduler.due(at(minutes(2))), kBob);
    EXPECT_EQ(scheduler.state(kBob)->lastLogin, std::nullopt);
}

TEST(CheckScheduler, SeveralAccountsAreCheckedOneAtATimeLongestDueFirst) {
    CheckScheduler scheduler;
    scheduler.watch(kBob, minutes(15), at(minutes(2)));
    scheduler.watch(kAmy, minutes(15), at(minutes(1)));
    constexpr AccountId kCyd = 11;
    scheduler.watch(kCyd, minutes(15), at(minutes(2)));
    const WatchTime now = at(minutes(3));
    ASSERT_EQ(scheduler.due(now), kAmy);
    scheduler.checkStarted(kAmy);
    EXPECT_TRUE(scheduler.checkRunning());
    EXPECT_EQ(scheduler.due(now), std::nullopt);  // never two connections
    EXPECT_EQ(scheduler.nextWake(), std::nullopt);
    scheduler.checkEnded(kAmy, CheckEnd::Worked, now);
    EXPECT_EQ(runDue(scheduler, now), kBob);  // a tie goes in watching order
    EXPECT_EQ(runDue(scheduler, now), kCyd);
    EXPECT_EQ(runDue(scheduler, now), std::nullopt);
    EXPECT_EQ(scheduler.accounts(), (std::vector<AccountId>{kBob, kAmy, kCyd}));
}

TEST(CheckScheduler, CheckSoonKeepsTheLoginDelaySinceTheLastCheck) {
    CheckScheduler scheduler;
    scheduler.watch(kBob, minutes(30), at(minutes(0)));
    scheduler.setLoginDelay(kBob, minutes(5));
    runDue(scheduler, at(minutes(0)), CheckEnd::Failed);
    scheduler.checkSoon(kBob, at(minutes(2)));
    EXPECT_EQ(scheduler.nextWake(), at(minutes(5)));
    scheduler.checkSoon(kBob, at(minutes(8)));  // never later than it was
    EXPECT_EQ(scheduler.nextWake(), at(minutes(5)));
    EXPECT_EQ(scheduler.state(kBob)->failuresInARow, 1);
}

TEST(CheckScheduler, WatchingAgainKeepsTheCountsAndUnwatchingForgetsTheAccount) {
    CheckScheduler scheduler;
    scheduler.watch(kBob, minutes(15), at(minutes(0)));
    scheduler.setLoginDelay(kBob, seconds(600));
    runDue(scheduler, at(minutes(0)), CheckEnd::Failed);
    scheduler.watch(kBob, minutes(20), at(minutes(1)));
    EXPECT_EQ(scheduler.state(kBob)->failuresInARow, 1);
    EXPECT_EQ(scheduler.state(kBob)->loginDelay, seconds(600));
    EXPECT_EQ(scheduler.state(kBob)->nextCheck, at(minutes(1)));
    EXPECT_EQ(scheduler.accounts().size(), 1U);

    scheduler.checkStarted(kBob);
    scheduler.unwatch(kBob);
    EXPECT_FALSE(scheduler.watching(kBob));
    scheduler.checkEnded(kBob, CheckEnd::Worked, at(minutes(2)));  // the running one ends quietly
    EXPECT_FALSE(scheduler.checkRunning());
    EXPECT_EQ(scheduler.state(kBob), std::nullopt);
    EXPECT_EQ(scheduler.nextWake(), std::nullopt);
}

}  // namespace
}  // namespace postvane
