// The own texts: how their placeholders are filled, and the check that holds
// the table to its ids when it is compiled.
#include "core/text/own_texts.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string_view>

#include "core/text/own_text_table.h"

namespace postvane {
namespace {

struct FillCase {
    std::string_view text;
    std::initializer_list<std::string_view> arguments;
    std::string_view filled;
};

const FillCase kFillCases[] = {
    {"no placeholder", {"unused"}, "no placeholder"},
    {"%1 of %2", {"3", "7"}, "3 of 7"},
    {"%2 before %1", {"first", "second"}, "second before first"},  // a translation reorders
    {"%1, again %1", {"x"}, "x, again x"},
    {"%1 and %2", {"only one"}, "only one and %2"},  // nothing to fill it with: kept
    {"%1", {"holds %1 and %2"}, "holds %1 and %2"},  // an argument is not filled again
    {"100% of %1", {"it"}, "100% of it"},            // a percent sign before no digit
    {"ends in %", {"x"}, "ends in %"},
    {"%0 and %1", {"x"}, "%0 and x"},
    {"%1%2", {"", "b"}, "b"},
};

TEST(OwnTexts, PlaceholdersAreFilledByNumberWhateverTheirOrder) {
    for (const FillCase& c : kFillCases) {
        EXPECT_EQ(fillPlaceholders(c.text, c.arguments), c.filled) << c.text;
    }
}

TEST(OwnTexts, AnIdGivesItsTextFilledOrAsItStands) {
    EXPECT_STREQ(ownText(OwnText::FailureTimedOut), "timed out");
    EXPECT_EQ(ownText(OwnText::ListLimitNote, {"16380", "20000"}),
              "listed 16380 of 20000 messages (the list holds at most 16380)");
    EXPECT_STREQ(ownText(OwnText::End), "");
}

constexpr OwnTextEntry kSound[] = {
    {static_cast<OwnText>(0), 0, "a"},
    {static_cast<OwnText>(1), 2, "%2 then %1"},
};

struct FaultyTable {
    const char* fault;
    OwnTextEntry second;
};

// Each fault in the second entry of a table whose first entry is sound.
const FaultyTable kFaultyTables[] = {
    {"its id given twice", {static_cast<OwnText>(0), 0, "b"}},
    {"an id skipped", {static_cast<OwnText>(2), 0, "b"}},
    {"an empty text", {static_cast<OwnText>(1), 0, ""}},
    {"a declared placeholder unused", {static_cast<OwnText>(1), 2, "only %1"}},
    {"a placeholder beyond the declared ones", {static_cast<OwnText>(1), 1, "%1 and %2"}},
    {"a placeholder where none is declared", {static_cast<OwnText>(1), 0, "%1"}},
    {"more arguments than placeholders can name", {static_cast<OwnText>(1), 10, "%1"}},
};

TEST(OwnTextTable, TheCheckFindsTheFirstFaultyEntry) {
    static_assert(firstFaultyOwnEntry(kSound) == -1);
    for (const FaultyTable& table : kFaultyTables) {
        const OwnTextEntry entries[] = {kSound[0], table.second};
        EXPECT_EQ(firstFaultyOwnEntry(entries), 1) << table.fault;
    }
    const OwnTextEntry outOfPlace[] = {kSound[1], kSound[0]};
    EXPECT_EQ(firstFaultyOwnEntry(outOfPlace), 0);
}

}  // namespace
}  // namespace postvane
