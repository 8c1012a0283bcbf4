/*
 * Runs trimWhiteSpace over a table of inputs and results: only the ends are cut, so "  a b  "
 * gives "a b", and a text of nothing but white space becomes empty.
 */
#include "core/headers/white_space.h"

#include <gtest/gtest.h>

#include <string>

namespace postvane {
namespace {

struct TrimCase {
    std::string text;
    std::string trimmed;
};

const TrimCase kTrimCases[] = {
    {"abc", "abc"}, {"  a b  ", "a b"}, {" \t\n\v\f\rx\r\f\v\n\t ", "x"},
    {"x  ", "x"},   {"  x", "x"},       {" \t\r\n", ""},
    {"", ""},       {"a\xA0", "a\xA0"},  // only the six ASCII white-space bytes count
};

TEST(TrimWhiteSpace, DropsLeadingAndTrailingWhiteSpaceOnly) {
    for (const auto& c : kTrimCases) EXPECT_EQ(trimWhiteSpace(c.text), c.trimmed) << c.text;
}

}  // namespace
}  // namespace postvane
