#pragma once

#include <memory>

#include "core/settings/accounts_file.h"
#include "core/settings/extension_store.h"
#include "core/settings/secret_source.h"

namespace postvane {

// The changes the preferences make to the list of accounts, with what the
// extension store keeps for each account kept in step: an account's keys
// follow its identity (accountGroup), never its user name, host or place.

// Inserts a copy of `account` at `index` of `settings`' accounts with an id
// of its own: the one it has when no other account has it (nextAccountId
// gives one before the account dialog stores a keyring item under it), else
// a new one; and writes its sign-in method and secret settings into its
// group (writeAccountExtension). Returns the index, or -1 when the list is
// full (nothing then changes).
int addAccount(Settings& settings, ExtensionStore& store, int index, const Account& account);

// Replaces the account at `index` with a copy of `edited` that keeps the
// replaced account's id, so that a new user name or host keeps every setting
// of the account, and writes `edited`'s sign-in method and secret settings
// into its group (writeAccountExtension); a value that did not change is left as it is written.
// False when there is no account at `index`.
bool replaceAccount(Settings& settings, ExtensionStore& store, int index, const Account& edited);

// Takes the account at `index` out of `settings`' accounts and its group out
// of `store` (after moving the groups of user name and host of the others to
// their own, so that none loses a group it shared). Returns the account
// taken out, for what else it leaves behind (a keyring item), or null when
// there is none at `index`.
std::unique_ptr<Account> removeAccount(Settings& settings, ExtensionStore& store, int index);

}  // namespace postvane
