#include "core/settings/account_identity.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "support/temp_dir.h"

namespace postvane {
namespace {

ItemList<Account> accountsWithIds(std::initializer_list<std::int16_t> ids) {
    ItemList<Account> accounts = newSettings().accounts;
    for (const std::int16_t id : ids) {
        auto account = newAccount();
        account->id = id;
        account->userName = "bob";
        // Built in place: GCC 12 at -O3 takes copying "h" into the host, or
        // "h" + a temporary, for an overlapping copy (-Wrestrict).
        account->host.assign(1, 'h');
        account->host += std::to_string(accounts.itemCount());
        accounts.append(std::move(account));
    }
    return accounts;
}

std::vector<int> idsOf(const ItemList<Account>& accounts) {
    std::vector<int> ids;
    ids.reserve(static_cast<std::size_t>(accounts.itemCount()));
    for (int index = 0; index < accounts.itemCount(); ++index)
        ids.push_back(accounts.itemAt(index)->id);
    return ids;
}

// Accounts without an id, and the later of two with the same id (the
// original's copy of a record), get the next ones after every id in use;
// a group left in the store by a deleted account counts as in use, unless no
// account has an id yet (then the groups are those of an earlier run).
TEST(AccountIdentity, MissingAndRepeatedIdsGetTheNextFreeOnes) {
    struct Case {
        std::vector<std::int16_t> ids;
        std::vector<std::string> groups;
        std::vector<int> given;
    };
    const Case cases[] = {
        {{0, 0, 0}, {}, {1, 2, 3}},
        {{0, 0}, {"account 1", "account 2"}, {1, 2}},  // an earlier run's groups
        {{5, 0, 5, -3}, {}, {5, 6, 7, 8}},
        {{0, 2}, {"account 9", "account bob@h0", "account x", "window"}, {10, 2}},
        {{kLastAccountId, 0, 0}, {}, {kLastAccountId, 1, 2}},
    };
    for (const Case& test : cases) {
        ItemList<Account> accounts = newSettings().accounts;
        for (const std::int16_t id : test.ids) {
            auto account = newAccount();
            account->id = id;
            accounts.append(std::move(account));
        }
        ExtensionStore store;
        for (const std::string& group : test.groups) store.setText(group, "k", "v");
        EXPECT_TRUE(assignAccountIds(accounts, store));
        EXPECT_EQ(idsOf(accounts), test.given) << test.given.front();
        EXPECT_FALSE(assignAccountIds(accounts, store));
    }
}

// Ids are written in the accounts file's own id field, so a reordered list
// saved and loaded keeps each account's id, and with it its group.
TEST(AccountIdentity, TheIdStaysWithTheAccountThroughReorderSaveAndLoad) {
    test::TempDir dir;
    const std::string path = dir.file("postvane.cfg");
    Settings settings = newSettings();
    settings.accounts = accountsWithIds({0, 0, 0});
    ExtensionStore store;
    assignAccountIds(settings.accounts, store);
    store.setText(accountGroup(*settings.accounts.itemAt(2)), "sign-in", "apop");
    settings.accounts.insertAt(0, settings.accounts.removeAt(2));
    ASSERT_TRUE(saveSettings(path, settings).succeeded());

    Settings loaded = newSettings();
    ASSERT_EQ(loadSettings(path, loaded), 1);
    EXPECT_FALSE(assignAccountIds(loaded.accounts, store));
    EXPECT_EQ(idsOf(loaded.accounts), (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(loaded.accounts.itemAt(0)->host, "h2");
    EXPECT_EQ(store.text(readingGroup(store, *loaded.accounts.itemAt(0)), "sign-in"), "apop");
}

// The groups earlier versions wrote, by user name and host, are read until
// the store is written, then moved to each account's own group with keys
// this program does not know; two accounts that shared one both keep a copy.
TEST(AccountIdentity, GroupsOfUserAndHostMoveToEachAccountsOwnGroup) {
    ItemList<Account> accounts = accountsWithIds({1, 2, 3});
    accounts.itemAt(1)->host = "h0";  // the same user and host as account 1
    ExtensionStore store;
    const std::string earlier = accountGroup("bob", "h0");
    store.setText(earlier, "secret-command", "pass show a");
    store.setText(earlier, "later-key", "a;b\\;c");
    store.setText("account 3", "sign-in", "apop");
    store.setText(accountGroup("bob", "h2"), "sign-in", "oauth2");  // older than account 3's
    EXPECT_EQ(readingGroup(store, *accounts.itemAt(0)), earlier);
    EXPECT_EQ(readingGroup(store, *accounts.itemAt(2)), "account 3");

    migrateAccountGroups(store, accounts);
    EXPECT_EQ(store.groups(), (std::vector<std::string>{"account 3", "account 1", "account 2"}));
    for (const char* group : {"account 1", "account 2"}) {
        EXPECT_EQ(store.text(group, "secret-command"), "pass show a") << group;
        EXPECT_EQ(store.text(group, "later-key"), "a;b\\;c") << group;
    }
    EXPECT_EQ(store.text("account 3", "sign-in"), "apop");
}

// A key written to an account that has only the group of its user and host
// lands in its own group, which starts as a copy of that one.
TEST(AccountIdentity, WritingGroupStartsFromTheGroupOfUserAndHost) {
    ItemList<Account> accounts = accountsWithIds({4});
    ExtensionStore store;
    store.setText(accountGroup("bob", "h0"), "sign-in", "apop");
    const std::string group = writingGroup(store, *accounts.itemAt(0));
    EXPECT_EQ(group, "account 4");
    EXPECT_EQ(store.text(group, "sign-in"), "apop");
    EXPECT_EQ(readingGroup(store, *accounts.itemAt(0)), group);
}

}  // namespace
}  // namespace postvane
