#include "core/session/account_changes.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "core/session/account_extensions.h"
#include "core/settings/account_identity.h"

namespace postvane {
namespace {

Account bobAt(const char* host, SecretSettings secret = {}) {
    Account account;
    account.userName = "bob";
    account.host = host;
    account.secret = std::move(secret);
    return account;
}

// Two accounts of the same user at the same host no longer share what the
// store keeps: each has its own source and command.
TEST(AccountChanges, TwoAccountsOfTheSameUserAndHostKeepSeparateSettings) {
    Settings settings = newSettings();
    ExtensionStore store;
    Account work = bobAt("pop.example.com", {SecretSource::Command, "pass show work"});
    work.signInMethod = SignInMethod::Apop;
    ASSERT_EQ(addAccount(settings, store, 0, work), 0);
    ASSERT_EQ(addAccount(settings, store, 1, bobAt("pop.example.com", {SecretSource::Keyring})), 1);
    const Account& first = *settings.accounts.itemAt(0);
    const Account& second = *settings.accounts.itemAt(1);
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(secretSettingsFor(store, first),
              (SecretSettings{SecretSource::Command, "pass show work"}));
    EXPECT_EQ(secretSettingsFor(store, second), SecretSettings(SecretSource::Keyring));

    settings.accounts.itemAt(1)->signInMethod = SignInMethod::OAuth2;  // read back below
    settings.accounts.itemAt(1)->secret = {};
    readAccountExtensions(store, settings.accounts);
    EXPECT_EQ(first.signInMethod, SignInMethod::Apop);
    EXPECT_EQ(second.signInMethod, SignInMethod::Automatic);
    EXPECT_EQ(second.secret, SecretSettings(SecretSource::Keyring));
}

// A new user name and host keep the account's id, and so every key of its
// group, a key this program does not know among them.
TEST(AccountChanges, RenamingKeepsTheIdAndEverySetting) {
    Settings settings = newSettings();
    ExtensionStore store;
    addAccount(settings, store, 0, bobAt("a.example", {SecretSource::Command, "pass show a"}));
    const std::string group = accountGroup(*settings.accounts.itemAt(0));
    store.setText(group, "later-key", "kept");

    Account renamed = *settings.accounts.itemAt(0);
    renamed.userName = "robert";
    renamed.host = "pop3s://b.example:995";
    renamed.id = 0;  // what the dialog hands back is not what decides the id
    ASSERT_TRUE(replaceAccount(settings, store, 0, renamed));
    EXPECT_EQ(accountGroup(*settings.accounts.itemAt(0)), group);
    EXPECT_EQ(secretSettingsFor(store, *settings.accounts.itemAt(0)),
              (SecretSettings{SecretSource::Command, "pass show a"}));
    EXPECT_EQ(store.text(group, "later-key"), "kept");
    EXPECT_FALSE(replaceAccount(settings, store, 1, renamed));
}

// Removing an account takes its group out of the store and hands the account
// back; the others keep theirs, also one that shared a group of user and host
// the removed one read from.
TEST(AccountChanges, RemovingTakesTheGroupAwayAndLeavesTheOthers) {
    Settings settings = newSettings();
    for (const char* host : {"a.example", "a.example", "c.example"}) {
        auto account = newAccount();
        *account = bobAt(host);
        settings.accounts.append(std::move(account));
    }
    ExtensionStore store;
    store.setText(accountGroup("bob", "a.example"), kSecretSourceKey, "keyring");
    store.setText(accountGroup("bob", "c.example"), kSecretSourceKey, "command");

    const std::unique_ptr<Account> removed = removeAccount(settings, store, 0);
    ASSERT_NE(removed, nullptr);
    EXPECT_EQ(removed->host, "a.example");
    EXPECT_FALSE(store.hasGroup(accountGroup(*removed)));
    EXPECT_FALSE(store.hasGroup(accountGroup("bob", "a.example")));
    EXPECT_EQ(secretSettingsFor(store, *settings.accounts.itemAt(0)).source, SecretSource::Keyring);
    EXPECT_EQ(secretSettingsFor(store, *settings.accounts.itemAt(1)).source, SecretSource::Command);
    EXPECT_EQ(removeAccount(settings, store, 2), nullptr);
    EXPECT_EQ(settings.accounts.itemCount(), 2);
}

}  // namespace
}  // namespace postvane
