#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace postvane {

// FNV-1a of a token: tokens are short, and a listing hashes thousands of
// them, so a hash this simple beats the library's.
inline constexpr std::uint64_t kTokenHashStart = 14695981039346656037ULL;

// Continues `hash` over one byte, and over `text`.
inline std::uint64_t tokenHashByte(std::uint64_t hash, char c) {
    constexpr std::uint64_t kPrime = 1099511628211ULL;
    return (hash ^ static_cast<unsigned char>(c)) * kPrime;
}

inline std::uint64_t tokenHashOver(std::uint64_t hash, std::string_view text) {
    for (const char c : text) hash = tokenHashByte(hash, c);
    return hash;
}

inline std::uint64_t tokenHash(std::string_view text) {
    return tokenHashOver(kTokenHashStart, text);
}

}  // namespace postvane
