#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/settings/item_list.h"
#include "core/settings/oauth_settings.h"
#include "core/settings/record_file.h"
#include "core/settings/secret_settings.h"
#include "core/settings/sign_in_method.h"
#include "core/text/attempt.h"

namespace postvane {

// The accounts file starts with these 13 bytes.
inline constexpr std::string_view kAccountsSignature =
    "\x1A"
    "KELDAROWNCnf";

// Longest text of an account, and the maximum its texts are read with.
inline constexpr int kMaxAccountText = 199;
inline constexpr int kAccountTextMaximum = kMaxAccountText + 1;

inline constexpr std::int16_t kDefaultPop3Port = 110;
inline constexpr std::int32_t kDefaultMaxMessages = 100;
inline constexpr int kAccountsInitialCapacity = 20;
inline constexpr int kAccountsGrowthStep = 5;

// One POP3 mailbox. The password is plain in memory, enciphered in the file.
struct Account {
    std::int16_t id = 0;
    std::string description;
    std::string host;
    std::int16_t port = kDefaultPop3Port;
    std::string userName;
    std::string password;
    // Not in the accounts file, whose records keep their format: the
    // extension store holds it (account_extensions.h).
    SignInMethod signInMethod = SignInMethod::Automatic;
    // The store's sign-in value when it names no method (signInMethod then
    // reads Automatic, but no sign-in may use it): kept in the store as it is
    // until a method is chosen.
    std::optional<std::string> unknownSignIn;
    // Where its password comes from: the extension store holds it too.
    SecretSettings secret;
    // Its provider and client for SecretSource::OAuth: in the store too.
    OAuthSettings oauth;

    bool operator==(const Account&) const = default;
};

// Writes one account record: id, description, host, port, user name, and the
// password enciphered under `key`.
void writeAccount(RecordFile& file, const Account& account, std::string_view key);
// Reads one account record; texts keep at most kMaxAccountText bytes. Fields
// past the end of the file read as 0 and empty.
std::unique_ptr<Account> readAccount(RecordFile& file, std::string_view key);

// Writes and reads account records under passwordCipherKey().
void writeAccount(RecordFile& file, const Account& account);
std::unique_ptr<Account> readAccount(RecordFile& file);

// Everything the preferences dialog sets: the accounts and the general options.
struct Settings {
    std::int16_t displayLines = 0;
    ItemList<Account> accounts{
        kAccountsInitialCapacity, kAccountsGrowthStep,
        [](RecordFile& file, const Account& account) { writeAccount(file, account); },
        [](RecordFile& file) { return readAccount(file); }};
    std::int16_t currentAccount = 0;
    bool showAboutAtStart = true;
    std::int32_t maxMessages = kDefaultMaxMessages;
    bool useApop = false;
};

// A new account with the defaults: id 0, port 110, empty texts.
std::unique_ptr<Account> newAccount();

// A copy of every field of `account`.
std::unique_ptr<Account> duplicateAccount(const Account& account);

// Copies every field of `source` into `target`, each text cut to
// kMaxAccountText bytes as the target's buffers hold.
void assignAccount(Account& target, const Account& source);

// New settings with the defaults and no accounts.
Settings newSettings();

// Writes the whole accounts file at `path` (mode 0600: it holds passwords),
// replacing the old file only once the new one is complete on disk.
// Fails, the old file then staying as it was, with the errno value that
// tells why the file could not be written.
Attempt saveSettings(const std::string& path, const Settings& settings);

// Reads the whole accounts file at `path` into `settings`, replacing its
// accounts. Returns 1 when the file opened and its signature matched (fields
// the file lacks read as 0, off and empty, and currentAccount is brought into
// the list); 0 otherwise, `settings` then untouched.
int loadSettings(const std::string& path, Settings& settings);

}  // namespace postvane
