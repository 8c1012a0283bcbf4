#include "core/mail/base64.h"

#include <openssl/evp.h>

#include <vector>

namespace postvane {
namespace {

constexpr std::size_t kGroupBytes = 3;
constexpr std::size_t kGroupCharacters = 4;
constexpr char kPad = '=';

bool inAlphabet(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

const unsigned char* bytesOf(std::string_view text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

}  // namespace

std::string base64Encode(std::string_view bytes) {
    const std::size_t groups = (bytes.size() + kGroupBytes - 1) / kGroupBytes;
    // EVP_EncodeBlock writes a terminating zero after the groups.
    std::vector<unsigned char> out(groups * kGroupCharacters + 1);
    const int written = EVP_EncodeBlock(out.data(), bytesOf(bytes), static_cast<int>(bytes.size()));
    return {reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(written)};
}

std::optional<std::string> base64Decode(std::string_view text) {
    if (text.size() % kGroupCharacters != 0) return std::nullopt;
    if (text.empty()) return std::string();
    // EVP_DecodeBlock trims blanks and reads padding as zero bits, so the
    // text is checked here: the alphabet, then padding in the last one or two
    // places only.
    const std::size_t padding = text.ends_with("==") ? 2 : text.ends_with(kPad) ? 1 : 0;
    for (char c : text.substr(0, text.size() - padding)) {
        if (!inAlphabet(c)) return std::nullopt;
    }
    std::vector<unsigned char> out(text.size() / kGroupCharacters * kGroupBytes);
    const int written = EVP_DecodeBlock(out.data(), bytesOf(text), static_cast<int>(text.size()));
    if (written < 0 || static_cast<std::size_t>(written) < padding) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(out.data()),
                       static_cast<std::size_t>(written) - padding);
}

}  // namespace postvane
