/*
 * Fixes the TSV output byte by byte, from the escaping of one field to a complete message line and
 * a field added to its end. The escaping must be reversible, so that a tab, a typed backslash and
 * an absent value remain distinct. The line tests build summaries directly and compare the whole
 * text, including the closing line feed.
 */
#include "cli/tsv_fields.h"

#include <gtest/gtest.h>

#include <string>

namespace postvane {
namespace {

using namespace std::string_view_literals;

struct EscapeCase {
    std::string_view text;
    std::string_view field;
};

// The "sv" suffix keeps the zero byte inside the text; a plain literal would end there and test
// just "a".
constexpr EscapeCase kEscapeCases[] = {
    {"", ""},
    {"plain text", "plain text"},
    {"a\tb", "a\\tb"},
    {"line\r\nnext", "line\\r\\nnext"},
    {"back\\slash", "back\\\\slash"},
    {"\\t is not a tab", "\\\\t is not a tab"},
    {"\\N", "\\\\N"},  // a subject that reads \N stays apart from an absent one
    {"\t\t", "\\t\\t"},
    {"100% \"quoted\" 'x' ~", "100% \"quoted\" 'x' ~"},
    {"caf\xc3\xa9 \xff \x80\x9b", "caf\xc3\xa9 \xff \x80\x9b"},  // 8-bit bytes, C1 included
    // Every other C0 byte and DEL as \xHH in lower case: none reaches a terminal.
    {"\x1b]0;owned\x07", "\\x1b]0;owned\\x07"},
    {"a\0b"sv, "a\\x00b"},
    {"\x01\x08\x0b\x0c\x1f\x7f", "\\x01\\x08\\x0b\\x0c\\x1f\\x7f"},
    {"\\x1b", "\\\\x1b"},  // a typed "\x1b" stays apart from an escaped ESC
};

TEST(EscapeTsvField, WritesSeparatorsAndControlBytesAsEscapesAndNothingElse) {
    for (auto [text, field] : kEscapeCases) {
        EXPECT_EQ(escapeTsvField(text), field) << text;
    }
}

// An absent header and an empty one must differ: \N for the first, nothing for the second.
TEST(EscapeTsvField, AbsentIsBackslashNAndEmptyIsEmpty) {
    EXPECT_EQ(escapeOptionalTsvField(std::nullopt), "\\N");
    EXPECT_EQ(escapeOptionalTsvField(std::string()), "");
    EXPECT_EQ(escapeOptionalTsvField(std::string("x\ty")), "x\\ty");
}

MessageSummary summaryOf(std::int32_t number, std::int32_t size, DeletionMark mark,
                         std::optional<std::string> sender, std::optional<std::string> subject,
                         MessageDate date = {}) {
    MessageSummary summary;
    summary.number = number;
    summary.size = size;
    summary.mark = mark;
    summary.sender = std::move(sender);
    summary.subject = std::move(subject);
    summary.date = date;
    return summary;
}

TEST(TsvLine, SevenFieldsInOrder) {
    struct Case {
        MessageSummary summary;
        std::string_view line;
    };
    const MessageDate march{5, 3, 1999, 9, 5, 7};
    // There is no month 13, so the date field of that line is left empty.
    const MessageDate monthThirteen{5, 13, 1999, 9, 5, 7};
    // The cases sit at the edges of the size text: 1023 stays in bytes, 1024 gives "1.0 Kb", and
    // 10239 gives "9.9 Kb" because the decimal is cut. Both deletion marks are written as 1. Year
    // -1 and second 60 are printed as they are.
    const Case cases[] = {
        {summaryOf(1, 1023, DeletionMark::Unmarked, "A <a@x.test>", "Hi\there", march),
         "1\t0\t1023\t1023 b\t5 Mar 1999 - 9:5:7\tA <a@x.test>\tHi\\there\n"},
        {summaryOf(2, 1024, DeletionMark::MarkedForDeletion, std::nullopt, ""),
         "2\t1\t1024\t1.0 Kb\t\t\\N\t\n"},
        {summaryOf(3, 1535, DeletionMark::DeletedOnServer, "", std::nullopt, monthThirteen),
         "3\t1\t1535\t1.4 Kb\t\t\t\\N\n"},
        {summaryOf(40, 10239, DeletionMark::Unmarked, "x\\y", "a\r\nb",
                   MessageDate{31, 12, -1, 23, 59, 60}),
         "40\t0\t10239\t9.9 Kb\t31 Dec -1 - 23:59:60\tx\\\\y\ta\\r\\nb\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(tsvLine(c.summary), c.line) << c.summary.number;
}

TEST(WithTsvField, AddsOneEscapedFieldBeforeTheLineFeed) {
    // The new field is escaped like the others: its backslash is doubled and its tab becomes \t,
    // while the quotes stay.
    EXPECT_EQ(withTsvField("1\t0\n", "rule Subject includes \"a\\b\tc\""),
              "1\t0\trule Subject includes \"a\\\\b\\tc\"\n");
    // An empty field still adds its tab, so the number of columns stays the same.
    EXPECT_EQ(withTsvField("1\t0\n", ""), "1\t0\t\n");
}

}  // namespace
}  // namespace postvane
