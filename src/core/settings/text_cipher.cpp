/*
 * XORs the data with a key stream drawn from a working copy of the key that changes after each
 * byte. The stream never takes in the data, which is why one routine serves both directions.
 */
#include "core/settings/text_cipher.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace postvane {

void applyTextCipher(std::span<char> data, std::string_view key) {
    const std::size_t m = std::min(key.size(), kMaxCipherKeyLength);
    if (m == 0) return;
    std::array<std::uint8_t, kMaxCipherKeyLength> w{};
    std::copy_n(key.begin(), m, w.begin());
    std::size_t j = 0;
    for (char& byte : data) {
        const auto t = static_cast<std::uint8_t>((w[0] * j) % 256 ^ w[j]);
        byte = static_cast<char>(static_cast<std::uint8_t>(byte) ^ t);
        // The last position wraps round to w[0], which this pass has already changed when m is
        // above 1, so the order of updates is part of the format.
        const std::uint8_t next = j < m - 1 ? w[j + 1] : w[0];
        w[j] = static_cast<std::uint8_t>(w[j] + next);
        if (++j == m) j = 0;
    }
}

}  // namespace postvane
