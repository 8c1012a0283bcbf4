#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace postvane {

// A password or access token fetched from outside the program (the keyring,
// a command), or why it could not be had.
struct ObtainedSecret {
    // The secret itself; none on failure.
    std::optional<std::string> secret;
    // The user confirmed a Cancel while waiting for it.
    bool cancelled = false;
    // It was had, but it (or the user name it goes with) holds what cannot
    // be sent inside a command line; `failure` says which.
    bool unsendable = false;
    // Where the secret is looked for there is none (no keyring item).
    bool notFound = false;
    // The provider refused the account's stored sign-in (an OAuth refresh
    // token it no longer takes): only a new sign-in can mend it.
    bool signInAgain = false;
    // Why there is no secret, in words for the user. Never holds the secret.
    std::string failure;
};

// A time limit in the words of a failure: "30 seconds", or "300 ms" when it
// is not a whole number of seconds.
std::string timeLimitText(std::chrono::milliseconds limit);

}  // namespace postvane
