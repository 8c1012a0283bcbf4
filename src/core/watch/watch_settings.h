#pragma once

#include <string_view>
#include <vector>

#include "core/settings/accounts_file.h"
#include "core/settings/extension_store.h"
#include "core/watch/check_scheduler.h"

namespace postvane {

// An account's background checks, kept in the extension store under the
// account's group (account_identity.h). An account without the keys is not
// checked in the background, and a check never deletes: the original never
// connected or deleted on its own.
inline constexpr std::string_view kBackgroundChecksKey = "background-checks";
inline constexpr std::string_view kCheckMinutesKey = "check-minutes";
inline constexpr std::string_view kSweepKey = "sweep";

struct WatchSettings {
    bool backgroundChecks = false;
    // Minutes between two checks (the server's LOGIN-DELAY may space them
    // further: check_scheduler.h).
    int checkMinutes = static_cast<int>(kDefaultCheckInterval.count());
    // A background check deletes the messages the filters mark.
    bool sweep = false;

    bool operator==(const WatchSettings&) const = default;
};

// What readWatchSettings found: the settings, and the keys whose value did
// not read as one (each then read as its fallback), for the front end to
// tell once.
struct WatchSettingsRead {
    WatchSettings settings;
    std::vector<std::string_view> unreadable;
};

// `account`'s background checks from `store`. A value that does not read is
// taken the cautious way, not refused like an unknown sign-in method: a
// switch that is not "true" or "false" (or "1" or "0") is off (no check, no deletion), and a
// number of minutes that is no whole number is the default. A number below
// kMinCheckInterval or above kMaxCheckInterval (check_scheduler.h) is
// brought within them and is not unreadable.
WatchSettingsRead readWatchSettings(const ExtensionStore& store, const Account& account);

// Writes `settings` into `account`'s group; a value at its default removes
// its key, so an account that never changed them has no entry.
void writeWatchSettings(ExtensionStore& store, const Account& account,
                        const WatchSettings& settings);

}  // namespace postvane
