#pragma once

#include <string>
#include <string_view>

namespace postvane {

// Key that files written without POSTVANE_CIPHER_KEY were enciphered with.
inline constexpr std::string_view kDefaultPasswordCipherKey = "Kp7-rW2x!Lm9#Vq4Zt";

// Environment variable that replaces the default password cipher key.
inline constexpr const char* kPasswordCipherKeyVariable = "POSTVANE_CIPHER_KEY";

// The key the stored passwords are enciphered with: POSTVANE_CIPHER_KEY when
// it is set and not empty, else kDefaultPasswordCipherKey. Files enciphered
// under one key read back only under the same key.
std::string passwordCipherKey();

}  // namespace postvane
