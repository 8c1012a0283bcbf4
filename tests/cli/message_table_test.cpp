/*
 * Checks the message table as text for a terminal, from single strings up to whole tables. The
 * first tests fix the two helpers the layout rests on: replacing what a terminal must not receive,
 * and counting the columns a text takes up. The table tests then fill a list with summaries and
 * compare the heading and rows, using the display width where bytes and columns differ. One test
 * also holds a table row against the TSV line of the same message, since the two treat encoded
 * headers differently.
 */
#include "cli/message_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cli/tsv_fields.h"
#include "core/headers/message_summary.h"
#include "core/text/text_table.h"

namespace postvane {
namespace {

// An input and the exact text expected for it after replacement.
struct SafeCase {
    std::string_view text;
    std::string_view safe;
};

constexpr SafeCase kSafeCases[] = {
    {"Plain ASCII ~!", "Plain ASCII ~!"},
    {"\x1b]0;owned\x07title", "?]0;owned?title"},
    {"tab\tcr\rlf\ndel\x7f", "tab?cr?lf?del?"},
    {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xa7", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x93\xa7"},
    {"c1 \xc2\x9b csi", "c1 ? csi"},       // U+009B, the 8-bit CSI
    {"latin1 \xe9t\xe9", "latin1 ?t?"},    // not UTF-8
    {"overlong \xc0\xaf", "overlong ??"},  // '/' spelt in two bytes
    {"surrogate \xed\xa0\x80", "surrogate ???"},
    {"cut \xe2\x82", "cut ??"},
};

TEST(TerminalSafeText, KeepsCharactersAndReplacesControlsAndBadBytes) {
    for (auto [text, safe] : kSafeCases) EXPECT_EQ(terminalSafeText(text), safe) << text;
}

struct WidthCase {
    std::string_view text;
    std::size_t columns;
};
// Some literals are split in two because a hex escape takes in every hex digit that follows it:
// "\x8d" directly before "b" would be read as one longer escape.
constexpr WidthCase kWidthCases[] = {
    {"", 0},
    {"abc", 3},
    {"caf\xc3\xa9", 4},
    {"\xe2\x82\xac\xf0\x9f\x93\xa7", 3},  // €, then an emoji two columns wide
    {"张三", 4},
    {"テスト", 6},
    {"ｱｲｳ", 3},  // half-width katakana
    {"한국어", 6},
    {"ＡＢ", 4},           // full-width Latin
    {"e\xcc\x81mile", 5},  // a combining acute takes no column
    {"a\xe2\x80\x8d"
     "b",
     2},                              // nor a zero-width joiner
    {"\xe1\x84\x80\xe1\x85\xa1", 2},  // a conjoining Hangul syllable, two jamo
    {"\xff"
     "a",
     2},  // a stray byte counts one
};

// The expected numbers are columns, neither bytes nor code points: the "e" with its combining
// accent and "mile" are seven bytes and six code points, but five columns.
TEST(DisplayWidth, CountsTheColumnsATerminalGives) {
    for (const auto& [text, columns] : kWidthCases) {
        EXPECT_EQ(displayWidth(text), columns) << testing::PrintToString(text);
    }
}

// Builds a summary without parsing any headers. std::nullopt stands for a header that is absent,
// and an empty MessageDate makes the table show its "no date" text. The message number keeps its
// default.
std::unique_ptr<MessageSummary> summary(std::int32_t size, DeletionMark mark,
                                        std::optional<std::string> sender,
                                        std::optional<std::string> subject, MessageDate date) {
    auto made = std::make_unique<MessageSummary>();
    made->size = size;
    made->mark = mark;
    made->sender = std::move(sender);
    made->subject = std::move(subject);
    made->date = date;
    return made;
}

TEST(MessageTable, AlignsTheMainWindowColumns) {
    MessageList messages = newMessageList();
    messages.append(summary(1023, DeletionMark::MarkedForDeletion, "Ann <ann@x.test>", "Hello",
                            MessageDate{5, 3, 1999, 9, 5, 7}));
    messages.append(summary(1535, DeletionMark::Unmarked, "Zo\xc3\xab", std::nullopt, {}));
    messages.append(summary(5, DeletionMark::Unmarked, std::nullopt, "\x1b[2Jclear", {}));
    const std::string yes = textEntry(Text::Marked);
    const std::string no = textEntry(Text::Unmarked);
    const std::string noDate = textEntry(Text::NoDate);
    // Widths: the mark column fits "Delete" and the mark words, and so on.
    auto pad = [](const std::string& text, std::size_t width) {
        // Padding goes by display width: "Zoë" is four bytes but three columns, so it gets 13
        // blanks to reach 16. The text must not be wider than the column, as the subtraction is
        // unsigned.
        return text + std::string(width - displayWidth(text), ' ');
    };
    auto padLeft = [](const std::string& text, std::size_t width) {
        return std::string(width - displayWidth(text), ' ') + text;
    };
    const std::size_t markWidth = std::max({std::size_t{6}, yes.size(), no.size()});
    const std::size_t fromWidth = 16;
    const std::size_t sizeWidth = 6;
    // "5 Mar 1999 - 9:5:7" takes 18 columns; the text for a missing date may need more.
    const std::size_t dateWidth = std::max(std::size_t{18}, noDate.size());
    auto line = [&](const std::string& mark, const std::string& from, const std::string& size,
                    const std::string& date, const std::string& subject) {
        std::string text = pad(mark, markWidth) + "  " + pad(from, fromWidth) + "  " +
                           padLeft(size, sizeWidth) + "  " + pad(date, dateWidth) + "  " + subject;
        // Rows carry no trailing blanks, so the one without a subject ends right after its date
        // text.
        return text.substr(0, text.find_last_not_of(' ') + 1) + "\n";
    };
    // 1535 bytes are 1.499 Kb and appear as "1.4 Kb": the decimal is cut, not rounded. The escape
    // byte at the start of the last subject comes out as "?".
    const std::string expected =
        line("Delete", "From:", "Size", "Date", "Subject") +
        line(yes, "Ann <ann@x.test>", "1023 b", "5 Mar 1999 - 9:5:7", "Hello") +
        line(no, "Zo\xc3\xab", "1.4 Kb", noDate, "") + line(no, "", "5 b", noDate, "?[2Jclear");
    EXPECT_EQ(messageTable(messages), expected);
}

TEST(MessageTable, ShowsSenderAndSubjectDecodedWhileTheTsvLineKeepsTheRawBytes) {
    const std::string sender = "=?UTF-8?Q?J=C3=B6rg?= <j@x.test>";
    // The two encoded words decode to "Café" and to an escape byte with "[2J". The blank between
    // them belongs to the encoding and disappears.
    const std::string subject = "=?ISO-8859-1?B?Q2Fm6Q==?= =?UTF-8?Q?=1B[2J?=";
    MessageList messages = newMessageList();
    messages.append(createMessageSummary("From: " + sender + "\r\nSubject: " + subject + "\r\n"));

    const std::string table = messageTable(messages);
    const std::string row = table.substr(table.find('\n') + 1);
    EXPECT_NE(row.find("J\xc3\xb6rg <j@x.test>"), std::string::npos) << row;
    // The "?" shows that control bytes are replaced after decoding; done before, the escape byte
    // would still have been hidden as "=1B".
    EXPECT_NE(row.find("Caf\xc3\xa9?[2J\n"), std::string::npos) << row;
    EXPECT_EQ(row.find("=?"), std::string::npos) << row;

    // The encoded words hold nothing that TSV has to escape, so they must appear here unchanged.
    const std::string tsv = tsvLine(*messages.itemAt(0));
    EXPECT_NE(tsv.find("\t" + sender + "\t"), std::string::npos) << tsv;
    EXPECT_NE(tsv.find("\t" + subject), std::string::npos) << tsv;
}

TEST(MessageTable, KeepsTheColumnsInLineBesideWideAndCombiningCharacters) {
    MessageList messages = newMessageList();
    messages.append(summary(1023, DeletionMark::Unmarked, "Ann <ann@x.test>", "Hello", {}));
    messages.append(summary(5, DeletionMark::Unmarked, "张三 <zhangsan@example.cn>", "会议", {}));
    messages.append(summary(77, DeletionMark::Unmarked, "E\xcc\x81mile <e@x.test>", "Salut", {}));
    const std::string noDate = textEntry(Text::NoDate);
    const std::string table = messageTable(messages);
    // The Date column starts in the same terminal column on every row.
    std::vector<std::size_t> dateColumns;
    // Steps from row to row, starting below the heading; it relies on the last row ending in a
    // line feed.
    for (std::size_t at = table.find('\n') + 1; at < table.size(); at = table.find('\n', at) + 1) {
        const std::size_t date = table.find(noDate, at);
        ASSERT_NE(date, std::string::npos) << table;
        // Measures what stands before the date in columns, since byte offsets differ between these
        // rows even when they line up on screen.
        dateColumns.push_back(displayWidth(table.substr(at, date - at)));
    }
    ASSERT_EQ(dateColumns.size(), 3u) << table;
    EXPECT_EQ(dateColumns[1], dateColumns[0]) << table;
    EXPECT_EQ(dateColumns[2], dateColumns[0]) << table;
}

// "New" comes after the original five, before "Why", and only where asked.
TEST(MessageTable, MarksTheNewMessagesInAColumnAfterTheOriginalOnes) {
    MessageList messages = newMessageList();
    messages.append(summary(10, DeletionMark::Unmarked, "old@x.test", "Seen", {}));
    messages.append(summary(20, DeletionMark::Unmarked, "new@x.test", "Fresh", {}));
    messages.itemAt(1)->isNew = true;
    const std::string plain = messageTable(messages);
    // The second message is already marked new, yet the default arguments leave the column out.
    EXPECT_EQ(plain.find("New"), std::string::npos) << plain;
    const std::string table = messageTable(messages, ReasonColumn::With, NewColumn::With);
    const std::size_t heading = table.find('\n');
    const std::string first = table.substr(0, heading);
    // This is a byte offset; it can be used in the rows below because all their text before this
    // column is ASCII.
    const std::size_t column = first.find("New");
    ASSERT_NE(column, std::string::npos) << table;
    EXPECT_LT(first.find("Subject"), column);
    EXPECT_LT(column, first.find("Why"));
    const std::size_t second = table.find('\n', heading + 1);
    const std::string seen = table.substr(heading + 1, second - heading - 1);
    const std::string fresh = table.substr(second + 1, table.find('\n', second + 1) - second - 1);
    EXPECT_EQ(fresh.substr(column, 3), "new") << table;
    EXPECT_EQ(seen.find("new", column), std::string::npos) << table;
}

TEST(MessageTable, EmptyListGivesTheHeadingAlone) {
    MessageList messages = newMessageList();
    std::string table = messageTable(messages);
    // A search limited to position 0, so the table must start with "Delete".
    EXPECT_EQ(table.rfind("Delete", 0), 0u);
    EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 1);
}

}  // namespace
}  // namespace postvane
