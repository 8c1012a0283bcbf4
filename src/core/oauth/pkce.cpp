/*
 * Makes the random values of an authorization request and writes them as Base64url text.
 * makePkcePair and makeState both draw from randomBytes and encode with base64UrlText; the pair
 * also gets its challenge from pkceChallenge. When the kernel gives no bytes, both return none,
 * never a weaker value.
 */
#include "core/oauth/pkce.h"

#include <glib.h>
#include <sys/random.h>

#include <array>
#include <cerrno>
#include <vector>

namespace postvane {
namespace {

constexpr std::string_view kBase64UrlAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
constexpr int kBitsPerDigit = 6;
constexpr unsigned kDigitMask = 0x3f;

constexpr std::size_t kSha256Bytes = 32;

// `count` bytes from the kernel's generator (getrandom, which blocks only
// until it is seeded at boot); none when it has none to give. Not OpenSSL's,
// which a run opens only to secure a connection.
std::optional<std::vector<unsigned char>> randomBytes(std::size_t count) {
    std::vector<unsigned char> bytes(count);
    std::size_t filled = 0;
    while (filled < count) {
        // getrandom may give fewer bytes than asked, so each round asks for the rest behind those
        // already filled; a signal only repeats the round.
        const ssize_t got = getrandom(bytes.data() + filled, count - filled, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return std::nullopt;
        filled += static_cast<std::size_t>(got);
    }
    return bytes;
}

}  // namespace

std::string base64UrlText(std::span<const unsigned char> bytes) {
    std::string text;
    unsigned buffer = 0;
    int bits = 0;
    for (const unsigned char byte : bytes) {
        // Old bits are never cleared: they were written already, and the shift pushes them out of
        // the top while the mask hides them below.
        buffer = (buffer << 8U) | byte;
        bits += 8;
        while (bits >= kBitsPerDigit) {
            bits -= kBitsPerDigit;
            text += kBase64UrlAlphabet[(buffer >> static_cast<unsigned>(bits)) & kDigitMask];
        }
    }
    // Two or four bits can be left; zeros on their right fill the digit. The byte 0xff gives "_"
    // for its first six bits, then 11 becomes 110000, which is 48, "w". For 32 bytes, 42 digits
    // take 252 bits and the last 4 make the 43rd.
    if (bits > 0) {
        const auto shift = static_cast<unsigned>(kBitsPerDigit - bits);
        text += kBase64UrlAlphabet[(buffer << shift) & kDigitMask];
    }
    return text;
}

std::string pkceChallenge(std::string_view verifier) {
    std::array<unsigned char, kSha256Bytes> digest{};
    GChecksum* checksum = g_checksum_new(G_CHECKSUM_SHA256);
    g_checksum_update(checksum, reinterpret_cast<const guchar*>(verifier.data()),
                      static_cast<gssize>(verifier.size()));
    gsize length = digest.size();
    g_checksum_get_digest(checksum, digest.data(), &length);
    g_checksum_free(checksum);
    return base64UrlText(digest);
}

std::optional<PkcePair> makePkcePair() {
    const std::optional<std::vector<unsigned char>> bytes = randomBytes(kPkceVerifierBytes);
    if (!bytes) return std::nullopt;
    PkcePair pair;
    pair.verifier = base64UrlText(*bytes);
    // The hash is over the encoded text, not the raw bytes, because that text is what the server
    // later receives and hashes.
    pair.challenge = pkceChallenge(pair.verifier);
    return pair;
}

std::optional<std::string> makeState() {
    const std::optional<std::vector<unsigned char>> bytes = randomBytes(kStateBytes);
    if (!bytes) return std::nullopt;
    return base64UrlText(*bytes);
}

}  // namespace postvane
