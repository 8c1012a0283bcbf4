#include "core/text/text_table.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <string_view>

#include "core/text/text_table_data.h"
#include "text_source.h"

namespace postvane {
namespace {

using text_source::encipherText;
using text_source::parseTextSource;

std::string deciphered(std::string stored, const char* key) {
    DecipherText(stored.data(), stored.size(), key);
    return stored;
}

struct DecipherCase {
    std::string_view stored;
    const char* key;
    std::string_view plain;
};

// Stored forms computed by hand from the plain texts (XOR cyclically, then
// rotate left by one), independent of the encoder.
const DecipherCase kDecipherCases[] = {
    {"\x2a", "kz123", "A"},            // one byte: only the first key character
    {"\x1b\x19\x19", "xyzzy", "abc"},  // rotation moves the last byte first
    {"\x54\x5c\x4a\x18\x4b\x45\x5a\x56\x5a\x4b\x50\x41\x58\x14\x0a\x56\x53\x5a\x5a\x2f", "k1234",
     "Deny, then ask again"},                    // the key is used cyclically
    {"stays as stored", "", "stays as stored"},  // empty key: unchanged
    {"stays as stored", nullptr, "stays as stored"},
};

TEST(DecipherText, DecipheringGivesThePlainText) {
    for (const auto& [stored, key, plain] : kDecipherCases) {
        EXPECT_EQ(deciphered(std::string(stored), key), plain) << plain;
    }
}

TEST(DecipherText, ZeroLengthLeavesTheBufferAlone) {
    char buffer[] = "x";
    DecipherText(buffer, 0, "abcde");
    EXPECT_STREQ(buffer, "x");
}

TEST(DecipherText, UndoesTheEncoderOnRandomTexts) {
    std::mt19937 random(7);
    auto randomBytes = [&](std::size_t minLength, std::size_t maxLength) {
        std::string bytes(std::uniform_int_distribution<std::size_t>(minLength, maxLength)(random),
                          '\0');
        for (auto& byte : bytes) {
            byte = static_cast<char>(std::uniform_int_distribution<int>(1, 255)(random));
        }
        return bytes;
    };
    for (int round = 0; round < 500; ++round) {
        std::string plain = randomBytes(1, kMaxTextEntryLength);
        std::string key = randomBytes(kMinTextKeyLength, kMaxTextKeyLength);
        EXPECT_EQ(deciphered(encipherText(plain, key), key.c_str()), plain) << "round " << round;
    }
}

// The printf conversions of a text, in order ("%%" is not one).
std::string conversions(std::string_view text) {
    std::string found;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        if (i + 1 < text.size() && text[i + 1] == '%') {
            ++i;
            continue;
        }
        std::size_t end = text.find_first_not_of("-+ #0123456789.hlLqjzt", i + 1);
        if (end == std::string_view::npos) end = text.size() - 1;
        found += text.substr(i, end - i + 1);
        i = end;
    }
    return found;
}

// Every entry the program names, with the conversions its callers fill in.
const std::map<Text, std::string_view> kNamedEntries = {
    {Text::PageFailureCaption, ""},
    {Text::CompanyPage, ""},
    {Text::CompanyPageFailed, ""},
    {Text::ProgramPage, ""},
    {Text::ProgramPageFailed, ""},
    {Text::AccountsFileName, ""},
    {Text::Title, ""},
    {Text::NotConnected, ""},
    {Text::NoDate, ""},
    {Text::MessageCountFormat, "%d"},
    {Text::NoMessages, ""},
    {Text::NothingMarked, ""},
    {Text::RemoveQuestionFormat, "%d"},
    {Text::CloseQuestionFormat, "%d"},
    {Text::ListTitle, ""},
    {Text::DeleteTitle, ""},
    {Text::QuitTitle, ""},
    {Text::CancelQuestion, ""},
    {Text::FilterOn, ""},
    {Text::FilterOff, ""},
    {Text::FilterLabelFormat, "%s%s%s"},
    {Text::FiltersFileName, ""},
    {Text::EnableFiltersCaption, ""},
    {Text::FriendlyDomainsCaption, ""},
    {Text::BannedDomainsCaption, ""},
    {Text::AddDomainCaption, ""},
    {Text::EditDomainCaption, ""},
    {Text::DomainPrompt, ""},
    {Text::DuplicateDomain, ""},
    {Text::AddRuleCaption, ""},
    {Text::EditRuleCaption, ""},
    {Text::FromRuleFormat, "%s"},
    {Text::SubjectRuleFormat, "%s"},
    {Text::HeadersRuleFormat, "%s"},
    {Text::FromRulePrompt, ""},
    {Text::SubjectRulePrompt, ""},
    {Text::HeadersRulePrompt, ""},
    {Text::MarkBySenderCaption, ""},
    {Text::MarkBySenderPrompt, ""},
    {Text::UnmarkBySenderCaption, ""},
    {Text::UnmarkBySenderPrompt, ""},
    {Text::AddAccountCaption, ""},
    {Text::EditAccountCaption, ""},
    {Text::MessageViewerCaption, ""},
    {Text::HeaderViewerCaption, ""},
    {Text::HelpFileName, ""},
    {Text::AboutCaption, ""},
    {Text::About, ""},
    {Text::SaveFailedFormat, "%s%s"},
    {Text::Marked, ""},
    {Text::Unmarked, ""},
    {Text::RetrieveTitle, ""},
    {Text::ConnectFailed, ""},
    {Text::LoginFailed, ""},
    {Text::ResolvingFormat, "%s"},
    {Text::Connecting, ""},
    {Text::ConnectedFormat, "%s%d"},
    {Text::Sending, ""},
    {Text::SecuredFormat, "%s"},
};

TEST(TextTable, EveryNamedEntryExistsWithItsArgumentsAndNoOtherDoes) {
    decipherTextTable();
    for (int number = 0; number < kTextEntryCount; ++number) {
        auto named = kNamedEntries.find(static_cast<Text>(number));
        std::string_view text = textEntryAt(number);
        if (named == kNamedEntries.end()) {
            EXPECT_EQ(text, "") << "unnamed entry " << number;
            continue;
        }
        EXPECT_FALSE(text.empty()) << "entry " << number;
        EXPECT_EQ(conversions(text), named->second) << "entry " << number << ": " << text;
    }
}

TEST(TextTable, EntriesThatAreNamesAndAddressesHaveTheirShape) {
    EXPECT_STREQ(textEntry(Text::Title), "Postvane");
    for (Text fileName : {Text::AccountsFileName, Text::FiltersFileName, Text::HelpFileName}) {
        std::string_view name = textEntry(fileName);
        EXPECT_EQ(name.find_first_of("/\\ "), std::string_view::npos) << name;
    }
    EXPECT_TRUE(std::string_view(textEntry(Text::HelpFileName)).ends_with(".html"));
    EXPECT_STRNE(textEntry(Text::AccountsFileName), textEntry(Text::FiltersFileName));
    for (Text address : {Text::CompanyPage, Text::ProgramPage}) {
        EXPECT_TRUE(std::string_view(textEntry(address)).starts_with("https://"))
            << textEntry(address);
    }
}

TEST(TextTable, NumbersOutsideTheTableGiveAnEmptyText) {
    for (int number : {INT_MIN, -1, kTextEntryCount, kTextEntryCount + 1, INT_MAX}) {
        EXPECT_STREQ(textEntryAt(number), "") << number;
    }
}

TEST(TextTable, IsDecipheredOnceHoweverOftenAsked) {
    std::string first = textEntry(Text::Title);  // before any explicit deciphering
    decipherTextTable();
    decipherTextTable();
    EXPECT_EQ(first, "Postvane");
    EXPECT_STREQ(textEntry(Text::Title), "Postvane");
    EXPECT_STREQ(textEntry(Text::ConnectedFormat), "Connected to %s, port %d");
}

TEST(TextTable, KeysAreDistinctAndOfAllowedLengthAndLengthsMatchTheTexts) {
    decipherTextTable();
    std::set<std::string> keys;
    for (int number = 0; number < kTextEntryCount; ++number) {
        const auto& slot = text_table_data::kTextEntrySlots[number];
        if (slot.length == 0) continue;
        ASSERT_NE(slot.key, nullptr) << number;
        std::string key = slot.key;
        EXPECT_GE(key.size(), kMinTextKeyLength) << number;
        EXPECT_LE(key.size(), kMaxTextKeyLength) << number;
        EXPECT_TRUE(keys.insert(key).second) << "key of entry " << number << " repeats";
        EXPECT_LE(slot.length, kMaxTextEntryLength) << number;
        EXPECT_EQ(std::strlen(textEntryAt(number)), slot.length) << "zero byte in " << number;
    }
}

TEST(TextSource, ReadsEscapesCommentsAndBlankLines) {
    std::string error;
    auto entries = parseTextSource(
        "# comment\n"
        "\n"
        "7   seven7  \"a\\\\b\\\"c\\r\\n\\t\\x7F%d\"  \r\n"
        "  3 three3 \"x\"\n",
        error);
    ASSERT_TRUE(entries) << error;
    ASSERT_EQ(entries->size(), 2u);
    EXPECT_EQ((*entries)[0].number, 3);  // sorted by number
    EXPECT_EQ((*entries)[1].key, "seven7");
    EXPECT_EQ((*entries)[1].text, "a\\b\"c\r\n\t\x7f%d");
}

TEST(TextSource, RefusesBadLinesNamingTheLine) {
    const std::string longest(kMaxTextEntryLength, 'x');
    const struct {
        std::string source;
        std::string_view problem;
    } cases[] = {
        {"1 abcdef \"" + longest + "\"\nx abcdef \"t\"\n", "line 2: line must start"},
        {"139 abcdef \"t\"\n", "line 1: entry number outside"},
        {"-1 abcdef \"t\"\n", "entry number outside"},
        {"1 abcd \"t\"\n", "key must have"},
        {"1 " + std::string(kMaxTextKeyLength + 1, 'k') + " \"t\"\n", "key must have"},
        {"1 abcdef \"\"\n", "text must have"},
        {"1 abcdef \"" + longest + "x\"\n", "text must have"},
        {"1 abcdef \"a\\x00b\"\n", "zero byte"},
        {"1 abcdef \"a\\x4\"\n", "two hexadecimal digits"},
        {"1 abcdef \"a\\q\"\n", "unknown escape"},
        {"1 abcdef \"open\n", "no closing double quote"},
        {"1 abcdef \"t\" more\n", "after the text"},
        {"1 abcdef t\n", "start with a double quote"},
        {"1 abcdef \"t\"\n1 ghijkl \"u\"\n", "line 2: entry number 1 repeats"},
        {"1 abcdef \"t\"\n2 abcdef \"u\"\n", "line 2: key abcdef repeats"},
    };
    for (const auto& [source, problem] : cases) {
        std::string error;
        EXPECT_FALSE(parseTextSource(source, error)) << source;
        EXPECT_NE(error.find(problem), std::string::npos) << error << " for " << source;
    }
}

}  // namespace
}  // namespace postvane
