#include "core/text/text_to_int.h"

#include <gtest/gtest.h>

#include <climits>
#include <string_view>

namespace postvane {
namespace {

struct TextToIntCase {
    std::string_view text;
    int value;
};

const TextToIntCase kCases[] = {
    {"  -12x", -12},
    {"abc", 0},
    {"", 0},
    {"250", 250},
    {"+7", 7},
    {"-", 0},
    {"+", 0},
    {"- 5", 0},  // the digits must follow the sign
    {"--5", 0},
    {" \t\n\v\f\r42", 42},  // every white-space character is skipped
    {"12 34", 12},
    {"007", 7},
    {"70000", 70000},  // narrowing is the caller's matter
    {"2147483647", INT_MAX},
    {"-2147483648", INT_MIN},
    {"2147483648", INT_MIN},  // beyond 32 bits the value wraps
    {"4294967297", 1},
    {"99999999999999999999", 1661992959},  // that number modulo 2^32
};

TEST(TextToInt, ReadsADecimalNumberAsControlsHoldIt) {
    for (auto [text, value] : kCases) EXPECT_EQ(TextToInt(text), value) << '"' << text << '"';
}

}  // namespace
}  // namespace postvane
