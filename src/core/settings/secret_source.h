#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/settings/accounts_file.h"
#include "core/settings/extension_store.h"

namespace postvane {

// Where an account's password (or OAuth access token) comes from.
enum class SecretSource {
    Stored,   // the accounts file's enciphered password, as always
    Keyring,  // the desktop keyring; the accounts file keeps an empty password
    Command,  // the first line a command of the user's prints
};

// The keys of an account's group in the extension store. A missing source
// is Stored, so an account the store knows nothing of signs in as before.
inline constexpr std::string_view kSecretSourceKey = "secret-source";
inline constexpr std::string_view kSecretCommandKey = "secret-command";

// Where one account's secret comes from, and the command line for Command.
struct SecretSettings {
    SecretSettings() = default;
    SecretSettings(SecretSource from, std::string commandLine = {})
        : source(from), command(std::move(commandLine)) {}

    SecretSource source = SecretSource::Stored;
    std::string command;
    // The store's source value when it names none this program knows (the
    // source then reads as Stored, but no sign-in may use it): kept in the
    // store as it is until a source is chosen.
    std::optional<std::string> unknownSource;

    bool operator==(const SecretSettings&) const = default;
};

// The value the store keeps for `source`: "stored", "keyring" or "command".
std::string_view secretSourceName(SecretSource source);
// The source a stored value names (exactly as secretSourceName writes it);
// none for any other text.
std::optional<SecretSource> parseSecretSource(std::string_view name);
// Every value the source key takes, for a user who wrote another one:
// "stored, keyring or command".
std::string secretSourceNames();

// The secret settings of `account`, from its group (readingGroup). A source
// the store does not name is Stored; one it names in a way this program does
// not know is Stored with `unknownSource` holding the value.
SecretSettings secretSettingsFor(const ExtensionStore& store, const Account& account);

// Keeps `settings` in `account`'s own group (writingGroup). Stored is kept by
// removing the source key, and an empty command by removing its key, so that
// an account that stays with the defaults adds nothing to the store. With
// `unknownSource` the source key is left as it is.
void setSecretSettings(ExtensionStore& store, const Account& account,
                       const SecretSettings& settings);

}  // namespace postvane
