/*
 * Checks how filter options travel between a FilterOptions value and the [filters] group of an
 * ExtensionStore, and from there into a MailSession. The tests write the options with
 * writeFilterOptions or by hand as ini text, read them back and compare them with the expected
 * values. A limit that is present but unusable turns its rule off and puts the default limit back,
 * while a missing limit just takes the default.
 */
#include "core/filters/filter_options.h"

#include <gtest/gtest.h>

#include <string>

#include "core/session/mail_session.h"
#include "support/temp_dir.h"

namespace postvane {
namespace {

using test::TempDir;
using test::writeFileBytes;

TEST(FilterOptions, AnEmptyStoreGivesTheJudgingOfTheFiltersFileAlone) {
    const FilterOptions read = readFilterOptions(ExtensionStore());
    EXPECT_EQ(read, FilterOptions{});
    EXPECT_FALSE(read.rulesOnDecodedText);
    EXPECT_FALSE(read.markLarger.enabled);
    EXPECT_FALSE(read.protectSmaller.enabled);
}

TEST(FilterOptions, EveryOptionSurvivesTheStoreUnderItsKey) {
    FilterOptions options;
    options.rulesOnDecodedText = true;
    options.markLarger = {true, 500};
    options.protectSmaller = {false, 3000};  // off, its limit kept for later
    ExtensionStore store;
    writeFilterOptions(store, options);
    EXPECT_EQ(readFilterOptions(store), options);
    // The round trip alone would still pass if a key were renamed for both writing and reading, so
    // the exact lines are searched for in the serialized text as well.
    const std::string text = store.serialized();
    for (std::string_view line :
         {"[filters]", "rules-on-decoded-text=true", "mark-larger=true", "mark-larger-kb=500",
          "protect-smaller=false", "protect-smaller-bytes=3000"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    }
}

TEST(FilterOptions, ALimitOutOfRangeSwitchesItsRuleOff) {
    struct Case {
        std::string_view file;
        SizeRule larger;
        SizeRule smaller;
    };
    // 2097151 KB is 2147482624 bytes, the last whole number of kilobytes that fits a signed 32-bit
    // byte count; 2097152 KB is 2^31 bytes and is refused. In the final case "yes" does not switch
    // the rule on, yet its valid limit of 10 is kept.
    const Case cases[] = {
        {"[filters]\nmark-larger=true\nmark-larger-kb=0\n",
         {false, kDefaultLargerThanKilobytes},
         {false, kDefaultSmallerThanBytes}},
        {"[filters]\nmark-larger=true\nmark-larger-kb=2097152\n",
         {false, kDefaultLargerThanKilobytes},
         {false, kDefaultSmallerThanBytes}},
        {"[filters]\nmark-larger=true\nmark-larger-kb=2097151\n",
         {true, 2097151},
         {false, kDefaultSmallerThanBytes}},
        {"[filters]\nprotect-smaller=true\nprotect-smaller-bytes=-5\n",
         {false, kDefaultLargerThanKilobytes},
         {false, kDefaultSmallerThanBytes}},
        {"[filters]\nmark-larger=true\nmark-larger-kb=many\n",
         {false, kDefaultLargerThanKilobytes},
         {false, kDefaultSmallerThanBytes}},
        {"[filters]\nmark-larger=true\n",
         {true, kDefaultLargerThanKilobytes},
         {false, kDefaultSmallerThanBytes}},
        {"[filters]\nprotect-smaller=yes\nprotect-smaller-bytes=10\n",
         {false, kDefaultLargerThanKilobytes},
         {false, 10}},
    };
    TempDir dir;
    const std::string path = dir.file("postvane.ini");
    for (const Case& c : cases) {
        writeFileBytes(path, std::string(c.file));
        const FilterOptions read = readFilterOptions(ExtensionStore::load(path));
        EXPECT_EQ(read.markLarger, c.larger) << c.file;
        EXPECT_EQ(read.protectSmaller, c.smaller) << c.file;
    }
}

// The session puts the store's options into the filter set it judges with,
// whichever of the two files it reads first.
TEST(FilterOptions, TheSessionJudgesWithTheOptionsOfItsStore) {
    TempDir dir;
    // Only the ini file is written here, so the options seen in the session's filter set come from
    // the store and not from a filters file.
    writeFileBytes(dir.file("postvane.ini"),
                   "[filters]\nrules-on-decoded-text=true\nmark-larger=true\nmark-larger-kb=7\n");
    MailSession session;
    // The paths are chosen first so that both loads look in the temporary directory.
    session.chooseSettingsPaths(dir.path().string());
    session.loadExtensions();
    session.loadFilters();
    EXPECT_TRUE(session.filters().options.rulesOnDecodedText);
    EXPECT_EQ(session.filters().options.markLarger, (SizeRule{true, 7}));
}

}  // namespace
}  // namespace postvane
