/*
 * Decides when each watched account is next checked, holding one entry per account with its next
 * time. It reads no clock and runs no check: the caller passes the time in, asks due or nextWake,
 * and reports back through checkStarted and checkEnded. While a check runs or the user's
 * connection is open, nothing is due. When either ends, the account's next time is worked out
 * afresh from its spacing and its failures in a row.
 */
#include "core/watch/check_scheduler.h"

#include <algorithm>

namespace postvane {
namespace {

using std::chrono::seconds;

// Past this many doublings any spacing has reached kMaxRetryPause; the
// bound also keeps the shift from overflowing.
constexpr int kMaxDoublings = 16;

}  // namespace

void CheckScheduler::watch(AccountId account, std::chrono::minutes interval, WatchTime first) {
    const std::chrono::minutes clamped =
        std::clamp(interval, std::chrono::minutes(kMinCheckInterval), kMaxCheckInterval);
    // Watching an account again changes only its interval and next time. Its last login, login
    // delay and failure count stay, and no second entry is added.
    if (AccountState* entry = find(account)) {
        entry->interval = clamped;
        entry->nextCheck = first;
        return;
    }
    AccountState entry;
    entry.account = account;
    entry.interval = clamped;
    entry.nextCheck = first;
    entries_.push_back(entry);
}

void CheckScheduler::unwatch(AccountId account) {
    std::erase_if(entries_,
                  [account](const AccountState& entry) { return entry.account == account; });
}

bool CheckScheduler::watching(AccountId account) const {
    return find(account) != nullptr;
}

std::vector<CheckScheduler::AccountId> CheckScheduler::accounts() const {
    std::vector<AccountId> ids;
    ids.reserve(entries_.size());
    for (const AccountState& entry : entries_) ids.push_back(entry.account);
    return ids;
}

void CheckScheduler::setLoginDelay(AccountId account, seconds delay) {
    // A negative delay counts as none. The next time already set does not move; the delay takes
    // effect when a time is next worked out.
    if (AccountState* entry = find(account)) entry->loginDelay = std::max(delay, seconds(0));
}

// Without an account the connection still holds back all checks, but closing it reschedules none.
void CheckScheduler::userConnectionOpened(std::optional<AccountId> account) {
    userConnection_ = true;
    userAccount_ = account;
}

void CheckScheduler::userConnectionClosed(WatchTime now) {
    // A close without an open connection must change nothing, or it would push the next check
    // back.
    if (!userConnection_) return;
    userConnection_ = false;
    if (!userAccount_) return;
    if (AccountState* entry = find(*userAccount_)) {
        entry->lastLogin = now;
        // The user's session takes the place of a check, so the full pause runs from its end. The
        // failure count is left as it was.
        entry->nextCheck = now + pauseAfter(spacingOf(*entry), entry->failuresInARow);
    }
    userAccount_.reset();
}

std::optional<CheckScheduler::AccountId> CheckScheduler::due(WatchTime now) const {
    if (running_ || userConnection_) return std::nullopt;
    const AccountState* first = nullptr;
    for (const AccountState& entry : entries_) {
        if (entry.nextCheck > now) continue;
        // The account that has waited longest goes first; on a tie, the earlier entry wins.
        if (first == nullptr || entry.nextCheck < first->nextCheck) first = &entry;
    }
    if (first == nullptr) return std::nullopt;
    return first->account;
}

std::optional<WatchTime> CheckScheduler::nextWake() const {
    // No time can be given while checks are held back, so a caller has to ask again once the check
    // or the user's connection has ended.
    if (running_ || userConnection_ || entries_.empty()) return std::nullopt;
    const auto earliest = std::min_element(
        entries_.begin(), entries_.end(),
        [](const AccountState& a, const AccountState& b) { return a.nextCheck < b.nextCheck; });
    return earliest->nextCheck;
}

std::optional<std::chrono::milliseconds> CheckScheduler::untilNextWake(WatchTime now) const {
    const std::optional<WatchTime> wake = nextWake();
    if (!wake) return std::nullopt;
    if (*wake <= now) return std::chrono::milliseconds(0);
    // Rounded up, so that a caller that sleeps this long finds the check due.
    return std::chrono::ceil<std::chrono::milliseconds>(*wake - now);
}

void CheckScheduler::checkStarted(AccountId account) {
    // Holds back all checks until checkEnded is called with the same account.
    running_ = account;
}

void CheckScheduler::checkEnded(AccountId account, CheckEnd end, WatchTime now) {
    // Done before the look-up, so that an account unwatched during its check does not block the
    // others for good.
    if (running_ == account) running_.reset();
    AccountState* entry = find(account);
    if (entry == nullptr) return;
    entry->lastLogin = now;
    if (end == CheckEnd::Worked) entry->failuresInARow = 0;
    // An end that neither worked nor failed leaves the count alone, so a stopped check neither
    // lengthens nor resets the retry pause.
    if (end == CheckEnd::Failed) ++entry->failuresInARow;
    entry->nextCheck = now + pauseAfter(spacingOf(*entry), entry->failuresInARow);
}

void CheckScheduler::checkSoon(AccountId account, WatchTime now) {
    AccountState* entry = find(account);
    if (entry == nullptr) return;
    WatchTime soonest = now;
    // Passes over the interval and the retry pause but keeps the server's login delay: after a
    // login at 12:00 with a delay of 10 minutes, a request at 12:04 gives 12:10.
    if (entry->lastLogin) soonest = std::max(soonest, *entry->lastLogin + entry->loginDelay);
    // The minimum means that asking for a check soon never postpones one.
    entry->nextCheck = std::min(entry->nextCheck, soonest);
}

std::optional<CheckScheduler::AccountState> CheckScheduler::state(AccountId account) const {
    const AccountState* entry = find(account);
    if (entry == nullptr) return std::nullopt;
    return *entry;
}

// Doubles the spacing for each failure in a row: 5 minutes after 3 failures is 5 * 8 = 40 minutes,
// unless the ceiling is lower. The ceiling is at least the spacing itself, so an interval longer
// than kMaxRetryPause is not cut short.
seconds CheckScheduler::pauseAfter(seconds spacing, int failuresInARow) {
    const seconds ceiling = std::max(spacing, seconds(kMaxRetryPause));
    const int doublings = std::clamp(failuresInARow, 0, kMaxDoublings);
    return std::min(spacing * (std::int64_t{1} << doublings), ceiling);
}

seconds CheckScheduler::spacingOf(const AccountState& entry) {
    // The longer of the two wins, so an interval shorter than the server's login delay is
    // stretched to it.
    return std::max(seconds(entry.interval), entry.loginDelay);
}

CheckScheduler::AccountState* CheckScheduler::find(AccountId account) {
    const auto at =
        std::find_if(entries_.begin(), entries_.end(),
                     [account](const AccountState& entry) { return entry.account == account; });
    // Points at the entry itself, so callers change it in place and must not keep the pointer once
    // entries are added or removed.
    return at == entries_.end() ? nullptr : &*at;
}

const CheckScheduler::AccountState* CheckScheduler::find(AccountId account) const {
    const auto at =
        std::find_if(entries_.begin(), entries_.end(),
                     [account](const AccountState& entry) { return entry.account == account; });
    return at == entries_.end() ? nullptr : &*at;
}

}  // namespace postvane
