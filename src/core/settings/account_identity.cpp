#include "core/settings/account_identity.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace postvane {
namespace {

constexpr std::string_view kGroupPrefix = "account ";

// The id an account group of the store names ("account 7"); none for any
// other group, the ones of user name and host among them.
std::optional<int> groupId(std::string_view group) {
    if (!group.starts_with(kGroupPrefix)) return std::nullopt;
    const std::string_view digits = group.substr(kGroupPrefix.size());
    int id = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return id;
}

// The next id after every one in `taken`; past the last, the smallest free.
std::int16_t freeId(const std::set<int>& taken) {
    const int next = taken.empty() ? kFirstAccountId : std::max(*taken.rbegin() + 1, 1);
    if (next <= kLastAccountId) return static_cast<std::int16_t>(next);
    int id = kFirstAccountId;
    while (id < kLastAccountId && taken.contains(id)) ++id;
    return static_cast<std::int16_t>(id);
}

void addGroupIds(const ExtensionStore& store, std::set<int>& taken) {
    for (const std::string& group : store.groups()) {
        if (const std::optional<int> id = groupId(group); id && *id >= kFirstAccountId)
            taken.insert(*id);
    }
}

}  // namespace

bool assignAccountIds(ItemList<Account>& accounts, const ExtensionStore& store) {
    std::set<int> taken;
    std::vector<Account*> without;
    for (int index = 0; index < accounts.itemCount(); ++index) {
        Account* account = accounts.itemAt(index);
        if (account->id >= kFirstAccountId && taken.insert(account->id).second) continue;
        without.push_back(account);
    }
    // A file in which no account has an id yet is given 1, 2, ... in list
    // order, the ids an earlier run gave the same file, whose groups may be
    // in the store already (the file was not saved after that run).
    if (!taken.empty()) addGroupIds(store, taken);
    for (Account* account : without) {
        account->id = freeId(taken);
        taken.insert(account->id);
    }
    return !without.empty();
}

std::int16_t nextAccountId(const ItemList<Account>& accounts, const ExtensionStore& store) {
    std::set<int> taken;
    for (int index = 0; index < accounts.itemCount(); ++index) {
        if (const int id = accounts.itemAt(index)->id; id >= kFirstAccountId) taken.insert(id);
    }
    addGroupIds(store, taken);
    return freeId(taken);
}

std::string accountGroup(const Account& account) {
    return std::string(kGroupPrefix) + std::to_string(account.id);
}

std::string readingGroup(const ExtensionStore& store, const Account& account) {
    std::string own = accountGroup(account);
    if (store.hasGroup(own)) return own;
    std::string earlier = accountGroup(account.userName, account.host);
    return store.hasGroup(earlier) ? earlier : own;
}

std::string writingGroup(ExtensionStore& store, const Account& account) {
    std::string own = accountGroup(account);
    if (!store.hasGroup(own)) {
        const std::string earlier = accountGroup(account.userName, account.host);
        if (store.hasGroup(earlier)) store.copyGroup(earlier, own);
    }
    return own;
}

void migrateAccountGroups(ExtensionStore& store, const ItemList<Account>& accounts) {
    std::vector<std::string> moved;
    for (int index = 0; index < accounts.itemCount(); ++index) {
        const Account& account = *accounts.itemAt(index);
        std::string earlier = accountGroup(account.userName, account.host);
        if (!store.hasGroup(earlier)) continue;
        const std::string own = accountGroup(account);
        if (!store.hasGroup(own)) store.copyGroup(earlier, own);
        moved.push_back(std::move(earlier));
    }
    for (const std::string& group : moved) store.removeGroup(group);
}

}  // namespace postvane
