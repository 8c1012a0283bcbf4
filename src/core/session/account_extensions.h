#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/settings/accounts_file.h"
#include "core/settings/extension_store.h"
#include "core/settings/secret_source.h"

namespace postvane {

// An account's settings that the accounts file has no room for, kept in the
// extension store under the account's group (accountGroup: its id; until the
// store is written again, the group of its user name and host that earlier
// versions wrote). An account without a key there keeps the original
// behaviour.

// Sets each account's sign-in method from `store`: the kSignInKey value of
// its group, Automatic when the key is missing. A value that names no method
// reads as Automatic with `unknownSignIn` holding it. Sets its `secret` and
// its `oauth` from the group too (secretSettingsFor, oauthSettingsFor).
void readAccountExtensions(const ExtensionStore& store, ItemList<Account>& accounts);

// Writes `account`'s sign-in method, `secret` and `oauth` (setSecretSettings,
// setOAuthSettings, each when it differs from the store's) into its own group; Automatic removes
// the key, so that an account that never left it has no entry, and an account with `unknownSignIn`
// leaves the key as it is.
void writeAccountExtension(ExtensionStore& store, const Account& account);

// Moves the groups of user name and host to the accounts' own groups
// (migrateAccountGroups), then writes each account's sign-in method
// (writeAccountExtension). Keys of other groups and other keys stay.
void writeAccountExtensions(ExtensionStore& store, const ItemList<Account>& accounts);

// A value of an account's key that names nothing this program knows. Read as
// a default, it would sign in some other way than the user meant (an OAuth
// token sent as a password), so no sign-in uses such an account.
struct UnknownSetting {
    std::string group;
    std::string_view key;
    std::string value;
    std::string accepted;  // the values the key takes, as the user reads them
};

// The unknown values of `account` (its unknownSignIn, its secret's
// unknownSource and its OAuth settings' unknownProvider), in that order, each named with the group
// of `store` it is read from; empty when it has none.
std::vector<UnknownSetting> unknownSettings(const ExtensionStore& store, const Account& account);

// One line for the user about `setting` of the store at `path`:
// <path>: [account bob@pop.example.com] sign-in = "OAuth 2" is not a value of
// sign-in (it takes automatic, user-pass, apop, sasl-plain or oauth2)
std::string unknownSettingText(std::string_view path, const UnknownSetting& setting);

// The window's box about `settings` (not empty) of the store at `path`: a
// line that says no sign-in uses these accounts until they are chosen again,
// then, after a blank line, one unknownSettingText line each.
std::string unknownSettingsMessage(std::string_view path,
                                   const std::vector<UnknownSetting>& settings);

}  // namespace postvane
