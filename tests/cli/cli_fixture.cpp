/*
 * Prepares what a command-line test needs before it starts the program: a temporary settings
 * directory with an accounts file, optional filters and secret keys beside it, and the scripted
 * conversation or argument list that goes with them. The constructor saves the accounts file at
 * once, so configArguments() can be used as soon as the object exists. The other writers put their
 * files in the same directory and must run before the program is started if it is to read them.
 */
#include "cli/cli_fixture.h"

#include <memory>

#include "core/filters/filters_file.h"
#include "core/settings/extension_store.h"
#include "core/settings/secret_source.h"
#include "core/text/text_table.h"

namespace postvane::test {
namespace {}  // namespace

CliSettings::CliSettings(const std::vector<Account>& accounts, int currentAccount, int displayLines,
                         std::int32_t maxMessages) {
    Settings settings = newSettings();
    settings.maxMessages = maxMessages;
    settings.displayLines = static_cast<std::int16_t>(displayLines);
    for (const Account& account : accounts) settings.accounts.append(duplicateAccount(account));
    // Stored as given: the index is narrowed to 16 bits and not checked against the number of
    // accounts.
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

void writeSecretKeys(const CliSettings& settings, const Account& account, std::string_view source,
                     std::string_view command) {
    // Appended, not added: GCC 12 at -O2 takes "[" + a temporary for an overlapping copy
    // (-Wrestrict).
    std::string text = "[";
    text.append(accountGroup(account.userName, account.host)).append("]\n");
    text.append(kSecretSourceKey).append("=").append(source).append("\n");
    // An empty command leaves the key out altogether instead of writing it with an empty value.
    if (!command.empty()) text.append(kSecretCommandKey).append("=").append(command).append("\n");
    writeFileBytes(settings.directory() + "/" + std::string(kExtensionStoreFileName), text);
}

// With a count and a size of zero there is no message to ask about, so the script goes straight
// from STAT to QUIT.
std::vector<PeerStep> emptyListingWith(const std::string& password) {
    return test::then(
        test::loginAndStat(0, 0, {.password = password, .passReply = "+OK logged in\r\n"}),
        test::quit());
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
