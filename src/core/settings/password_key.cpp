/*
 * Looks the variable up on each call and returns the chosen key as a new string.
 */
#include "core/settings/password_key.h"

#include <cstdlib>

namespace postvane {

std::string passwordCipherKey() {
    const char* key = std::getenv(kPasswordCipherKeyVariable);
    if (key != nullptr && *key != '\0') return key;
    return std::string(kDefaultPasswordCipherKey);
}

}  // namespace postvane
