/*
 * Checks that case folding and comparison change only the letters A to Z and leave other bytes,
 * UTF-8 sequences included, as they are.
 */
#include "core/text/ascii_case.h"

#include <gtest/gtest.h>

namespace postvane {
namespace {

TEST(AsciiCase, FoldsOnlyAsciiLetters) {
    EXPECT_EQ(asciiLowerCase("Content-TYPE: UTF-8 \xC3\x89"), "content-type: utf-8 \xC3\x89");
    EXPECT_EQ(asciiUpper('z'), 'Z');
    EXPECT_EQ(asciiUpper('@'), '@');
    EXPECT_EQ(asciiLower('['), '[');  // just past 'Z'
    EXPECT_EQ(asciiLower('\xC9'), '\xC9');
}

TEST(AsciiCase, ComparesWithoutRegardToTheCaseOfAsciiLetters) {
    EXPECT_TRUE(equalsIgnoringAsciiCase("PIPELINING", "Pipelining"));
    EXPECT_FALSE(equalsIgnoringAsciiCase("SASL", "SASL "));
    EXPECT_FALSE(equalsIgnoringAsciiCase("\xC3\xA9", "\xC3\x89"));  // é and É differ
    // '@' (40) and '`' (60) differ by 20 hex, just like a letter's two cases, so a comparison that
    // merely ignored that bit would wrongly match.
    EXPECT_FALSE(equalsIgnoringAsciiCase("a@", "A`"));
    EXPECT_TRUE(startsWithIgnoringAsciiCase("SCRIPT>", "script"));
    EXPECT_FALSE(startsWithIgnoringAsciiCase("scr", "script"));
}

}  // namespace
}  // namespace postvane
