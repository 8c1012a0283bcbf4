#include "core/session/account_extensions.h"

#include <optional>
#include <string>

namespace postvane {

void readAccountExtensions(const ExtensionStore& store, ItemList<Account>& accounts) {
    for (int index = 0; index < accounts.itemCount(); ++index) {
        Account& account = *accounts.itemAt(index);
        const std::optional<std::string> text =
            store.text(accountGroup(account.userName, account.host), kSignInKey);
        account.signInMethod =
            (text ? parseSignInKey(*text) : std::nullopt).value_or(SignInMethod::Automatic);
    }
}

void writeAccountExtensions(ExtensionStore& store, const ItemList<Account>& accounts) {
    for (int index = 0; index < accounts.itemCount(); ++index) {
        const Account& account = *accounts.itemAt(index);
        const std::string group = accountGroup(account.userName, account.host);
        if (account.signInMethod == SignInMethod::Automatic) {
            store.remove(group, kSignInKey);
        } else {
            store.setText(group, kSignInKey, signInKeyText(account.signInMethod));
        }
    }
}

}  // namespace postvane
