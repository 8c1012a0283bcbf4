/*
 * Pins how watch settings travel between a WatchSettings value and the texts under an account's
 * group in an ExtensionStore. The first test stores raw texts and checks what readWatchSettings
 * makes of them, both the settings and the keys it reports as unreadable. The second goes the
 * other way, through writeWatchSettings, and then looks into the store directly. Both spell out
 * the group name, so the "account" plus id form is fixed here too.
 */
#include "core/watch/watch_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace postvane {
namespace {

using Keys = std::vector<std::string_view>;

Account accountWithId(std::int16_t id) {
    Account account;
    account.userName = "bob";
    account.host = "pop.example.com";
    account.id = id;
    return account;
}

struct ReadCase {
    const char* checks;   // nullptr: no key
    const char* minutes;  // nullptr: no key
    const char* sweep;    // nullptr: no key
    WatchSettings read;
    // Compared as a whole vector, so order counts: checks, then minutes, then sweep. A number out
    // of range is clamped and not listed: "0" reads as 1 with no key here.
    Keys unreadable;
};

TEST(WatchSettings, ValuesReadOrFallBackTheCautiousWay) {
    const ReadCase cases[] = {
        {nullptr, nullptr, nullptr, {false, 15, false}, {}},
        {"true", "5", "true", {true, 5, true}, {}},
        {"false", "15", "false", {false, 15, false}, {}},
        {"yes", nullptr, "on", {false, 15, false}, {kBackgroundChecksKey, kSweepKey}},
        {"1", nullptr, "0", {true, 15, false}, {}},  // as the key file reads a switch
        {"true", "ten", nullptr, {true, 15, false}, {kCheckMinutesKey}},
        {"true", "2.5", nullptr, {true, 15, false}, {kCheckMinutesKey}},
        {"true", "", "", {true, 15, false}, {kCheckMinutesKey, kSweepKey}},
        {"true", "0", nullptr, {true, 1, false}, {}},  // never below a minute
        {"true", "-30", nullptr, {true, 1, false}, {}},
        {"true", "100000", nullptr, {true, 1440, false}, {}},  // at most a day
    };
    const Account account = accountWithId(4);
    for (const ReadCase& given : cases) {
        ExtensionStore store;
        const std::string group = "account 4";
        // A null sets no key at all, and a missing key must give the default without being
        // reported.
        if (given.checks) store.setText(group, kBackgroundChecksKey, given.checks);
        if (given.minutes) store.setText(group, kCheckMinutesKey, given.minutes);
        if (given.sweep) store.setText(group, kSweepKey, given.sweep);
        const WatchSettingsRead read = readWatchSettings(store, account);
        std::string what;
        // Labels a failure with the row's inputs: the "yes", no key, "on" row prints as "yes - on
        // ".
        for (const char* value : {given.checks, given.minutes, given.sweep}) {
            what += value != nullptr ? value : "-";
            what += ' ';
        }
        EXPECT_EQ(read.settings, given.read) << what;
        EXPECT_EQ(read.unreadable, given.unreadable) << what;
    }
}

TEST(WatchSettings, WriteKeepsOnlyWhatDiffersFromTheDefaultsAndReadsBack) {
    ExtensionStore store;
    const Account account = accountWithId(2);
    store.setText("account 2", "sign-in", "apop");  // another key of the group stays
    const WatchSettings changed{true, 30, true};
    writeWatchSettings(store, account, changed);
    EXPECT_EQ(readWatchSettings(store, account).settings, changed);
    EXPECT_EQ(store.text("account 2", kCheckMinutesKey), "30");

    // Going back to the defaults has to erase the keys of the first write; if they were merely
    // skipped, the old "30" would be read again.
    writeWatchSettings(store, account, WatchSettings{});
    EXPECT_FALSE(store.text("account 2", kBackgroundChecksKey));
    EXPECT_FALSE(store.text("account 2", kCheckMinutesKey));
    EXPECT_FALSE(store.text("account 2", kSweepKey));
    EXPECT_EQ(store.text("account 2", "sign-in"), "apop");
    EXPECT_FALSE(store.hasGroup("account 1"));
}

}  // namespace
}  // namespace postvane
