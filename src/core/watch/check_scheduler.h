#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace postvane {

// When the background checks of the watched accounts are due. Every decision
// is a value worked out from the moment the caller passes in (`now`, on the
// steady clock): the scheduler reads no clock and starts no timer of its
// own, so the desktop drives it from a timer and the command line from its
// sleep, and the tests from a clock they move by hand.
//
// The rules it keeps:
//   - an account's checks are its interval apart, never closer than the
//     server's LOGIN-DELAY (capabilities.h) nor than kMinCheckInterval;
//   - one check at a time: nothing is due while a check runs or while the
//     user's own connection is open; the other accounts wait for it to
//     close, and the account the user's connection was on starts its
//     interval again from its close (the user has just looked, and the
//     server counts that login against its LOGIN-DELAY);
//   - after a failure the pause doubles with each failure in a row, up to
//     kMaxRetryPause (never below the interval), and the first success
//     brings the interval back;
//   - of several accounts due, the one due longest is checked first; ties go
//     in the order the accounts were watched.
using WatchClock = std::chrono::steady_clock;
using WatchTime = WatchClock::time_point;

inline constexpr std::chrono::minutes kDefaultCheckInterval{15};
inline constexpr std::chrono::minutes kMinCheckInterval{1};
// The longest pause the back-off grows to (an interval set longer stays).
inline constexpr std::chrono::hours kMaxRetryPause{1};
// The longest interval a user can set: a day.
inline constexpr std::chrono::minutes kMaxCheckInterval{24 * 60};

// How a check ended, as far as its pacing goes.
enum class CheckEnd {
    Worked,  // it listed the mailbox
    Failed,  // it could not connect, sign in or list: back off
    // It was cancelled (the program is ending, or the user wanted the
    // server): neither a success nor a failure, so the failures in a row
    // stay as they were.
    Stopped,
};

class CheckScheduler {
public:
    using AccountId = std::int32_t;

    // Watches `account` with checks `interval` apart (clamped to
    // kMinCheckInterval..kMaxCheckInterval), its first check due at `first`.
    // An account already watched keeps its place, its failures and the
    // server's delay; only its interval and its next check change.
    void watch(AccountId account, std::chrono::minutes interval, WatchTime first);
    // Stops watching `account`; nothing when it is not watched. A check of it
    // that runs may still end (checkEnded then ignores it).
    void unwatch(AccountId account);
    bool watching(AccountId account) const;
    // The accounts watched, in the order they were first watched.
    std::vector<AccountId> accounts() const;

    // The server's LOGIN-DELAY for `account` (its CAPA), in seconds: the
    // account's checks are at least this far apart from now on. 0 or none
    // means the server set none.
    void setLoginDelay(AccountId account, std::chrono::seconds delay);

    // The user opened a connection of their own to `account` (none when the
    // account is not one of the watched ones) / closed it at `now`.
    void userConnectionOpened(std::optional<AccountId> account);
    void userConnectionClosed(WatchTime now);
    bool userConnectionOpen() const { return userConnection_; }

    // The account to check now: none while a check runs or the user's
    // connection is open, or when no account's check is due at `now`.
    std::optional<AccountId> due(WatchTime now) const;
    // The earliest moment a check can become due, for the caller's timer;
    // none when nothing is watched or a check or the user's connection is
    // open (the end of those calls due() again through checkEnded or
    // userConnectionClosed). It may lie in the past: then a check is due.
    std::optional<WatchTime> nextWake() const;
    // How long to sleep from `now` until nextWake() (zero when it has come);
    // none as for nextWake().
    std::optional<std::chrono::milliseconds> untilNextWake(WatchTime now) const;

    // A check of `account` begins (the caller asked due() first): nothing
    // else is due until checkEnded.
    void checkStarted(AccountId account);
    // The check of `account` ended at `now` as `end`: its next check is one
    // interval (or back-off pause) from `now`.
    void checkEnded(AccountId account, CheckEnd end, WatchTime now);
    bool checkRunning() const { return running_.has_value(); }

    // The user asked for a check of `account` now ("check now"): it is due
    // at once, unless the server's LOGIN-DELAY since the last check has not
    // passed, then as soon as it has. Its failures stay counted.
    void checkSoon(AccountId account, WatchTime now);

    // What the scheduler knows of `account`; none when it is not watched.
    struct AccountState {
        AccountId account = 0;
        std::chrono::minutes interval = kDefaultCheckInterval;
        std::chrono::seconds loginDelay{0};
        int failuresInARow = 0;
        WatchTime nextCheck;
        std::optional<WatchTime> lastLogin;
    };
    std::optional<AccountState> state(AccountId account) const;

    // The pause before the next check after `failuresInARow` failures (0: the
    // plain spacing) of an account whose checks are `spacing` apart.
    static std::chrono::seconds pauseAfter(std::chrono::seconds spacing, int failuresInARow);

private:
    // The shortest time between two checks of `entry`: its interval, or the
    // server's delay when that is longer.
    static std::chrono::seconds spacingOf(const AccountState& entry);
    AccountState* find(AccountId account);
    const AccountState* find(AccountId account) const;

    std::vector<AccountState> entries_;
    std::optional<AccountId> running_;
    bool userConnection_ = false;
    std::optional<AccountId> userAccount_;
};

}  // namespace postvane
