/*
 * Pins down the byte layout of the filters file and how loadFilters and saveFilters behave at its
 * edges. After the signature come rules, banned domains and friendly domains, each a two-byte
 * little-endian count followed by its entries, and then one byte for each of the three switches.
 * The tests build such bytes by hand or save a FilterSet, load them, and compare the result,
 * mostly as text from describe. Without the signature a file is refused with 0 and the set is
 * untouched; with it, even a damaged file returns 1 and yields what could be read.
 */
#include "core/filters/filters_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/directory_entries.h"
#include "support/file_size_limit.h"
#include "support/temp_dir.h"

namespace postvane {
namespace {

using namespace std::string_literals;

const std::string kSignature(kFiltersSignature);

// Copies the list in its stored order, so a comparison of two results also checks the order of the
// entries.
std::vector<std::string> texts(const StringList& list) {
    std::vector<std::string> out;
    for (const std::string& text : list) out.push_back(text);
    return out;
}

// Inserts in sorted order, whatever the order of the calls. Loading does not sort, so a test that
// needs an unsorted list has to write the bytes itself.
void addDomain(StringList& list, std::string_view domain) {
    list.addSorted(std::make_unique<std::string>(domain));
}

// A compact, comparable picture of a whole set.
std::string describe(const FilterSet& filters) {
    // An enabled rule of kind 0 with only a from text prints as "[10 spam.biz||]", and "on 101"
    // means rules on, banned off, friendly on. The spare and reserved fields of a rule are not
    // printed, so a difference there has to be checked on the rules themselves.
    std::string out = "rules";
    for (const RejectionRule& rule : filters.rules) {
        out += " [" + std::to_string(rule.enabled) + std::to_string(static_cast<int>(rule.kind)) +
               " " + rule.fromText + "|" + rule.subjectText + "|" + rule.headersText + "]";
    }
    out += " banned";
    for (const std::string& domain : filters.bannedDomains) out += " " + domain;
    out += " friendly";
    for (const std::string& domain : filters.friendlyDomains) out += " " + domain;
    out += " on " + std::to_string(filters.rulesEnabled) + std::to_string(filters.bannedEnabled) +
           std::to_string(filters.friendlyEnabled);
    return out;
}

// A set that is neither empty nor default, to show what a load replaces.
FilterSet populatedSet() {
    // Holds one rule, one domain in each list and one switch turned on, so anything a load fails
    // to clear shows up in describe.
    FilterSet filters = newFilterSet();
    filters.rules.append(newRule());
    addDomain(filters.bannedDomains, "old.banned");
    addDomain(filters.friendlyDomains, "old.friendly");
    filters.rulesEnabled = true;
    return filters;
}

// Without the environment variable the path is relative, so the tests must then run from the
// directory that contains tests/data.
std::string dataFile(std::string_view name) {
    const char* root = std::getenv("POSTVANE_TEST_DATA");
    return std::string(root ? root : "tests/data") + "/filters/" + std::string(name);
}

class FiltersFile : public ::testing::Test {
protected:
    // Must stay declared before path, whose initializer calls dir.file; members are initialized in
    // the order of declaration.
    test::TempDir dir;
    std::string path = dir.file("filters.dat");
};

TEST_F(FiltersFile, AnEmptySetSavesAs26BytesAndLoadsBackEmptyAndOff) {
    ASSERT_TRUE(saveFilters(newFilterSet(), path).succeeded());
    // The signature takes 17 bytes, the three zero counts 6 and the three switches 3, which makes
    // 26.
    EXPECT_EQ(test::readFileBytes(path), kSignature + std::string(9, '\0'));

    FilterSet loaded = populatedSet();
    EXPECT_EQ(loadFilters(loaded, path), 1);
    EXPECT_EQ(describe(loaded), describe(newFilterSet()));
}

TEST_F(FiltersFile, EachSwitchHasItsOwnByteAtTheEnd) {
    FilterSet filters = newFilterSet();
    filters.bannedEnabled = true;
    ASSERT_TRUE(saveFilters(filters, path).succeeded());
    // The switches start at offset 23, after the 17-byte signature and three two-byte counts. The
    // s suffix matters: as a plain literal the expected text would end at its first zero byte and
    // compare as empty.
    EXPECT_EQ(test::readFileBytes(path).substr(23), "\0\x01\0"s);
}

TEST_F(FiltersFile, ForeignOrMissingFilesAreRefusedAndTheSetStaysUntouched) {
    // The second case is 26 bytes long, exactly like an empty set, so only its content can get it
    // refused.
    const std::string cases[] = {
        "\x1AKELDAROWNCnf"s + std::string(20, '\0'),  // the accounts file
        "\x1AKELDAROWNfilters"s + std::string(9, '\0'),
        "\x1AKELDAROWNFilter"s,  // shorter than the signature
        ""s,
    };
    const std::string untouched = describe(populatedSet());
    for (const std::string& bytes : cases) {
        test::writeFileBytes(path, bytes);
        FilterSet filters = populatedSet();
        EXPECT_EQ(loadFilters(filters, path), 0) << bytes;
        EXPECT_EQ(describe(filters), untouched) << bytes;
    }
    FilterSet filters = populatedSet();
    EXPECT_EQ(loadFilters(filters, dir.file("missing")), 0);
    // A directory given as the path is refused in the same way as a missing file.
    EXPECT_EQ(loadFilters(filters, dir.path().string()), 0);
    EXPECT_EQ(describe(filters), untouched);
}

TEST_F(FiltersFile, ReadsTheStoredLayoutAndWritesItBackByteForByte) {
    const std::string sample = dataFile("sample.filters");
    FilterSet filters = newFilterSet();
    ASSERT_EQ(loadFilters(filters, sample), 1);
    // The second digit in each bracket is the rule kind: 0 looks at the from text, 1 at the
    // subject and 2 at the headers.
    EXPECT_EQ(describe(filters),
              "rules [10 spam.biz||] [11 |WIN|] [12 ||X-Spam: yes]"
              " banned bulk.example spam.biz friendly friend.org on 101");
    ASSERT_TRUE(saveFilters(filters, path).succeeded());
    EXPECT_EQ(test::readFileBytes(path), test::readFileBytes(sample));
}

TEST_F(FiltersFile, AFullSetSurvivesARoundTripWith199ByteTexts) {
    FilterSet filters = newFilterSet();
    // The longest rule text a load keeps; one more byte would be cut and the round trip would no
    // longer be exact.
    const std::string longest(kMaxRuleText, 'x');
    for (RuleKind kind :
         {RuleKind::FromAddressOrDomain, RuleKind::SubjectIncludes, RuleKind::HeadersIncludes}) {
        auto rule = newRule();
        rule->kind = kind;
        rule->fromText = "from" + std::to_string(static_cast<int>(kind));
        rule->subjectText = longest;
        rule->headersText = "X-Header: \x01\xFF";
        filters.rules.append(std::move(rule));
    }
    filters.rules.append(duplicateRule(*filters.rules.itemAt(0)));  // both copies kept
    // Changes the copy at index 3 in fields the other rules leave at their defaults. Spare and
    // reserved have to reach the file too, since a set that is loaded and saved again must
    // reproduce its bytes.
    filters.rules.itemAt(3)->enabled = false;
    filters.rules.itemAt(3)->spare = 5;
    filters.rules.itemAt(3)->reserved[4] = 0x44;
    // Covers domains added out of order, bytes outside ASCII and an empty domain, which is stored
    // as an entry of length zero and still counts.
    for (auto domain : {"z.example", "a.example", "\xE9t\xE9.example", ""}) {
        addDomain(filters.bannedDomains, domain);
    }
    addDomain(filters.friendlyDomains, std::string(4095, 'd'));
    filters.rulesEnabled = filters.friendlyEnabled = true;

    ASSERT_TRUE(saveFilters(filters, path).succeeded());
    FilterSet loaded = populatedSet();
    ASSERT_EQ(loadFilters(loaded, path), 1);

    ASSERT_EQ(loaded.rules.itemCount(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(*loaded.rules.itemAt(i), *filters.rules.itemAt(i)) << i;
    EXPECT_EQ(loaded.rules.itemAt(1)->subjectText.size(), std::size_t{kMaxRuleText});
    EXPECT_EQ(texts(loaded.bannedDomains), texts(filters.bannedDomains));
    EXPECT_EQ(texts(loaded.friendlyDomains), texts(filters.friendlyDomains));
    EXPECT_EQ(describe(loaded), describe(filters));

    auto editing = newRule();  // what the rule editor gets
    // assignRule cuts texts at kMaxAssignedRuleText, a limit separate from the kMaxRuleText that
    // loading applies, so the loaded rule keeps its full text while the copy may be shorter.
    assignRule(*editing, *loaded.rules.itemAt(1));
    EXPECT_EQ(editing->subjectText, longest.substr(0, kMaxAssignedRuleText));
}

TEST_F(FiltersFile, DomainsAreLoadedAsStoredEvenOutOfOrderOrTwice) {
    // Reads as no rules, three banned domains of one byte each (b, a, a), no friendly domains and
    // all switches on. A load that sorted or dropped duplicates would not give back b, a, a.
    const std::string bytes = kSignature + "\0\0"s + "\x03\0"s + "\x01\0b"s + "\x01\0a"s +
                              "\x01\0a"s + "\0\0\x01\x01\x01"s;
    test::writeFileBytes(path, bytes);
    FilterSet filters = newFilterSet();
    ASSERT_EQ(loadFilters(filters, path), 1);
    EXPECT_EQ(texts(filters.bannedDomains), (std::vector<std::string>{"b", "a", "a"}));
    EXPECT_EQ(filters.bannedDomains.find("b"), -1);  // the search relies on the order
}

// The bytes that follow a valid signature, and the describe text expected after loading them. When
// loaded is empty, the loop builds the expected text itself, because it contains kMaxRuleText
// letters.
struct DamagedCase {
    std::string_view what;
    std::string afterSignature;
    std::string_view loaded;
};

// A stored rule is at least 19 bytes: enabled, kind, three two-byte text lengths and 11 trailing
// bytes. Here it is enabled, of kind 0, with all three texts empty.
const std::string kEmptyRule = "\x01\x00"s + std::string(17, '\0');

TEST_F(FiltersFile, DamagedFilesLoadWhatTheyHoldAndNothingElse) {
    // Counts and lengths are signed: FF FF is -1 and 00 80 is -32768, and both read as nothing, so
    // the next field follows directly. A rule or domain cut off by the end of the file is still
    // kept with the part that was read, as with "abcd" out of 10 announced bytes. Switches that
    // are not reached stay off.
    const DamagedCase cases[] = {
        {"signature only", "", "rules banned friendly on 000"},
        {"end inside the switches", "\0\0\0\0\0\0\x01"s, "rules banned friendly on 100"},
        {"rule count beyond the file", "\x05\0"s + kEmptyRule,
         "rules [10 ||] banned friendly on 000"},
        {"huge rule count, no rules", "\xFF\x7F"s, "rules banned friendly on 000"},
        {"negative counts read nothing", "\xFF\xFF\x01\0\x01\0a\x00\x80\x01\x01\x01"s,
         "rules banned a friendly on 111"},
        {"negative text length reads as empty",
         "\x01\0\x01\x01\xFF\xFF\x02\0hi\0\0"s + std::string(11, '\0') + "\0\0\0\0\x01\0\0"s,
         "rules [11 |hi|] banned friendly on 100"},
        {"over-long rule text is cut and skipped",
         "\x01\0\x01\x00\xFA\x00"s + std::string(250, 'L') + "\x01\0s\0\0"s +
             std::string(11, '\0') + "\x01\0\x01\0b\0\0\x01\x01\x01"s,
         ""},
        {"end inside a domain", "\0\0\x01\0\x0A\0abcd"s, "rules banned abcd friendly on 000"},
        {"end inside a rule", "\x01\0\x01\x02\x05"s, "rules [12 ||] banned friendly on 000"},
    };
    for (const DamagedCase& c : cases) {
        test::writeFileBytes(path, kSignature + c.afterSignature);
        FilterSet filters = populatedSet();
        EXPECT_EQ(loadFilters(filters, path), 1) << c.what;
        std::string expected(c.loaded);
        if (expected.empty()) {
            expected =
                "rules [10 " + std::string(kMaxRuleText, 'L') + "|s|] banned b friendly on 111";
        }
        EXPECT_EQ(describe(filters), expected) << c.what;
    }
}

TEST_F(FiltersFile, AnOverLongDomainKeeps4095BytesAndTheNextFieldsStayInPlace) {
    // 88 13 is 0x1388, or 5000. The load keeps 4095 of these bytes and must step over the other
    // 905; otherwise the friendly count would be read from the middle of the d's.
    const std::string bytes = kSignature + "\0\0\x01\0"s + "\x88\x13"s + std::string(5000, 'd') +
                              "\x01\0\x01\0f\x01\x01\x01"s;
    test::writeFileBytes(path, bytes);
    FilterSet filters = newFilterSet();
    ASSERT_EQ(loadFilters(filters, path), 1);
    EXPECT_EQ(texts(filters.bannedDomains),
              (std::vector<std::string>{std::string(kStringListTextMaximum - 1, 'd')}));
    EXPECT_EQ(texts(filters.friendlyDomains), (std::vector<std::string>{"f"}));
    EXPECT_TRUE(filters.friendlyEnabled);
}

TEST_F(FiltersFile, AFailedSaveReportsZeroAndLeavesTheOldFileAlone) {
    FilterSet old = newFilterSet();
    addDomain(old.bannedDomains, "old.example");
    ASSERT_TRUE(saveFilters(old, path).succeeded());
    const std::string oldBytes = test::readFileBytes(path);

    FilterSet big = newFilterSet();
    // These entries come to roughly 22,900 bytes, enough to force a write before the file is
    // closed, whereas the small set fits in the buffer.
    for (int i = 0; i < 2000; ++i) addDomain(big.bannedDomains, "domain" + std::to_string(i));
    FilterSet small = newFilterSet();
    {
        // The limit holds only inside this block, so the old file is read back and the later saves
        // run without it.
        test::FileSizeLimit limit(10);  // below even the 26 bytes of an empty set
        EXPECT_FALSE(saveFilters(big, path).succeeded());    // fails while flushing a full buffer
        EXPECT_FALSE(saveFilters(small, path).succeeded());  // fails only at close
    }
    EXPECT_EQ(test::readFileBytes(path), oldBytes);

    const std::string directory = dir.file("a-directory");
    std::filesystem::create_directory(directory);
    EXPECT_FALSE(saveFilters(small, directory).succeeded());  // the rename cannot replace it
    EXPECT_TRUE(std::filesystem::is_directory(directory));
    EXPECT_FALSE(saveFilters(small, dir.file("no-such-dir/filters.dat")).succeeded());

    // Checked after all the failed saves, so a temporary file left behind by a single one of them
    // would appear here.
    EXPECT_EQ(test::directoryEntries(dir.path()),
              (std::vector<std::string>{"a-directory", "filters.dat"}));  // no temporaries
}

}  // namespace
}  // namespace postvane
