/*
 * Pins down how raw header text is searched: one field by name, several names in one scan, and the
 * place where the body begins. findHeaderField is checked against a table of literal results and
 * then serves as the reference for findHeaderFields and findWholeHeaderFields, so a mistake in it
 * shows up in the table first. Whole values are compared after cutHeaderValue has shortened them
 * to the raw limit. Most inputs go through ExactBytes, so that a scan running off the end is
 * reported.
 */
#include "core/headers/header_text.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>

#include "core/headers/exact_bytes.h"

namespace postvane {
namespace {

using namespace std::string_literals;
using test::ExactBytes;

// One value and one name exactly at their limits, and one of each a character past them. The
// labels below, and the folded case that expects 200 + 1 + 48 characters, take the value limit to
// be 249, so a new limit means reworking those cases. They must stay above kFieldCases, which
// copies them during initialisation in order of definition.
const std::string k249(kMaxHeaderValueLength, 'v');
const std::string k250(kMaxHeaderValueLength + 1, 'v');
const std::string kName49(kMaxHeaderNameLength, 'N');
const std::string kName50(kMaxHeaderNameLength + 1, 'N');

struct FieldCase {
    const char* what;
    std::string name;
    std::string text;
    // nullopt means the field was not found within the limits; an empty string means it is there
    // without a value.
    std::optional<std::string> value;
};

// A value counts only once its CR has been seen, so "Subject: x" at the end of the text gives
// nothing and "Subject: x" plus CR gives "x". A name runs up to the next colon, even over a line
// end: after "junk" the name read is "junk", CR LF, "From", which hides that From. A folded value
// is cut after joining: 248 letters and the joining blank make 249, and the blank at the cut is
// then trimmed, leaving 248.
const FieldCase kFieldCases[] = {
    {"plain field", "From", "Date: x\r\nFrom: Ann <a@b.c>\r\n\r\n", "Ann <a@b.c>"},
    {"name in lower case", "From", "from: a@b.c\r\n", "a@b.c"},
    {"wanted name in other case", "SUBJECT", "Subject: hi\r\n", "hi"},
    {"non-letters compared exactly", "X-A", "X_A: 1\r\n", std::nullopt},
    {"blank before the colon", "Subject", "Subject : hi\r\nFrom: a\r\n", std::nullopt},
    {"blank before the name", "Subject", "From: a\r\n Subject: hi\r\n", std::nullopt},
    {"first of two fields wins", "Subject", "Subject: one\r\nSubject: two\r\n", "one"},
    {"name is a prefix only", "From", "From-X: a\r\nFrom: b\r\n", "b"},
    {"empty value", "Subject", "Subject:\r\nFrom: a\r\n", ""},
    {"blank value", "Subject", "Subject:   \t\r\n", ""},
    {"one character between blanks", "Subject", "Subject:  x  \r\n", "x"},
    {"tabs skipped, value trimmed", "Subject", "Subject:\t\tx y\t \r\n", "x y"},
    {"value line of 249", "Subject", "Subject: " + k249 + "\r\n", k249},
    {"value line of 250", "Subject", "Subject: " + k250 + "\r\n", std::nullopt},
    {"blanks before the value do not count", "Subject", "Subject:     " + k249 + "\r\n", k249},
    {"250 ends the search for later fields", "From", "X: " + k250 + "\r\nFrom: a\r\n",
     std::nullopt},
    {"249 in an earlier field is passed over", "From", "X: " + k249 + "\r\nFrom: a\r\n", "a"},
    {"name of 49", kName49, kName49 + ": x\r\n", "x"},
    {"name of 50", kName50, kName50 + ": x\r\n", std::nullopt},
    {"name of 50 ends the search", "From", kName50 + ": x\r\nFrom: a\r\n", std::nullopt},
    {"line without colon swallows the next name", "From", "junk\r\nFrom: a\r\n", std::nullopt},
    {"LF-only lines", "From", "From: a\nSubject: b\n\n", std::nullopt},
    {"folded field joined with single blanks", "Subject",
     "Subject: first  \r\n second\r\n\t \tthird\r\nFrom: a\r\n", "first second third"},
    {"field after a folded field", "From", "Received: by x\r\n\tfor y\r\n  ; z\r\nFrom: a\r\n",
     "a"},
    {"blank continuation line adds nothing", "Subject", "Subject: a\r\n \r\n b\r\n", "a b"},
    {"folded value cut to 249", "Subject",
     "Subject: " + std::string(200, 'a') + "\r\n " + std::string(100, 'b') + "\r\n",
     std::string(200, 'a') + " " + std::string(48, 'b')},
    {"cut at a joining blank leaves no trailing blank", "Subject",
     "Subject: " + std::string(248, 'a') + "\r\n b\r\n", std::string(248, 'a')},
    {"continuation line of 250 ends the search", "From",
     "Subject: a\r\n " + k250 + "\r\nFrom: b\r\n", std::nullopt},
    // The scan must stop at the end of the text, wherever that falls.
    {"CR as the last byte", "Subject", "Subject: x\r", "x"},
    {"CR as the last byte, field not there", "From", "Subject: x\r", std::nullopt},
    {"text without CR", "Subject", "Subject: x", std::nullopt},
    {"colon as the last byte", "Subject", "Subject:", std::nullopt},
    {"blanks up to the end", "Subject", "Subject:   ", std::nullopt},
    {"name up to the end", "Subject", "Subje", std::nullopt},
    {"folded line ends the text", "Subject", "Subject: a\r\n b", std::nullopt},
    {"continuation blank as the last byte", "Subject", "Subject: a\r\n ", std::nullopt},
    {"NUL inside a value is kept", "From", "From: a\0b\r\nSubject: s\r\n"s, "a\0b"s},
    {"NUL does not end the text", "Subject", "From: a\0b\r\nSubject: s\r\n"s, "s"},
    {"empty text", "From", "", std::nullopt},
};

TEST(FindHeaderField, FindsTheFirstFieldOfTheNameWithinTheLimits) {
    for (const auto& c : kFieldCases) {
        const ExactBytes text(c.text);
        EXPECT_EQ(findHeaderField(c.name, text.view()), c.value) << c.what;
    }
}

// The views end 12 and 13 bytes into a longer buffer whose next bytes are valid header text. A
// scan that ignored the length would cause no memory error here but would return "abc" too early
// or find the From field, so the results themselves have to show it.
TEST(FindHeaderField, ReadsNothingBeyondTheGivenLength) {
    const std::string buffer = "Subject: abc\r\nFrom: a\r\n";
    const std::string_view upToValue(buffer.data(), buffer.find('\r'));
    const std::string_view upToCr(buffer.data(), buffer.find('\r') + 1);
    EXPECT_EQ(findHeaderField("Subject", upToValue), std::nullopt);
    EXPECT_EQ(findHeaderField("Subject", upToCr), "abc");
    EXPECT_EQ(findHeaderField("From", upToCr), std::nullopt);
}

// The one-scan look-up of several fields must give what a look-up of each
// field alone gives, whatever comes before, between and after them: a field
// given twice, names in other cases, folded lines, lines past the limits, a
// line without CR (which ends either scan at the same place).
TEST(FindHeaderFields, GivesForEachNameWhatALookUpOfThatNameAloneGives) {
    const std::string pieces[] = {
        "Date: Fri, 5 Mar 1999 09:05:07 +0100\r\n",
        "From: Ann <a@b.c>\r\n",
        "from: second@b.c\r\n",
        "SUBJECT: Hello\r\n",
        "Subject: folded\r\n  on two lines\r\n",
        "X-Other: x\r\n",
        "Subject: " + k250 + "\r\n",
        kName50 + ": too long a name\r\n",
        "From: no carriage return\n",
        "Received: from here\r\n\tby there\r\n",
        "Date:\r\n",
        "\r\n",
        "Subject: " + std::string(200, 'a') + "\r\n " + std::string(100, 'b') + "\r\n",
        "From: " + std::string(248, 'f') + "\r\n " + k249 + "\r\n",
    };
    const std::array<std::string_view, 3> names = {"Date", "From", "Subject"};
    std::uint32_t seed = 12345;
    // A fixed seed and wrapping 32-bit arithmetic give the same texts on each run, so a failure
    // can be repeated.
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const std::uint32_t lines = next() % 7;
        // The lowest bit of this generator flips with each call, and there are 14 pieces, an even
        // number; without the shift, odd and even pieces would follow a fixed pattern.
        for (std::uint32_t i = 0; i < lines; ++i) text += pieces[(next() >> 8) % std::size(pieces)];
        const ExactBytes bytes(text);
        const auto together = findHeaderFields(names, bytes.view());
        const auto whole = findWholeHeaderFields(names, bytes.view());
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::optional<std::string> alone = findHeaderField(names[i], bytes.view());
            EXPECT_EQ(together[i], alone) << names[i] << " in " << text;
            // Must be an ASSERT: the comparison below dereferences alone on the strength of
            // whole[i] holding a value.
            ASSERT_EQ(whole[i].has_value(), alone.has_value()) << names[i] << " in " << text;
            if (whole[i]) {
                EXPECT_EQ(cutHeaderValue(*whole[i]), *alone) << names[i] << " in " << text;
            }
        }
    }
}

