/*
 * Reads a decimal number from the start of a text with one index that moves past white space, sign
 * and digits in turn.
 */
#include "core/text/text_to_int.h"

#include <cstdint>

namespace postvane {

namespace {

bool isWhiteSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

int TextToInt(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && isWhiteSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Unsigned arithmetic wraps where a signed accumulator would overflow.
    std::uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10u + static_cast<std::uint32_t>(text[i] - '0');
    }
    if (negative) value = 0u - value;
    // "-5" gives 0 - 5 = 4294967291 unsigned, which converts to -5; "4294967295" gives -1.
    return static_cast<std::int32_t>(value);
}

}  // namespace postvane
