#pragma once

#include <cstdint>
#include <string>

#include "core/settings/accounts_file.h"
#include "core/settings/extension_store.h"

namespace postvane {

// An account's identity is the id field of its record in the accounts file.
// The original writes it and reads it back but never sets it (every account
// has 0), and it copies it with the record, so a program that knows only the
// accounts file keeps the value it finds. The extension store, the keyring
// and the deletion log name an account by it, so that a new user name or
// host, or a new place in the list, changes none of them.
inline constexpr std::int16_t kFirstAccountId = 1;
inline constexpr std::int16_t kLastAccountId = INT16_MAX;

// Gives an id to every account of `accounts` that has none (0 or less) or
// one an earlier account already has (the original's copy of a record): one
// more than the largest id in use, of the accounts or of the account groups
// of `store`, so that a group left behind by a deleted account is not taken
// over. When no account has an id yet, they get 1, 2, ... in list order
// whatever the store holds: the same file gives the same ids, so groups
// written before the ids reached the accounts file still belong to them.
// Past kLastAccountId the smallest unused one is given. Accounts that
// already have their own id keep it. Returns whether any id changed.
bool assignAccountIds(ItemList<Account>& accounts, const ExtensionStore& store);

// The id assignAccountIds would give a new account appended to `accounts`.
std::int16_t nextAccountId(const ItemList<Account>& accounts, const ExtensionStore& store);

// "account <id>": the group of the account's own keys in the store.
std::string accountGroup(const Account& account);

// The group `account`'s keys are read from: its own; while the store has
// none, the group of its user name and host that earlier versions wrote
// (accountGroup(userName, host)); its own when neither is there.
std::string readingGroup(const ExtensionStore& store, const Account& account);

// The group to write `account`'s keys to: its own, made first from a copy of
// the group of its user name and host when only that one is there, so that a
// key written leaves the others readable. The old group stays for the other
// accounts that may read it, until migrateAccountGroups.
std::string writingGroup(ExtensionStore& store, const Account& account);

// Moves the keys of the groups earlier versions wrote, by user name and
// host, to each account's own group, keys this program does not know
// included; an account that already has its own group keeps it. Every
// account with that user name and host gets a copy (they shared it until
// now), and the old group goes.
void migrateAccountGroups(ExtensionStore& store, const ItemList<Account>& accounts);

}  // namespace postvane
