/*
 * Turns the stored values of an account's background checks into WatchSettings and back. Reading
 * finds the account's group, then takes the values one after another; each helper falls back on
 * its own and notes a bad key in the one WatchSettingsRead they share. Writing stores only what
 * differs from the defaults, which works because reading takes a missing key as that same default.
 */
#include "core/watch/watch_settings.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "core/settings/account_identity.h"
#include "core/watch/check_scheduler.h"

namespace postvane {
namespace {

// The switch at `key`: its value, or false (recorded as unreadable) when it
// is there but reads as no switch.
bool readSwitch(const ExtensionStore& store, const std::string& group, std::string_view key,
                WatchSettingsRead& read) {
    // An absent key is an ordinary off. It leaves before the two reads below, whose opposite
    // fallbacks would otherwise report it as unreadable.
    if (!store.text(group, key)) return false;
    // Read twice with opposite fallbacks: only a real value reads the same.
    const bool asTrue = store.flag(group, key, true);
    const bool asFalse = store.flag(group, key, false);
    if (asTrue != asFalse) {
        // The result holds a view, not a copy, so `key` must outlive it; the constants passed here
        // do.
        read.unreadable.push_back(key);
        return false;
    }
    return asTrue;
}

int readMinutes(const ExtensionStore& store, const std::string& group, WatchSettingsRead& read) {
    const int fallback = WatchSettings{}.checkMinutes;
    if (!store.text(group, kCheckMinutesKey)) return fallback;
    constexpr std::int64_t kUnreadable = INT64_MIN;
    const std::int64_t minutes = store.number(group, kCheckMinutesKey, kUnreadable);
    if (minutes == kUnreadable) {
        read.unreadable.push_back(kCheckMinutesKey);
        return fallback;
    }
    // Clamped while still 64 bits wide, so the cast cannot wrap: 0 gives 1, and 5000000000 gives
    // 1440.
    return static_cast<int>(
        std::clamp<std::int64_t>(minutes, kMinCheckInterval.count(), kMaxCheckInterval.count()));
}

}  // namespace

WatchSettingsRead readWatchSettings(const ExtensionStore& store, const Account& account) {
    WatchSettingsRead read;
    const std::string group = readingGroup(store, account);
    read.settings.backgroundChecks = readSwitch(store, group, kBackgroundChecksKey, read);
    read.settings.checkMinutes = readMinutes(store, group, read);
    read.settings.sweep = readSwitch(store, group, kSweepKey, read);
    return read;
}

void writeWatchSettings(ExtensionStore& store, const Account& account,
                        const WatchSettings& settings) {
    const WatchSettings defaults;
    const std::string group = writingGroup(store, account);
    if (settings.backgroundChecks == defaults.backgroundChecks) {
        store.remove(group, kBackgroundChecksKey);
    } else {
        store.setFlag(group, kBackgroundChecksKey, settings.backgroundChecks);
    }
    if (settings.checkMinutes == defaults.checkMinutes) {
        store.remove(group, kCheckMinutesKey);
    } else {
        store.setNumber(group, kCheckMinutesKey, settings.checkMinutes);
    }
    if (settings.sweep == defaults.sweep) {
        store.remove(group, kSweepKey);
    } else {
        store.setFlag(group, kSweepKey, settings.sweep);
    }
}

}  // namespace postvane
