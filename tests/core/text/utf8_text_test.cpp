#include "core/text/utf8_text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace postvane {
namespace {

struct ValidityCase {
    std::string_view bytes;
    bool valid;
};
constexpr ValidityCase kValidityCases[] = {
    {"", true},
    {"plain ascii", true},
    {"caf\xC3\xA9", true},        // é
    {"\xE2\x82\xAC", true},       // €
    {"\xF0\x9F\x98\x80", true},   // U+1F600
    {"caf\xE9", false},           // Latin-1 é
    {"\xC3", false},              // sequence cut short
    {"\xC0\xAF", false},          // overlong '/'
    {"\xE0\x80\xAF", false},      // overlong, three bytes
    {"\xED\xA0\x80", false},      // surrogate
    {"\xF4\x90\x80\x80", false},  // above U+10FFFF
    {"\x80", false},              // stray continuation byte
};

TEST(Utf8Text, RecognisesWellFormedUtf8Only) {
    for (auto [bytes, valid] : kValidityCases) {
        EXPECT_EQ(isValidUtf8(bytes), valid) << testing::PrintToString(bytes);
    }
}

struct CutCase {
    std::string_view bytes;
    std::size_t limit;
    std::size_t length;
};
constexpr CutCase kCutCases[] = {
    {"abc", 5, 3},
    {"abc", 2, 2},
    {"a\xC3\xA9", 2, 1},  // é would straddle the limit
    {"a\xC3\xA9", 3, 3},
    {"\xE2\x82\xAC\xE2\x82\xAC", 5, 3},  // second € does not fit
    {"x\xF0\x9F\x98\x80", 4, 1},
    {"caf\xE9\xE9", 4, 4},  // not UTF-8: cut at the byte limit
    {"abc", 0, 0},
};

TEST(Utf8Text, CutsAtACharacterBoundaryWithinTheLimit) {
    for (auto [bytes, limit, length] : kCutCases) {
        EXPECT_EQ(utf8CutLength(bytes, limit), length)
            << testing::PrintToString(bytes) << " limit " << limit;
    }
}

struct ReplacementCase {
    std::string_view bytes;
    std::string_view replaced;
    std::string_view cutDropped;
};
constexpr ReplacementCase kReplacementCases[] = {
    {"caf\xC3\xA9", "café", "café"},
    {"a\xFFz", "a\uFFFDz", "a\uFFFDz"},
    // One U+FFFD for each maximal start of a sequence, as browsers read it.
    {"a\xE2\x82z", "a\uFFFDz", "a\uFFFDz"},
    {"\xF0\x9F\x98", "\uFFFD", ""},
    {"\xC0\xAF", "\uFFFD\uFFFD", "\uFFFD\uFFFD"},                  // overlong: no sequence starts
    {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD", "\uFFFD\uFFFD\uFFFD"},  // surrogate
    {"ab\xC3", "ab\uFFFD", "ab"},
    {"\xC3\xC3\xA9", "\uFFFDé", "\uFFFDé"},
};

TEST(Utf8Text, ReplacesEachBrokenSequenceOnceAndDropsACutEndWhenAsked) {
    for (auto [bytes, replaced, cutDropped] : kReplacementCases) {
        EXPECT_EQ(utf8WithReplacement(bytes), replaced) << testing::PrintToString(bytes);
        EXPECT_EQ(utf8WithReplacement(bytes, /*dropCutEnd=*/true), cutDropped)
            << testing::PrintToString(bytes);
    }
}

TEST(Utf8Text, AppendsEachLengthOfSequence) {
    std::string text;
    for (const char32_t codePoint : {U'a', U'é', U'€', U'📬'}) appendUtf8(text, codePoint);
    EXPECT_EQ(text, "aé€📬");
}

}  // namespace
}  // namespace postvane
