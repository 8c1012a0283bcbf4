#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "core/settings/accounts_file.h"
#include "core/settings/extension_store.h"
#include "core/settings/secret_settings.h"

namespace postvane {

// The keys of an account's group in the extension store. A missing source
// is Stored, so an account the store knows nothing of signs in as before.
inline constexpr std::string_view kSecretSourceKey = "secret-source";
inline constexpr std::string_view kSecretCommandKey = "secret-command";

// The value the store keeps for `source`: "stored", "keyring", "command" or
// "oauth".
std::string_view secretSourceName(SecretSource source);
// The source a stored value names (exactly as secretSourceName writes it);
// none for any other text.
std::optional<SecretSource> parseSecretSource(std::string_view name);
// Every value the source key takes, for a user who wrote another one:
// "stored, keyring, command or oauth".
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
