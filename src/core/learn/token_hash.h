#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace postvane {

// FNV-1a of a token: tokens are short, and a listing hashes thousands of
// them, so a hash this simple beats the library's.
inline std::size_t tokenHash(std::string_view text) {
    constexpr std::uint64_t kOffset = 14695981039346656037ULL;
    constexpr std::uint64_t kPrime = 1099511628211ULL;
    std::uint64_t hash = kOffset;
    for (const char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * kPrime;
    return static_cast<std::size_t>(hash);
}

}  // namespace postvane
