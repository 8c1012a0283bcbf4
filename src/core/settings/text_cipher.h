#pragma once

#include <span>
#include <string_view>

namespace postvane {

// Key bytes beyond this count are ignored.
inline constexpr std::size_t kMaxCipherKeyLength = 120;

// Enciphers or deciphers `data` in place under `key` (the same call does
// both). The key stream depends only on the key and the byte's position, so
// every call with the same key gives the same bytes and a prefix deciphers on
// its own. An empty key leaves the data unchanged.
void applyTextCipher(std::span<char> data, std::string_view key);

}  // namespace postvane
