/*
 * Checks the parsing of message dates, from tokens to the finished date. nextDateToken splits a
 * text into words, four parsers named A to D each accept certain layouts, and parseMessageDate
 * gives the result of the first that accepts. One table serves both date tests: it lists for each
 * text the forms that accept it and the date expected. The forms overlap, so a change to one can
 * alter which form a text is read by.
 */
#include "core/headers/date_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/headers/date_printer.h"

namespace postvane {

namespace {

struct TokenCase {
    std::string text;
    std::vector<std::string> tokens;
};

// '+' and '-' belong to tokens, so "+0100" and "15-Nov-94" stay whole, while '_', '/', quotes and
// parentheses separate. The excess of an overlong run is thrown away, not returned as a second
// token: after the cut run of 'x' comes "y".
const TokenCase kTokenCases[] = {
    {"08:12:31", {"08", "12", "31"}},
    {"15-Nov-94", {"15-Nov-94"}},
    {"Tue, 15 Nov 1994 08:12:31 +0100 (GMT)",
     {"Tue", "15", "Nov", "1994", "08", "12", "31", "+0100", "GMT"}},
    {"\t/a.b_c\"d", {"a", "b", "c", "d"}},
    {std::string(25, 'x') + " y", {std::string(kMaxDateTokenLength, 'x'), "y"}},
    {"", {}},
    {" ,:;().", {}},
};

TEST(NextDateToken, SplitsAtNonTokenCharactersAndCutsLongRuns) {
    for (const auto& c : kTokenCases) {
        std::vector<std::string> tokens;
        std::size_t position = 0;
        std::string token;
        while (nextDateToken(c.text, position, token)) tokens.push_back(token);
        EXPECT_EQ(tokens, c.tokens) << c.text;
        // The call that returns false also empties the token and leaves the position at the end of
        // the text.
        EXPECT_EQ(token, "") << c.text;
        EXPECT_EQ(position, c.text.size()) << c.text;
    }
}

struct DateCase {
    std::string_view text;
    // The letters of the accepting forms in the order A to D; empty when the text is refused.
    std::string_view acceptingForms;
    MessageDate date;  // as parseMessageDate gives it, when some form accepts
};

// Numbers are narrowed to their field before they are checked: 300 seconds are stored as 300 - 256
// = 44, and day 257 passes as 1, while day 0 is refused. Years 0 to 69 become 2000 to 2069, 70 to
// 99 become 1970 to 1999, and others stay. With HH:MM form A checks a given weekday, with HHMM it
// does not. Forms B and C take the years 1970 to 2099. Form D wants a year below 100 and a time
// with seconds.
constexpr DateCase kDateCases[] = {
    // Form A
    {"Tue, 15 Nov 1994 08:12:31 GMT", "AB", {15, 11, 1994, 8, 12, 31}},
    {"Tue,15 Nov 1994 08.12.31 (GMT)", "AB", {15, 11, 1994, 8, 12, 31}},
    {"Sat, 15 Nov 1994 08:12:31 GMT", "", {}},
    {"15 Nov 94 08:12", "A", {15, 11, 1994, 8, 12, 0}},
    {"15 Nov 05 08:12", "A", {15, 11, 2005, 8, 12, 0}},
    {"15 Nov 0 08:12", "A", {15, 11, 2000, 8, 12, 0}},
    {"15 Nov 69 08:12", "A", {15, 11, 2069, 8, 12, 0}},
    {"15 Nov 70 08:12", "A", {15, 11, 1970, 8, 12, 0}},
    {"15 Nov 99 08:12", "A", {15, 11, 1999, 8, 12, 0}},
    {"15 Nov 100 08:12", "A", {15, 11, 100, 8, 12, 0}},
    {"15 Nov -1 08:12", "A", {15, 11, -1, 8, 12, 0}},
    {"15 Nov 65537 08:12", "A", {15, 11, 2001, 8, 12, 0}},  // stored as 1, then expanded
    {"Tue, 15 Nov 1994 0812 GMT", "A", {15, 11, 1994, 8, 12, 0}},
    {"Sat, 15 Nov 1994 0812", "A", {15, 11, 1994, 8, 12, 0}},  // HHMM: no weekday check
    {"15 Nov 1994 9960", "A", {15, 11, 1994, 99, 60, 0}},      // HHMM: no range check
    {"32 Nov 1994 0812", "", {}},                              // HHMM keeps an earlier failure
    {"Tue, 15 Nov 1994 08:12 +0100", "A", {15, 11, 1994, 8, 12, 0}},
    {"15 Nov 1994 08:12 -0500", "A", {15, 11, 1994, 8, 12, 0}},
    {"15 Nov 1994 08:12 GMT", "A", {15, 11, 1994, 8, 12, 0}},
    {"Tue, 15 Nov 1994 08:12:60", "A", {15, 11, 1994, 8, 12, 60}},
    {"15 Nov 1994 08:12:300", "A", {15, 11, 1994, 8, 12, 44}},
    {"257 Nov 1994 08:12", "A", {1, 11, 1994, 8, 12, 0}},
    {"0 Nov 1994 08:12", "", {}},
    {"31 Nov 1994 08:12", "A", {31, 11, 1994, 8, 12, 0}},
    {"32 Nov 1994 08:12", "", {}},
    {"15 Nov 1994 23:59", "A", {15, 11, 1994, 23, 59, 0}},
    {"15 Nov 1994 24:00", "", {}},
    {"15 Nov 1994 08:60", "", {}},
    {"15 Nov 1994 256:00", "A", {15, 11, 1994, 0, 0, 0}},
    {"15 Nov 1994 -1:00", "", {}},
    {"15 Nov 1994 08", "", {}},
    {"15 Nov 1994", "", {}},
    {"Fri, 31 Feb 1995 08:12:31", "AB", {31, 2, 1995, 8, 12, 31}},  // runs on to 3 March
    {"Sat, 31 Feb 1996 08:12:31", "AB", {31, 2, 1996, 8, 12, 31}},  // 2 March, leap year
    {"Sat, 31 Feb 1995 08:12:31", "", {}},
    // Form B's years
    {"Thu, 1 Jan 1970 00:00:00", "AB", {1, 1, 1970, 0, 0, 0}},
    {"Wed, 31 Dec 1969 23:59:59", "A", {31, 12, 1969, 23, 59, 59}},
    {"Thu, 31 Dec 2099 23:59:59", "AB", {31, 12, 2099, 23, 59, 59}},
    {"Mon, 15 Nov 2100 08:12:31", "A", {15, 11, 2100, 8, 12, 31}},
    // Form C
    {"Tue Nov 15 08:12:31 1994", "C", {15, 11, 1994, 8, 12, 31}},
    {"Wed Nov 15 08:12:31 1994", "", {}},
    {"Thu Jan 1 00:00:00 1970", "C", {1, 1, 1970, 0, 0, 0}},
    {"Wed Dec 31 23:59:59 1969", "", {}},
    {"Thu Dec 31 23:59:59 2099", "C", {31, 12, 2099, 23, 59, 59}},
    {"Mon Nov 15 08:12:31 2100", "", {}},
    {"Tue Nov 15 08:12:60 1994", "", {}},
    // Form D
    {"Tuesday, 15 Nov 94 08:12:31", "D", {15, 11, 1994, 8, 12, 31}},
    {"Tuesday, 15 Nov 99 08:12:31", "D", {15, 11, 1999, 8, 12, 31}},
    {"Tuesday, 15 Nov 100 08:12:31", "", {}},
    {"Tuesday, 15 Nov 1994 08:12:31", "", {}},
    {"Tuesday, 15 Nov 94 08:12", "", {}},
    {"Sat 15 Nov 94 08:12:31", "D", {15, 11, 1994, 8, 12, 31}},  // D checks no weekday
    {"Tue, 15 Nov 94 08:12:31", "AD", {15, 11, 1994, 8, 12, 31}},
    // Names and tokens
    {"tue, 15 Nov 1994 08:12:31", "", {}},
    {"Tue, 15 NOV 1994 08:12:31", "", {}},
    {"Tue, 15-Nov-1994 08:12:31", "", {}},
    {"", "", {}},
    {"   ", "", {}},
};

// Every field set to a value no form writes, so a field a form forgets shows.
constexpr MessageDate kStale{0xEE, 0xEE, -0x1111, 0xEE, 0xEE, 0xEE};

using DateForm = bool (*)(std::string_view, MessageDate&);
// The order has to be that of the letters in acceptingForms, because the test appends letters as
// it goes and compares the strings.
constexpr std::pair<char, DateForm> kForms[] = {
    {'A', parseDateFormA}, {'B', parseDateFormB}, {'C', parseDateFormC}, {'D', parseDateFormD}};

TEST(DateForms, EachFormAcceptsExactlyItsTexts) {
    for (const auto& c : kDateCases) {
        std::string accepting;
        for (auto [letter, form] : kForms) {
            // Reset for each form, so that no form can profit from what the one before it wrote.
            MessageDate date = kStale;
            if (form(c.text, date)) accepting += letter;
        }
        // The quotes make the empty text and the one of blanks visible in a failure message.
        EXPECT_EQ(accepting, c.acceptingForms) << '"' << c.text << '"';
    }
}

// Where several forms accept, the table holds the date of the first. "Tue, 15 Nov 94 08:12:31" is
// accepted by A and by D, and both read 94 as 1994.
TEST(ParseMessageDate, TakesTheFirstFormThatAccepts) {
    for (const auto& c : kDateCases) {
        MessageDate date = kStale;
        EXPECT_EQ(parseMessageDate(c.text, date), !c.acceptingForms.empty()) << c.text;
        // For a refused text just the return value is checked, so the content of the date is left
        // open.
        if (!c.acceptingForms.empty()) {
            EXPECT_EQ(date, c.date) << c.text;
        }
    }
}

}  // namespace
}  // namespace postvane
