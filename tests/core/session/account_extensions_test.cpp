/*
 * Checks how a sign-in method and a secret source pass between the extension store and the
 * accounts. The tests put texts into the store or values into the accounts, run
 * readAccountExtensions or writeAccountExtensions, and look at the other side. An account's own
 * group is named after its id, so the ids accountsOn gives out tie a place in the list to a group
 * such as "account 1".
 */
#include "core/session/account_extensions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace postvane {
namespace {

ItemList<Account> accountsOn(std::initializer_list<const char*> hosts) {
    ItemList<Account> accounts = newSettings().accounts;
    for (const char* host : hosts) {
        auto account = newAccount();
        account->host = host;
        account->userName = "bob";
        // Taken before the append, so the first host gets id 1 and the second id 2, matching the
        // groups "account 1" and "account 2" that the tests name.
        account->id = static_cast<std::int16_t>(accounts.itemCount() + 1);
        accounts.append(std::move(account));
    }
    return accounts;
}

// The groups of user name and host that earlier versions wrote are read
// while an account has no group of its own.
TEST(AccountExtensions, MissingOrUnknownValuesReadAsAutomatic) {
    ExtensionStore store;
    store.setText(accountGroup("bob", "a.example"), kSignInKey, "sasl-plain");
    store.setText(accountGroup("bob", "b.example"), kSignInKey, "kerberos");
    ItemList<Account> accounts = accountsOn({"a.example", "b.example", "c.example"});
    accounts.itemAt(2)->signInMethod = SignInMethod::OAuth2;  // replaced by the store's
    readAccountExtensions(store, accounts);
    EXPECT_EQ(accounts.itemAt(0)->signInMethod, SignInMethod::SaslPlain);
    EXPECT_EQ(accounts.itemAt(1)->signInMethod, SignInMethod::Automatic);
    EXPECT_EQ(accounts.itemAt(2)->signInMethod, SignInMethod::Automatic);
}

// A value that names no method is remembered, left in the store by a write,
// and reported with the key, the value and the values the key takes; so is
// an unknown source.
TEST(AccountExtensions, AnUnknownValueIsKeptAndReportedWithWhatTheKeyTakes) {
    ExtensionStore store;
    const std::string a = "account 1";
    for (const char* unknown : {"OAuth 2", ""}) {
        store.setText(a, kSignInKey, unknown);
        ItemList<Account> accounts = accountsOn({"a.example", "b.example"});
        readAccountExtensions(store, accounts);
        EXPECT_EQ(accounts.itemAt(0)->unknownSignIn, unknown);
        EXPECT_EQ(accounts.itemAt(1)->unknownSignIn, std::nullopt);
        // An unknown text reads as Automatic, and writing Automatic takes the key out; the text
        // remembered in unknownSignIn is what makes this write leave the key alone.
        writeAccountExtensions(store, accounts);
        EXPECT_EQ(store.text(a, kSignInKey), unknown);
    }
    ItemList<Account> accounts = accountsOn({"a.example", "b.example"});
    readAccountExtensions(store, accounts);
    // Set by hand, with no secret-source key in the store, so the report has to take this value
    // from the account. It comes second, after the sign-in value that the loop's last round left
    // in the store.
    accounts.itemAt(0)->secret.unknownSource = "wallet";
    const std::vector<UnknownSetting> unknown = unknownSettings(store, *accounts.itemAt(0));
    ASSERT_EQ(unknown.size(), 2u);
    EXPECT_EQ(unknownSettingText("/home/bob/.config/postvane/postvane.ini", unknown[0]),
              "/home/bob/.config/postvane/postvane.ini: [account 1] sign-in = \"\" "
              "is not a value of sign-in (it takes automatic, user-pass, apop, sasl-plain or "
              "oauth2)");
    EXPECT_EQ(unknownSettingText("p.ini", unknown[1]),
              "p.ini: [account 1] secret-source = \"wallet\" is not a value of "
              "secret-source (it takes stored, keyring, command or oauth)");
    EXPECT_TRUE(unknownSettings(store, *accounts.itemAt(1)).empty());
}

TEST(AccountExtensions, WritingAutomaticLeavesNoKeyAndOtherKeysStay) {
    ExtensionStore store;
    const std::string a = "account 1";
    store.setText(a, kSignInKey, "apop");
    store.setText(a, "password-from", "keyring");
    // These accounts are not read from the store, so the first still has a new account's automatic
    // method, and the write has to remove the apop stored above.
    ItemList<Account> accounts = accountsOn({"a.example", "b.example"});
    accounts.itemAt(1)->signInMethod = SignInMethod::OAuth2;
    writeAccountExtensions(store, accounts);
    EXPECT_EQ(store.text(a, kSignInKey), std::nullopt);
    EXPECT_EQ(store.text(a, "password-from"), "keyring");
    EXPECT_EQ(store.text("account 2", kSignInKey), "oauth2");

    // Fresh accounts, so the OAuth2 found below can only have come from the store.
    ItemList<Account> again = accountsOn({"a.example", "b.example"});
    readAccountExtensions(store, again);
    EXPECT_EQ(again.itemAt(1)->signInMethod, SignInMethod::OAuth2);
}

}  // namespace
}  // namespace postvane
