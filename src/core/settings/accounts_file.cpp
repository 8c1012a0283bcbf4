/*
 * Stores the settings as one binary stream and reads them back. No field carries a tag or an
 * offset, so saving and loading, for the file and for each record, must go through the same fields
 * in the same order and widths. The account list calls the two-argument record functions through
 * its callbacks, and these add the password key. What a record leaves out has its default after a
 * load.
 */
#include "core/settings/accounts_file.h"

#include <algorithm>
#include <cerrno>

#include "core/settings/password_key.h"

namespace postvane {
namespace {

std::string cut(const std::string& text) {
    // Counts bytes, not characters: a text of 250 bytes keeps its first 199.
    return text.substr(0, std::min<std::size_t>(text.size(), kMaxAccountText));
}

}  // namespace

void writeAccount(RecordFile& file, const Account& account, std::string_view key) {
    file.writeInt16(account.id);
    file.writeText(account.description);
    file.writeText(account.host);
    file.writeInt16(account.port);
    file.writeText(account.userName);
    file.writeCipherText(account.password, key);
}

std::unique_ptr<Account> readAccount(RecordFile& file, std::string_view key) {
    auto account = std::make_unique<Account>();
    // These reads mirror writeAccount line by line; a field added to one alone would shift
    // everything after it.
    account->id = file.readInt16();
    account->description = file.readText(kAccountTextMaximum);
    account->host = file.readText(kAccountTextMaximum);
    account->port = file.readInt16();
    account->userName = file.readText(kAccountTextMaximum);
    account->password = file.readCipherText(kAccountTextMaximum, key);
    return account;
}

void writeAccount(RecordFile& file, const Account& account) {
    writeAccount(file, account, passwordCipherKey());
}

std::unique_ptr<Account> readAccount(RecordFile& file) {
    return readAccount(file, passwordCipherKey());
}

std::unique_ptr<Account> newAccount() {
    return std::make_unique<Account>();
}

std::unique_ptr<Account> duplicateAccount(const Account& account) {
    return std::make_unique<Account>(account);
}

void assignAccount(Account& target, const Account& source) {
    target.id = source.id;
    target.description = cut(source.description);
    target.host = cut(source.host);
    target.port = source.port;
    target.userName = cut(source.userName);
    target.password = cut(source.password);
    target.signInMethod = source.signInMethod;
    target.unknownSignIn = source.unknownSignIn;
    target.secret = source.secret;
}

Settings newSettings() {
    return Settings();
}

Attempt saveSettings(const std::string& path, const Settings& settings) {
    auto file = RecordFile::openForWriting(path, kPrivateFileMode);
    // errno is taken at once, before another call can change it.
    if (!file) return Attempt::failedWithError(errno);
    file->writeSignature(kAccountsSignature);
    file->writeInt16(settings.displayLines);
    file->writeInt16(settings.currentAccount);
    // The list puts its count first, which tells loadSettings where the records end and the
    // general options begin.
    settings.accounts.writeAll(*file);
    file->writeFlag(settings.showAboutAtStart);
    file->writeInt32(settings.maxMessages);
    file->writeFlag(settings.useApop);
    // No write above is checked on its own; the result of close() decides whether the save
    // succeeded.
    if (file->close()) return Attempt::success();
    return Attempt::failedWithError(file->error());
}

int loadSettings(const std::string& path, Settings& settings) {
    auto file = RecordFile::openForReading(path);
    if (!file) return 0;
    // Both tests come before the first assignment, so a return of 0 leaves the caller's settings
    // alone.
    if (!file->checkSignature(kAccountsSignature)) return 0;
    settings.displayLines = file->readInt16();
    settings.currentAccount = file->readInt16();
    // readAll appends, so without this the old accounts would stay in front of the loaded ones.
    settings.accounts.clearList();
    settings.accounts.readAll(*file);
    settings.showAboutAtStart = file->readFlag();
    settings.maxMessages = file->readInt32();
    settings.useApop = file->readFlag();
    // Counts the items really held, since readAll returns the announced number, which a short file
    // may not reach. With 3 accounts a stored index of 7 becomes 2; with none, any index becomes
    // 0.
    const int count = settings.accounts.itemCount();
    settings.currentAccount = static_cast<std::int16_t>(
        std::clamp<int>(settings.currentAccount, 0, std::max(count - 1, 0)));
    return 1;
}

}  // namespace postvane
