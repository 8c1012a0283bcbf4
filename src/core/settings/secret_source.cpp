/*
 * Translates between SecretSource and its stored word, and moves an account's SecretSettings in
 * and out of the extension store. One table serves writing, parsing and the list of accepted
 * words, so the three agree. A read followed by a write keeps an unrecognised source value,
 * because unknownSource travels with the settings and stops the write from touching that key.
 */
#include "core/settings/secret_source.h"

#include <array>
#include <utility>

#include "core/settings/account_identity.h"
#include "core/text/word_list.h"

namespace postvane {
namespace {

constexpr std::array<std::pair<SecretSource, std::string_view>, 4> kSourceNames = {{
    {SecretSource::Stored, "stored"},
    {SecretSource::Keyring, "keyring"},
    {SecretSource::Command, "command"},
    {SecretSource::OAuth, "oauth"},
}};

}  // namespace

std::string_view secretSourceName(SecretSource source) {
    for (const auto& [known, name] : kSourceNames) {
        if (known == source) return name;
    }
    // Reached only for a value that is not in the table; the first entry answers for it, so that
    // entry must remain Stored.
    return kSourceNames[0].second;
}

std::optional<SecretSource> parseSecretSource(std::string_view name) {
    for (const auto& [source, known] : kSourceNames) {
        if (known == name) return source;
    }
    return std::nullopt;
}

std::string secretSourceNames() {
    std::array<std::string_view, kSourceNames.size()> names;
    for (std::size_t index = 0; index < names.size(); ++index)
        names[index] = kSourceNames[index].second;
    return alternativesText(names);
}

SecretSettings secretSettingsFor(const ExtensionStore& store, const Account& account) {
    const std::string group = readingGroup(store, account);
    SecretSettings settings;
    if (const std::optional<std::string> name = store.text(group, kSecretSourceKey)) {
        const std::optional<SecretSource> source = parseSecretSource(*name);
        settings.source = source.value_or(SecretSource::Stored);
        // With "vault" in the store, source becomes Stored and unknownSource "vault"; with
        // "keyring", source alone is set.
        if (!source) settings.unknownSource = *name;
    }
    settings.command = store.text(group, kSecretCommandKey).value_or("");
    return settings;
}

void setSecretSettings(ExtensionStore& store, const Account& account,
                       const SecretSettings& settings) {
    const std::string group = writingGroup(store, account);
    // An unknown source is not ours to replace: the user has not chosen one.
    if (!settings.unknownSource) {
        // Removing the key also clears an earlier choice, so going from Keyring to Stored leaves
        // no "keyring" in this group.
        if (settings.source == SecretSource::Stored) {
            store.remove(group, kSecretSourceKey);
        } else {
            store.setText(group, kSecretSourceKey, secretSourceName(settings.source));
        }
    }
    // The command is written whatever the source is, so switching to another source does not lose
    // it.
    if (settings.command.empty()) {
        store.remove(group, kSecretCommandKey);
    } else {
        store.setText(group, kSecretCommandKey, settings.command);
    }
}

}  // namespace postvane