// Thirty-one lines of 200 joined by 30 blanks make 6230 characters, more than the whole-value
// limit, while each line stays under the limit for a single line and so does not end the search.
// The 402 characters compared are two lines, each with its joining blank.
TEST(FindWholeHeaderFields, JoinsAFoldedFieldPastTheRawLimitUpToItsOwn) {
    const std::array<std::string_view, 1> subject = {"Subject"};
    const std::string line(200, 'w');
    std::string folded = "Subject: " + line;
    for (int i = 0; i < 30; ++i) folded += "\r\n " + line;
    folded += "\r\nFrom: a\r\n";
    const auto [whole] = findWholeHeaderFields(subject, folded);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->size(), kMaxWholeValueLength);
    EXPECT_EQ(whole->substr(0, 402), line + " " + line + " ");
    EXPECT_EQ(cutHeaderValue(*whole), findHeaderField("Subject", folded));
}

struct SeparatorCase {
    std::string text;
    // Offset just past the separator, where the body starts: "A: b" and CR LF CR LF give 4 + 4 =
    // 8, and LF LF gives 6.
    std::optional<std::size_t> end;
};

const SeparatorCase kSeparatorCases[] = {
    {"A: b\r\n\r\nbody", 8},
    {"A: b\n\nbody", 6},
    {"A: b\n\nC: d\r\n\r\nbody", 14},  // CR LF CR LF wins over an earlier LF LF
    {"A: b\r\n\nbody", 7},             // LF CR LF is no CR LF CR LF
    {"A: b\r\nbody", std::nullopt},
    {"\r\n\r\n", 4},
    {"\r\n\r", std::nullopt},
    {"", std::nullopt},
};

TEST(FindHeaderBodySeparator, PrefersCrLfPairsThenLfPairs) {
    for (const auto& c : kSeparatorCases) {
        const ExactBytes text(c.text);
        EXPECT_EQ(findHeaderBodySeparator(text.view()), c.end) << c.text;
    }
}

}  // namespace
}  // namespace postvane
