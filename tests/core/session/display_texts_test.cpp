/*
 * Checks the texts the window shows for sizes, dates, marks, filters, the caption and the message
 * count. The functions under test turn plain values into text, and much of the wording comes from
 * the text table, so several tests compare with textEntry instead of repeating the words. The last
 * test looks at the table itself, because its printf-style entries have to agree with the
 * arguments their callers pass.
 */
#include "core/session/display_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/text/text_table.h"

namespace postvane {
namespace {

struct SizeCase {
    std::int32_t bytes;
    std::string_view shown;
};
// Tenths are cut off, not rounded: 1535 bytes are 1.499 Kb and show as 1.4. The largest 32-bit
// size would overflow if multiplied by ten in 32 bits, so it also checks the width of the
// arithmetic. A negative size is below 1024 and shows as plain bytes.
constexpr SizeCase kSizeCases[] = {
    {0, "0 b"},        {1023, "1023 b"},   {1024, "1.0 Kb"},
    {1535, "1.4 Kb"},  {1536, "1.5 Kb"},   {2047, "1.9 Kb"},
    {10239, "9.9 Kb"}, {10240, "10.0 Kb"}, {2147483647, "2097151.9 Kb"},
    {-5, "-5 b"},
};

TEST(SizeCell, FormatsBytesAndTruncatedTenthsOfKilobytes) {
    for (auto [bytes, shown] : kSizeCases) EXPECT_EQ(sizeCellText(bytes), shown) << bytes;
}

// Takes plain ints and narrows them to the field types, so callers must stay in range: 255 is the
// highest month that fits, and the year is signed, which allows -44.
MessageDate dateOf(int day, int month, int year, int hour, int minute, int second) {
    MessageDate date;
    date.day = static_cast<std::uint8_t>(day);
    date.month = static_cast<std::uint8_t>(month);
    date.year = static_cast<std::int16_t>(year);
    date.hour = static_cast<std::uint8_t>(hour);
    date.minute = static_cast<std::uint8_t>(minute);
    date.second = static_cast<std::uint8_t>(second);
    return date;
}

TEST(DateCell, ShowsEveryFieldUnpaddedWithTheEnglishMonth) {
    EXPECT_EQ(dateCellText(dateOf(5, 3, 1999, 9, 5, 7)), "5 Mar 1999 - 9:5:7");
    EXPECT_EQ(dateCellText(dateOf(31, 12, 2024, 23, 59, 59)), "31 Dec 2024 - 23:59:59");
    EXPECT_EQ(dateCellText(dateOf(1, 1, -44, 0, 0, 0)), "1 Jan -44 - 0:0:0");
}

TEST(DateCell, MonthZeroOrAboveTwelveShowsTheNoDateTextWhateverElseIsSet) {
    const std::string noDate = textEntry(Text::NoDate);
    // With an empty entry, the comparisons below would also pass for a function that returned
    // nothing.
    ASSERT_FALSE(noDate.empty());
    EXPECT_EQ(dateCellText(MessageDate{}), noDate);
    EXPECT_EQ(dateCellText(dateOf(5, 0, 1999, 9, 5, 7)), noDate);
    EXPECT_EQ(dateCellText(dateOf(5, 13, 1999, 9, 5, 7)), noDate);
    EXPECT_EQ(dateCellText(dateOf(5, 255, 1999, 9, 5, 7)), noDate);
}

TEST(MarkCell, EveryMarkButUnmarkedShowsTheMarkedText) {
    EXPECT_EQ(markCellText(DeletionMark::Unmarked), textEntry(Text::Unmarked));
    EXPECT_EQ(markCellText(DeletionMark::MarkedForDeletion), textEntry(Text::Marked));
    EXPECT_EQ(markCellText(DeletionMark::DeletedOnServer), textEntry(Text::Marked));
    // If both entries held the same text, the checks above would pass even for a function that
    // ignored the mark.
    EXPECT_NE(std::string(textEntry(Text::Marked)), textEntry(Text::Unmarked));
}

TEST(TextCells, PercentSignsAndLongTextsAreShownUnchangedAndInFull) {
    // The %s and %n would be read as conversions if the text were ever used as a format, and the
    // 300 letters would show a cut made by a fixed-size buffer.
    const std::string sender = "100% <" + std::string(300, 'a') + "%s%n@example.com>";
    EXPECT_EQ(optionalCellText(sender), sender);
    EXPECT_EQ(optionalCellText(std::nullopt), "");
    EXPECT_EQ(windowCaptionText("Postvane", "pop.%s.example"), "Postvane - pop.%s.example");
}

TEST(WindowCaption, NamesTheHostWhenConnectedElseSaysNotConnected) {
    EXPECT_EQ(windowCaptionText(textEntry(Text::Title), "mail.example.com"),
              "Postvane - mail.example.com");
    EXPECT_EQ(windowCaptionText(textEntry(Text::Title), std::nullopt),
              "Postvane - " + std::string(textEntry(Text::NotConnected)));
}

TEST(FilterLabel, GivesEachFilterItsWordInFriendlyBannedRulesOrder) {
    FilterSet filters = newFilterSet();
    const std::string on = textEntry(Text::FilterOn);
    const std::string off = textEntry(Text::FilterOff);
    filters.friendlyEnabled = true;
    filters.rulesEnabled = true;
    const std::string label = filterLabelText(filters);
    // The first On should be the friendly filter's, the only Off the banned one's and the last On
    // the rules'. With a single On, find and rfind would give the same place, and the two order
    // checks could not both hold.
    const auto friendly = label.find(on);
    const auto banned = label.find(off);
    const auto rules = label.rfind(on);
    ASSERT_NE(friendly, std::string::npos) << label;
    ASSERT_NE(banned, std::string::npos) << label;
    EXPECT_LT(friendly, banned);
    EXPECT_LT(banned, rules);
    EXPECT_EQ(label, "Friendly domains: On   Banned domains: Off   Rejection rules: On");
}

TEST(MessageCount, EmptyWithoutAConnectionElseTheCount) {
    EXPECT_EQ(messageCountText(false, 5), "");
    EXPECT_EQ(messageCountText(true, 0), "Messages on the server: 0");
    EXPECT_EQ(messageCountText(true, 30), "Messages on the server: 30");
}

// Leaving the third argument out, as the test above does, gives the same text as passing 0.
TEST(MessageCount, SaysHowManyAreNewOnlyWhenAnyIs) {
    EXPECT_EQ(messageCountText(true, 30, 2), "Messages on the server: 30, 2 new");
    EXPECT_EQ(messageCountText(true, 30, 0), "Messages on the server: 30");
    EXPECT_EQ(messageCountText(false, 30, 2), "");
}

// The commands hand these entries to printf-style formatting: each must hold
// exactly the conversions its callers pass.
TEST(TextTableFormats, EntriesTheWindowFormatsHoldExactlyTheirConversions) {
    struct FormatCase {
        Text entry;
        std::string_view conversions;
    };
    for (auto [entry, conversions] :
         {FormatCase{Text::MessageCountFormat, "d"}, FormatCase{Text::RemoveQuestionFormat, "d"},
          FormatCase{Text::CloseQuestionFormat, "d"}, FormatCase{Text::FilterLabelFormat, "sss"}}) {
        std::string found;
        const std::string text = textEntry(entry);
        // Collects the character right after each percent sign, so three %s give "sss". A width or
        // flag would be collected in place of the letter and fail the comparison, and a lone
        // percent sign at the end fails the assertion.
        for (std::size_t at = 0; at < text.size(); ++at) {
            if (text[at] != '%') continue;
            ASSERT_LT(at + 1, text.size()) << text;
            if (text[at + 1] != '%') found += text[at + 1];
            // Steps over the character just looked at. In "%% %d" the second percent sign would
            // otherwise count as the start of a conversion, and the space after it would be
            // collected.
            ++at;
        }
        EXPECT_EQ(found, conversions) << text;
    }
}

}  // namespace
}  // namespace postvane
