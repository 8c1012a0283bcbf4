#include "core/headers/base64_text.h"

#include <cstdint>

namespace postvane {

namespace {

constexpr unsigned kBitsPerDigit = 6;
constexpr unsigned kBitsPerByte = 8;
constexpr int kNoDigit = -1;

int digitValue(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return kNoDigit;
}

}  // namespace

bool isBase64Digit(char c) {
    return digitValue(c) != kNoDigit;
}

std::string decodeBase64(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3 + 3);
    std::uint32_t bits = 0;
    unsigned bitCount = 0;
    for (const char c : text) {
        if (c == '=') {
            bits = 0;  // the padding's zero bits belong to no byte
            bitCount = 0;
            continue;
        }
        const int value = digitValue(c);
        if (value == kNoDigit) continue;
        bits = (bits << kBitsPerDigit) | static_cast<std::uint32_t>(value);
        bitCount += kBitsPerDigit;
        if (bitCount >= kBitsPerByte) {
            bitCount -= kBitsPerByte;
            bytes += static_cast<char>((bits >> bitCount) & 0xFFU);
        }
    }
    return bytes;
}

}  // namespace postvane
