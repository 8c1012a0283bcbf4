#include "core/mail/base64.h"

#include <cstdint>

#include "core/headers/base64_text.h"

namespace postvane {
namespace {

constexpr std::size_t kGroupBytes = 3;
constexpr std::size_t kGroupCharacters = 4;
constexpr unsigned kBitsPerDigit = 6;
constexpr unsigned kDigitMask = 0x3F;
constexpr char kPad = '=';
constexpr std::string_view kDigits =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The four digits of one group of up to three bytes, padded.
void appendGroup(std::string& text, std::string_view group) {
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < kGroupBytes; ++i) {
        bits <<= 8;
        if (i < group.size()) bits |= static_cast<unsigned char>(group[i]);
    }
    const std::size_t digits = group.size() + 1;
    for (std::size_t i = 0; i < kGroupCharacters; ++i) {
        const unsigned shift = kBitsPerDigit * static_cast<unsigned>(kGroupCharacters - 1 - i);
        text += i < digits ? kDigits[(bits >> shift) & kDigitMask] : kPad;
    }
}

}  // namespace

std::string base64Encode(std::string_view bytes) {
    std::string text;
    text.reserve((bytes.size() + kGroupBytes - 1) / kGroupBytes * kGroupCharacters);
    for (std::size_t at = 0; at < bytes.size(); at += kGroupBytes) {
        appendGroup(text, bytes.substr(at, kGroupBytes));
    }
    return text;
}

std::optional<std::string> base64Decode(std::string_view text) {
    if (text.size() % kGroupCharacters != 0) return std::nullopt;
    // The lenient decoder skips what is not a digit, so the text is checked
    // here: the alphabet, then padding in the last one or two places only.
    const std::size_t padding = text.ends_with("==") ? 2 : text.ends_with(kPad) ? 1 : 0;
    for (char c : text.substr(0, text.size() - padding)) {
        if (!isBase64Digit(c)) return std::nullopt;
    }
    return decodeBase64(text);
}

}  // namespace postvane
