/*
 * Checks how an account's choice of where its secret comes from is kept as text in an
 * ExtensionStore. Settings go in through setSecretSettings, and the tests look both at the raw
 * keys in the account's group and at what secretSettingsFor makes of them. Default values are
 * stored as missing keys, so a store with nothing but defaults serializes like an empty one.
 */
#include "core/settings/secret_source.h"

#include <gtest/gtest.h>

#include <string>

#include "core/settings/account_identity.h"

namespace postvane {
namespace {

const Account kBob = [] {
    Account account;
    account.id = 3;
    account.userName = "bob";
    account.host = "pop.example.com:995";
    return account;
}();
// Built from kBob, so it must stay below it: globals in one file are initialized in order.
const std::string kGroup = accountGroup(kBob);

TEST(SecretSource, DefaultsAddNothingAndStoredTakesOnlyTheSourceAway) {
    ExtensionStore store;
    setSecretSettings(store, kBob, {});
    EXPECT_EQ(store.serialized(), ExtensionStore().serialized());

    setSecretSettings(store, kBob, {SecretSource::Command, "pass show mail"});
    EXPECT_EQ(store.text(kGroup, kSecretSourceKey), "command");
    EXPECT_EQ(store.text(kGroup, kSecretCommandKey), "pass show mail");
    EXPECT_EQ(secretSettingsFor(store, kBob),
              (SecretSettings{SecretSource::Command, "pass show mail"}));

    // Back to Stored: the command is kept for a later Command.
    setSecretSettings(store, kBob, {SecretSource::Stored, "pass show mail"});
    EXPECT_EQ(store.text(kGroup, kSecretSourceKey), std::nullopt);
    EXPECT_EQ(store.text(kGroup, kSecretCommandKey), "pass show mail");
    // Default settings have an empty command too, so this also removes the command key that the
    // step before had kept.
    setSecretSettings(store, kBob, {});
    EXPECT_EQ(store.serialized(), ExtensionStore().serialized());
}

// A value that names no source is kept as it was read, and as it stands in
// the store, until a source is chosen.
TEST(SecretSource, AnUnknownSourceIsKeptAndLeftInTheStoreUntilOneIsChosen) {
    ExtensionStore store;
    store.setText(kGroup, kSecretSourceKey, "wallet");
    SecretSettings settings = secretSettingsFor(store, kBob);
    EXPECT_EQ(settings.unknownSource, "wallet");
    settings.command = "pass show mail";
    setSecretSettings(store, kBob, settings);
    EXPECT_EQ(store.text(kGroup, kSecretSourceKey), "wallet");
    EXPECT_EQ(store.text(kGroup, kSecretCommandKey), "pass show mail");
    // Choosing a source replaces "wallet", and the empty command that comes with it removes the
    // stored one. The result equals settings that never held either.
    setSecretSettings(store, kBob, {SecretSource::Keyring});
    EXPECT_EQ(secretSettingsFor(store, kBob), SecretSettings(SecretSource::Keyring));
    EXPECT_EQ(secretSourceNames(), "stored, keyring, command or oauth");
}

TEST(SecretSource, ReadsOnlyTheExactNamesAndTakesAnythingElseAsStored) {
    const std::pair<const char*, SecretSource> cases[] = {
        {"stored", SecretSource::Stored},   {"keyring", SecretSource::Keyring},
        {"command", SecretSource::Command}, {"oauth", SecretSource::OAuth},
        {"Keyring", SecretSource::Stored},  {"OAuth", SecretSource::Stored},
        {"wallet", SecretSource::Stored},   {"", SecretSource::Stored},
    };
    // Each case gets a new store, so no earlier value can show through.
    for (auto [name, source] : cases) {
        ExtensionStore store;
        store.setText(kGroup, kSecretSourceKey, name);
        EXPECT_EQ(secretSettingsFor(store, kBob).source, source) << name;
    }
    ExtensionStore store;
    // The group depends on the host as well as the user: the same "bob" at another host must not
    // lend this account its source.
    store.setText(accountGroup("bob", "other.example"), kSecretSourceKey, "keyring");
    EXPECT_EQ(secretSettingsFor(store, kBob).source, SecretSource::Stored);
    for (SecretSource source : {SecretSource::Stored, SecretSource::Keyring, SecretSource::Command,
                                SecretSource::OAuth}) {
        // Going through the names both ways catches a source that has a name but no parser entry.
        EXPECT_EQ(parseSecretSource(secretSourceName(source)), source);
    }
}

}  // namespace
}  // namespace postvane
