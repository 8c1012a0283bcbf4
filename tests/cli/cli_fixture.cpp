#include "cli/cli_fixture.h"

#include <memory>

#include "core/filters/filters_file.h"
#include "core/text/text_table.h"

namespace postvane::test {
namespace {}  // namespace

CliSettings::CliSettings(const std::vector<Account>& accounts, int currentAccount, int displayLines,
                         std::int32_t maxMessages) {
    Settings settings = newSettings();
    settings.maxMessages = maxMessages;
    settings.displayLines = static_cast<std::int16_t>(displayLines);
    for (const Account& account : accounts) settings.accounts.append(duplicateAccount(account));
    settings.currentAccount = static_cast<std::int16_t>(currentAccount);
    saveSettings(accountsPath(), settings);
}

void CliSettings::writeFilters(const FilterSet& filters) const {
    saveFilters(filters, dir_.file(textEntry(Text::FiltersFileName)));
}

std::string CliSettings::accountsPath() const {
    return dir_.file(textEntry(Text::AccountsFileName));
}

Account accountFor(std::string host, std::string userName, std::string password,
                   std::string description) {
    Account account;
    account.description = std::move(description);
    account.host = std::move(host);
    account.userName = std::move(userName);
    account.password = std::move(password);
    return account;
}

std::vector<std::string> joined(std::vector<std::string> first,
                                const std::vector<std::string>& rest) {
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
}

std::string entryText(Text number) {
    return textEntry(number);
}

bool contains(const std::string& text, std::string_view part) {
    return text.find(part) != std::string::npos;
}

}  // namespace postvane::test
