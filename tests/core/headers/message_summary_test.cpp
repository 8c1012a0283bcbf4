/*
 * Checks how header text becomes a MessageSummary: the date, the raw sender and subject, their
 * decoded display texts, and the untouched header itself. createMessageSummary builds a new
 * summary, parseHeaderText fills an existing one, and shownSender and shownSubject choose what to
 * display. Cases that fall back to the current time need both fixedClock and a living
 * FixedLocalClock, since the clock gives UTC seconds and the summary holds local time.
 */
#include "core/headers/message_summary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "core/headers/date_printer.h"
#include "core/headers/exact_bytes.h"
#include "core/headers/fixed_clock.h"
#include "core/headers/header_text.h"
#include "core/text/utf8_text.h"
#include "support/temp_dir.h"

namespace postvane {

namespace {

using namespace std::string_literals;
using test::ExactBytes;
using test::FixedLocalClock;

TEST(CreateMessageSummary, TakesDateSenderAndSubjectFromATypicalHeader) {
    const std::string text = test::readFileBytes(test::testDataFile("headers/typical.txt"));
    const auto summary = createMessageSummary(ExactBytes(text).view());
    EXPECT_EQ(summary->date, (MessageDate{15, 11, 1994, 8, 12, 31}));
    EXPECT_EQ(summary->sender, "Ann Example <ann@example.org>");
    EXPECT_EQ(summary->subject, "Quarterly figures, second draft");
    EXPECT_EQ(summary->headerText, text);
    // Header text says nothing about these fields, so they have to start at zero, unmarked and
    // without a preview.
    EXPECT_EQ(summary->accountId, 0);
    EXPECT_EQ(summary->number, 0);
    EXPECT_EQ(summary->size, 0);
    EXPECT_EQ(summary->mark, DeletionMark::Unmarked);
    EXPECT_EQ(summary->bodyPreview, std::nullopt);
}

struct SummaryCase {
    const char* what;
    std::string text;
    MessageDate date;
    std::optional<std::string> sender;
    std::optional<std::string> subject;
};

// A missing Date field leaves the date empty, but one that is there and cannot be read, even an
// empty one, takes the clock's time. With LF-only lines no value has a closing CR, so none of the
// three fields is found.
const SummaryCase kSummaryCases[] = {
    {"no fields", "", {}, std::nullopt, std::nullopt},
    {"no Date field", "From: a@b.c\r\nSubject: hi\r\n\r\n", {}, "a@b.c", "hi"},
    {"LF-only lines",
     "Date: Tue, 15 Nov 1994 08:12:31\nFrom: a@b.c\nSubject: hi\n\n",
     {},
     std::nullopt,
     std::nullopt},
    {"empty subject", "From: a@b.c\r\nSubject:\r\n", {}, "a@b.c", ""},
    {"unreadable date", "Date: yesterday\r\n", FixedLocalClock::kLocalDate, std::nullopt,
     std::nullopt},
    {"empty date", "Date:\r\n", FixedLocalClock::kLocalDate, std::nullopt, std::nullopt},
    {"folded date",
     "Date: Tue, 15 Nov 1994\r\n 08:12:31 GMT\r\n",
     {15, 11, 1994, 8, 12, 31},
     std::nullopt,
     std::nullopt},
    {"CR as the last byte", "From: a@b.c\r\nSubject: x\r", {}, "a@b.c", "x"},
    {"value line ends the text", "From: a@b.c\r\nSubject: x", {}, "a@b.c", std::nullopt},
};

TEST(CreateMessageSummary, FillsOnlyTheFieldsTheHeaderHolds) {
    // Has to outlive the loop: the fallback cases expect 08:12:31, which is 06:12:31 UTC seen two
    // hours further east.
    const FixedLocalClock zone;
    for (const auto& c : kSummaryCases) {
        const auto summary = createMessageSummary(ExactBytes(c.text).view(), test::fixedClock);
        EXPECT_EQ(summary->date, c.date) << c.what;
        EXPECT_EQ(summary->sender, c.sender) << c.what;
        EXPECT_EQ(summary->subject, c.subject) << c.what;
        EXPECT_EQ(summary->headerText, c.text) << c.what;
    }
}

TEST(CreateMessageSummary, KeepsEveryByteOfTheTextAndReadsPastNul) {
    // The s suffix keeps the bytes after the first NUL; a plain literal turned into a string would
    // stop at "Subject: a".
    const std::string text = "Subject: a\0b\r\nFrom: c@d.e\r\n\0tail"s;
    const auto summary = createMessageSummary(ExactBytes(text).view());
    EXPECT_EQ(summary->headerText, text);
    EXPECT_EQ(summary->subject, "a\0b"s);
    EXPECT_EQ(summary->sender, "c@d.e");
}

TEST(CreateMessageSummary, KeepsTheRawSenderAndSubjectBesideTheirDecodedTexts) {
    const std::string sender = "=?UTF-8?Q?J=C3=B6rg?= <j@b.c>";
    const std::string subject = "=?ISO-8859-1?Q?Caf=E9?=";
    const auto summary =
        createMessageSummary("From: " + sender + "\r\nSubject: " + subject + "\r\n");
    EXPECT_EQ(summary->sender, sender);
    EXPECT_EQ(summary->subject, subject);
    EXPECT_EQ(summary->displaySender, "J\xC3\xB6rg <j@b.c>");
    EXPECT_EQ(summary->displaySubject, "Caf\xC3\xA9");
    EXPECT_EQ(shownSender(*summary), "J\xC3\xB6rg <j@b.c>");

    // Without the fields the display texts stay unset, yet shownSubject still returns an empty
    // string that callers can print.
    const auto absent = createMessageSummary("Date: Tue, 15 Nov 1994 08:12:31\r\n");
    EXPECT_EQ(absent->displaySender, std::nullopt);
    EXPECT_EQ(absent->displaySubject, std::nullopt);
    EXPECT_EQ(shownSubject(*absent), "");
}

TEST(CreateMessageSummary, DecodesALongSubjectWholeButKeepsItsRawValueCut) {
    // 153 characters in four folded Base64 words: longer than a raw value.
    const std::string subject =
        "=?utf-8?B?RnLDvGhsaW5nc2FrdGlvbjogMzAgJSBSYWJhdHQgYXVmIGFsbGUgR2FydGVu?=\r\n"
        " =?utf-8?B?bcO2YmVsIGbDvHIgdW5zZXJlIHRyZXVlbiBTdGFtbWt1bmRlbiDigJMgbnVy?=\r\n"
        " =?utf-8?B?IGJpcyBTb25udGFnLCBzb2xhbmdlIGRlciBWb3JyYXQgcmVpY2h0ISEgSmV0?=\r\n"
        " =?utf-8?B?enQgenVncmVpZmVuIHVuZCBzcGFyZW4=?=\r\n";
    // The four words joined by single blanks take 72 * 3 + 44 + 3 = 263 characters, so the raw
    // value, cut at 249, ends inside the fourth. The display text must therefore be decoded from
    // the whole value, or its last words would be lost. Blanks between encoded words vanish in
    // decoding, which is how "Garten" and "möbel" meet.
    const auto summary = createMessageSummary("Subject: " + subject + "From: a@b.c\r\n");
    EXPECT_EQ(summary->displaySubject,
              "Frühlingsaktion: 30 % Rabatt auf alle Gartenmöbel für unsere treuen Stammkunden "
              "– nur bis Sonntag, solange der Vorrat reicht!! Jetzt zugreifen und sparen");
    EXPECT_EQ(summary->subject, findHeaderField("Subject", "Subject: " + subject));
    EXPECT_EQ(summary->subject->size(), kMaxHeaderValueLength);
    EXPECT_EQ(summary->sender, "a@b.c");
}

TEST(CreateMessageSummary, ShortensAVeryLongDisplayTextAtACharacter) {
    std::string subject = "Subject: x";
    // Joined, this is 1 + 20 * 123 = 2461 bytes, with a two-byte character closing each
    // continuation line. The bounds below let the result end up to two bytes short of the limit,
    // so that a cut need not split a character.
    for (int i = 0; i < 20; ++i) subject += "\r\n " + std::string(120, 'e') + "\xC3\xA9";
    const auto summary = createMessageSummary(subject + "\r\n");
    ASSERT_TRUE(summary->displaySubject);
    EXPECT_LE(summary->displaySubject->size(), kMaxDisplayFieldLength);
    EXPECT_GT(summary->displaySubject->size(), kMaxDisplayFieldLength - 3);
    EXPECT_TRUE(isValidUtf8(*summary->displaySubject));
}

// Nothing has filled the display texts here, so the raw value is shown as it stands, encoded words
// included.
TEST(ShownSenderAndSubject, FallBackToTheRawValueOfASummaryMadeByHand) {
    MessageSummary summary;
    summary.sender = "a@b.c";
    summary.subject = "=?UTF-8?Q?x?=";
    EXPECT_EQ(shownSender(summary), "a@b.c");
    EXPECT_EQ(shownSubject(summary), "=?UTF-8?Q?x?=");
}

// Parsing into a summary already in use must not leave the previous message's date behind.
TEST(ParseHeaderText, ClearsAnEarlierDateWhenTheHeaderHasNone) {
    MessageSummary summary;
    summary.date = MessageDate{1, 1, 2000, 0, 0, 0};
    parseHeaderText(summary, "From: a@b.c\r\n");
    EXPECT_EQ(summary.date, MessageDate{});
}

}  // namespace
}  // namespace postvane
