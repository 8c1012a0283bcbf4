#pragma once

#include "core/settings/accounts_file.h"
#include "core/settings/extension_store.h"

namespace postvane {

// An account's settings that the accounts file has no room for, kept in the
// extension store under the account's group (accountGroup: its user name and
// host as stored). An account without a key there keeps the seed's
// behaviour.

// Sets each account's sign-in method from `store`: the kSignInKey value of
// its group, Automatic when the key is missing or names no method.
void readAccountExtensions(const ExtensionStore& store, ItemList<Account>& accounts);

// Writes each account's sign-in method into its group; Automatic removes the
// key, so that an account that never left it has no entry. Keys of other
// groups and other keys stay.
void writeAccountExtensions(ExtensionStore& store, const ItemList<Account>& accounts);

}  // namespace postvane
