/*
 * Collects Base64 digits six bits at a time and hands out a byte as soon as eight are waiting.
 * Every character is looked up in one table built at compile time, where a negative entry marks
 * whatever is not a digit. The decoder and the digit test share that table, so they agree on the
 * alphabet.
 */
#include "core/headers/base64_text.h"

#include <array>
#include <cstdint>

namespace postvane {

namespace {

constexpr unsigned kBitsPerDigit = 6;
constexpr unsigned kBitsPerByte = 8;
constexpr std::int8_t kNoDigit = -1;
constexpr std::int8_t kPadding = -2;
constexpr std::string_view kDigits =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each byte's value as a digit, kPadding for '=', kNoDigit for the rest.
constexpr std::array<std::int8_t, 256> kDigitValues = [] {
    std::array<std::int8_t, 256> values{};
    values.fill(kNoDigit);
    for (std::size_t i = 0; i < kDigits.size(); ++i) {
        values[static_cast<unsigned char>(kDigits[i])] = static_cast<std::int8_t>(i);
    }
    values['='] = kPadding;
    return values;
}();

std::int8_t digitValue(char c) {
    // The cast keeps the index at 0 to 255; where char is signed, a byte from 0x80 up would
    // otherwise index below the table.
    return kDigitValues[static_cast<unsigned char>(c)];
}

}  // namespace

bool isBase64Digit(char c) {
    return digitValue(c) >= 0;
}

std::string decodeBase64(std::string_view text) {
    // Room for the most the digits can give, cut to `length` at the end: 7 digits reserve 6 bytes
    // and fill 5.
    std::string bytes(text.size() / 4 * 3 + 3, '\0');
    std::size_t length = 0;
    std::uint32_t bits = 0;
    unsigned bitCount = 0;
    for (const char c : text) {
        const std::int8_t value = digitValue(c);
        if (value == kPadding) {
            bits = 0;  // the padding's zero bits belong to no byte
            bitCount = 0;
        }
        if (value < 0) continue;
        bits = (bits << kBitsPerDigit) | static_cast<std::uint32_t>(value);
        bitCount += kBitsPerDigit;
        if (bitCount >= kBitsPerByte) {
            bitCount -= kBitsPerByte;
            // "QQ" has put in the 12 bits 010000010000 here; shifting out the 4 still waiting
            // leaves 65, 'A'. The mask drops bits of bytes already written.
            bytes[length++] = static_cast<char>((bits >> bitCount) & 0xFFU);
        }
    }
    bytes.resize(length);
    return bytes;
}

}  // namespace postvane
