#pragma once

#include <optional>
#include <string>
#include <utility>

namespace postvane {

// Where an account's password (or OAuth access token) comes from.
enum class SecretSource {
    Stored,   // the accounts file's enciphered password, as always
    Keyring,  // the desktop keyring; the accounts file keeps an empty password
    Command,  // the first line a command of the user's prints
    OAuth,    // an OAuth 2 access token that Postvane itself gets from the
              // account's provider (OAuthSettings), renewed with a refresh
              // token kept in the keyring
};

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

}  // namespace postvane
