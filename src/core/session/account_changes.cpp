#include "core/session/account_changes.h"

#include <string>
#include <utility>

#include "core/session/account_extensions.h"
#include "core/settings/account_identity.h"

namespace postvane {
namespace {

// Gives every account its own id and group before one of them changes, so
// that a change reaches that account's keys alone.
void settle(ExtensionStore& store, ItemList<Account>& accounts) {
    assignAccountIds(accounts, store);
    migrateAccountGroups(store, accounts);
}

}  // namespace

int addAccount(Settings& settings, ExtensionStore& store, int index, const Account& account) {
    ItemList<Account>& accounts = settings.accounts;
    // Before the new account is there, so that it takes over no group of
    // another account's user name and host.
    settle(store, accounts);
    std::unique_ptr<Account> added = duplicateAccount(account);
    for (int other = 0; other < accounts.itemCount(); ++other) {
        if (accounts.itemAt(other)->id == added->id) added->id = 0;
    }
    const int at = accounts.insertAt(index, std::move(added));
    if (at < 0) return -1;
    assignAccountIds(accounts, store);
    writeAccountExtension(store, *accounts.itemAt(at));
    return at;
}

bool replaceAccount(Settings& settings, ExtensionStore& store, int index, const Account& edited) {
    ItemList<Account>& accounts = settings.accounts;
    const Account* current = accounts.itemAt(index);
    if (current == nullptr) return false;
    settle(store, accounts);
    std::unique_ptr<Account> replacement = duplicateAccount(edited);
    replacement->id = current->id;
    accounts.replaceAt(index, std::move(replacement));
    writeAccountExtension(store, *accounts.itemAt(index));
    return true;
}

std::unique_ptr<Account> removeAccount(Settings& settings, ExtensionStore& store, int index) {
    ItemList<Account>& accounts = settings.accounts;
    if (accounts.itemAt(index) == nullptr) return nullptr;
    settle(store, accounts);
    std::unique_ptr<Account> removed = accounts.removeAt(index);
    if (removed) store.removeGroup(accountGroup(*removed));
    return removed;
}

}  // namespace postvane
