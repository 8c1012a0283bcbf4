/*
 * Checks findSubstringEnd against a table of texts and patterns, then against views that stop
 * inside a longer buffer. A result is the index just past the first match, which leaves 0 free to
 * mean no match, since a non-empty pattern found in the text ends at 1 or later.
 */
#include "core/headers/substring_search.h"

#include <gtest/gtest.h>

#include <string>

#include "core/headers/exact_bytes.h"

namespace postvane {
namespace {

using namespace std::string_literals;

struct SearchCase {
    std::string text;
    std::string pattern;
    std::size_t end;
};

const SearchCase kSearchCases[] = {
    {"abcabc", "bc", 3},   {"abc", "abc", 3}, {"xxabc", "abc", 5},     {"aaab", "aab", 4},
    {"ababac", "abac", 6}, {"abc", "abd", 0}, {"ab", "abc", 0},        {"abc", "", 0},
    {"", "a", 0},          {"ABC", "abc", 0}, {"a\0b\0c"s, "\0c"s, 5}, {"a\r\n\r\n", "\r\n\r\n", 5},
};

TEST(FindSubstringEnd, GivesTheIndexPastTheFirstOccurrenceOrZero) {
    for (const auto& c : kSearchCases) {
        const test::ExactBytes text(c.text);
        EXPECT_EQ(findSubstringEnd(text.view(), c.pattern), c.end) << c.text << " / " << c.pattern;
    }
}

TEST(FindSubstringEnd, LooksOnlyAtTheGivenLength) {
    const std::string buffer = "abcdef";
    // This view is "abc", so the "d" behind it in the buffer must not complete a match; with one
    // character more, "cd" ends at 4.
    EXPECT_EQ(findSubstringEnd(std::string_view(buffer.data(), 3), "cd"), 0u);
    EXPECT_EQ(findSubstringEnd(std::string_view(buffer.data(), 4), "cd"), 4u);
}

}  // namespace
}  // namespace postvane
