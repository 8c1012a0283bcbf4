#include "core/oauth/pkce.h"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>
#include <vector>

namespace postvane {
namespace {

constexpr std::string_view kBase64UrlAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr int kBitsPerDigit = 6;
constexpr unsigned kDigitMask = 0x3f;

// `count` bytes from the system's generator; none when it has none to give.
std::optional<std::vector<unsigned char>> randomBytes(std::size_t count) {
    std::vector<unsigned char> bytes(count);
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) return std::nullopt;
    return bytes;
}

}  // namespace

std::string base64UrlText(std::span<const unsigned char> bytes) {
    std::string text;
    unsigned buffer = 0;
    int bits = 0;
    for (const unsigned char byte : bytes) {
        buffer = (buffer << 8U) | byte;
        bits += 8;
        while (bits >= kBitsPerDigit) {
            bits -= kBitsPerDigit;
            text += kBase64UrlAlphabet[(buffer >> static_cast<unsigned>(bits)) & kDigitMask];
        }
    }
    if (bits > 0) {
        const auto shift = static_cast<unsigned>(kBitsPerDigit - bits);
        text += kBase64UrlAlphabet[(buffer << shift) & kDigitMask];
    }
    return text;
}

std::string pkceChallenge(std::string_view verifier) {
    std::array<unsigned char, SHA256_DIGEST_LENGTH> digest{};
    SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest.data());
    return base64UrlText(digest);
}

std::optional<PkcePair> makePkcePair() {
    const std::optional<std::vector<unsigned char>> bytes = randomBytes(kPkceVerifierBytes);
    if (!bytes) return std::nullopt;
    PkcePair pair;
    pair.verifier = base64UrlText(*bytes);
    pair.challenge = pkceChallenge(pair.verifier);
    return pair;
}

std::optional<std::string> makeState() {
    const std::optional<std::vector<unsigned char>> bytes = randomBytes(kStateBytes);
    if (!bytes) return std::nullopt;
    return base64UrlText(*bytes);
}

}  // namespace postvane
