/*
 * Checks, from literal input and without a connection, the helpers that find where a POP3 reply
 * ends, read its status and numbers, split a server address and mask commands for display. The
 * search and the two end-of-reply tests share one convention: the result is the index just past
 * what was found, and 0 means no match or not complete yet.
 */
#include "core/mail/pop3_replies.h"

#include <gtest/gtest.h>

#include <string>

#include "core/headers/substring_search.h"
#include "core/mail/pop3_client.h"

namespace postvane {
namespace {

// A real match ends at 1 or later, which leaves 0 free to mean none; an empty pattern counts as
// none too. In "aaab" the match starts at index 1 and ends at 4.
TEST(FindSubstringEnd, ReturnsTheIndexJustPastTheFirstMatch) {
    struct Case {
        std::string_view text;
        std::size_t length;
        std::string_view pattern;
        std::size_t end;
    };
    const Case cases[] = {
        {"abcabc", 6, "bc", 3}, {"aaab", 4, "aab", 4},  // restart one after a failed partial match
        {"abc", 3, "", 0},      {"abc", 3, "abcd", 0},
        {"abcdef", 4, "ef", 0},  // only the first `length` bytes count
        {"ABC", 3, "abc", 0},   {"x\r\n.\r\n", 6, "\r\n.\r\n", 6},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(findSubstringEnd(c.text.substr(0, c.length), c.pattern), c.end)
            << c.text << " / " << c.pattern;
    }
}

TEST(StatusWord, SkipsLeadingWhiteSpaceAndStopsAtSpaceOrLineEnd) {
    EXPECT_EQ(statusWord("+OK 2 320\r\n"), "+OK");
    EXPECT_EQ(statusWord("  -ERR no\r\n"), "-ERR");
    EXPECT_EQ(statusWord("+OK\r\n"), "+OK");
    EXPECT_EQ(statusWord("+ok\n"), "+ok");
    EXPECT_EQ(statusWord(""), "");
}

// Text without a status word is returned whole even when it has no line end, so a caller isn't
// kept waiting for one. In the last row 2 bytes of blank line, 9 of text and 2 of line end make
// 13.
TEST(StatusLineTest, FindsTheEndOfTheFirstLineOnlyForAStatusWord) {
    struct Case {
        std::string_view received;
        std::size_t end;
    };
    const Case cases[] = {
        {"+OK", 0},                 // fewer than five bytes: wait
        {"+OK\r", 0},               //
        {"+OK\r\n", 5},             // a bare +OK is a whole line
        {"+OK hi\r\nmore\r\n", 8},  // only the first line
        {"-err nope\r\n", 11},      // any case
        {"+OK unix\nlines\n", 9},   // LF alone when there is no CR LF
        {"+OK no end yet", 0},      //
        {"HELLO there", 11},        // no status word: all of it, at once
        {"+OKAY\r\n", 7},           // not a status word either
        {"\r\n+OK later\r\n", 13},  // blank line first: the line end after the word
    };
    for (const Case& c : cases) {
        EXPECT_EQ(statusLineTest(c.received.data(), c.received.size(), nullptr), c.end)
            << c.received;
    }
}

// A terminator still lacking its last line feed gives 0. In the first row "..dots" doesn't end the
// block, since a second dot follows the first; the end is 25, just before the next reply.
TEST(DataBlockTest, PrefersCrLfDotCrLfThenTheBareForms) {
    struct Case {
        std::string_view received;
        std::size_t end;
    };
    const Case cases[] = {
        {"Subject: a\r\n\r\n..dots\r\n.\r\n+OK next", 25},
        {"Subject: a\r\n\r\nbody\r\n.\r", 0},
        {"bare\n.\nrest\r\n.\r\n", 16},  // CR LF form wins though the bare one comes first
        {"bare\n.\nrest", 7},
        {"mac\r.\rrest", 6},
        {"", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dataBlockTest(c.received.data(), c.received.size(), nullptr), c.end)
            << c.received;
    }
}

// A word without leading digits gives 0 but keeps its place, so "abc 5" reads as 0 and 5. Missing
// words and refused replies give 0 as well, so zeros alone don't prove an +OK.
TEST(ParseTwoNumbers, ReadsTheWordsAfterAnExactPlusOk) {
    struct Case {
        std::string_view reply;
        long first;
        long second;
    };
    const Case cases[] = {
        {"+OK 2 320\r\n", 2, 320}, {"+OK 7 1200 octets\r\n", 7, 1200},
        {"+OK\r\n", 0, 0},         {"+OK 3\r\n", 3, 0},
        {"+OK 2x 9y\r\n", 2, 9},   {"+OK abc 5\r\n", 0, 5},
        {"+ok 2 320\r\n", 0, 0},   {"-ERR 2 320\r\n", 0, 0},
        {"+OK -4 +5\r\n", -4, 5},
    };
    for (const Case& c : cases) {
        TwoNumbers numbers = parseTwoNumbers(c.reply);
        EXPECT_EQ(numbers.first, c.first) << c.reply;
        EXPECT_EQ(numbers.second, c.second) << c.reply;
    }
}

// Ports run from 1 to 65535; anything else after the colon leaves the host string whole and the
// port empty.
TEST(SplitHostPort, TakesADecimalPortAfterTheLastColonOnly) {
    struct Case {
        std::string_view host;
        std::string_view name;
        std::optional<int> port;
    };
    const Case cases[] = {
        {"mail.example.com", "mail.example.com", std::nullopt},
        {"mail.example.com:1110", "mail.example.com", 1110},
        {"127.0.0.1:65535", "127.0.0.1", 65535},
        {"host:0", "host:0", std::nullopt},
        {"host:65536", "host:65536", std::nullopt},
        {"host:11a", "host:11a", std::nullopt},
        {"host:", "host:", std::nullopt},
        {"a:b:995", "a:b", 995},
    };
    for (const Case& c : cases) {
        HostAndPort split = splitHostPort(c.host);
        EXPECT_EQ(split.name, c.name) << c.host;
        EXPECT_EQ(split.port, c.port) << c.host;
    }
}

// A masked text loses its line end, while an unmasked one keeps it.
TEST(CommandProgressText, MasksEveryLineThatContainsPass) {
    EXPECT_EQ(commandProgressText("PASS secret\r\n"), "PASS xxxx");
    EXPECT_EQ(commandProgressText("USER PASSepartout\r\n"), "PASS xxxx");
    EXPECT_EQ(commandProgressText("USER bob\r\n"), "USER bob\r\n");
    EXPECT_EQ(commandProgressText("USER pass\r\n"), "USER pass\r\n");  // upper case only
}

TEST(CommandProgressText, MasksTheApopDigestAndKeepsTheUser) {
    EXPECT_EQ(commandProgressText("APOP mrose c4c9334bac560ecc979e58001b3e22fb\r\n"),
              "APOP mrose xxxx");
}

}  // namespace
}  // namespace postvane
