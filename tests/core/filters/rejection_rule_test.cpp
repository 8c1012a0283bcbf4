/*
 * Checks how a rejection rule is stored as bytes and how it is copied. bytesOf writes a rule to a
 * temporary file and returns the raw bytes, and ruleFromBytes goes the other way, so each
 * direction is held against literal bytes. The copy test sets duplicateRule, which keeps
 * everything, against assignRule, which does not.
 */
#include "core/filters/rejection_rule.h"

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

namespace postvane {
namespace {

using namespace std::string_literals;

std::string bytesOf(const RejectionRule& rule) {
    test::TempDir dir;
    const std::string path = dir.file("rule");
    auto file = RecordFile::openForWriting(path);
    EXPECT_EQ(writeRule(*file, rule), 1);
    // Closing comes before reading back, so no written byte is still waiting in a buffer.
    EXPECT_TRUE(file->close());
    return test::readFileBytes(path);
}

std::unique_ptr<RejectionRule> ruleFromBytes(std::string_view bytes) {
    test::TempDir dir;
    const std::string path = dir.file("rule");
    test::writeFileBytes(path, bytes);
    auto file = RecordFile::openForReading(path);
    return readRule(*file);
}

TEST(RejectionRule, ANewRuleIsEnabledFromAddressWithEmptyTextsIn19Bytes) {
    auto rule = newRule();
    EXPECT_TRUE(rule->enabled);
    EXPECT_EQ(rule->kind, RuleKind::FromAddressOrDomain);
    // The 19 bytes are enabled (1), kind (1), three empty texts of a two-byte length each (6),
    // spare (1) and reserved (10). The s suffix keeps the NUL bytes, at which a plain literal
    // would end.
    EXPECT_EQ(bytesOf(*rule), "\x01\x00"s + "\0\0\0\0\0\0"s + "\0"s + std::string(10, '\0'));
}

TEST(RejectionRule, ReadsEveryFieldOfARecordInItsOrder) {
    // Lengths are stored low byte first: 02 00 precedes "ab", 00 00 is the empty subject and 03 00
    // precedes "xyz".
    const std::string record = "\x00\x02"s + "\x02\x00"s + "ab" + "\x00\x00"s + "\x03\x00"s +
                               "xyz" + "\x07" + "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A";
    auto rule = ruleFromBytes(record);
    EXPECT_FALSE(rule->enabled);
    EXPECT_EQ(rule->kind, RuleKind::HeadersIncludes);
    EXPECT_EQ(rule->fromText, "ab");
    EXPECT_EQ(rule->subjectText, "");
    EXPECT_EQ(rule->headersText, "xyz");
    EXPECT_EQ(rule->spare, 7);
    EXPECT_EQ(rule->reserved[0], 1);
    EXPECT_EQ(rule->reserved[9], 10);
    EXPECT_EQ(bytesOf(*rule), record);
}

TEST(RejectionRule, DuplicateCopiesEverythingAssignCutsTextsTo198AndKeepsReserved) {
    RejectionRule source;
    source.enabled = false;
    source.kind = RuleKind::SubjectIncludes;
    source.fromText = std::string(kMaxRuleText, 'f');
    source.subjectText = "short";
    source.headersText = std::string(kMaxRuleText, 'h');
    source.spare = 3;
    source.reserved.fill(9);

    EXPECT_EQ(*duplicateRule(source), source);

    auto target = newRule();
    // The target's reserved bytes must stay as newRule made them, although the source's are all 9.
    assignRule(*target, source);
    EXPECT_FALSE(target->enabled);
    EXPECT_EQ(target->kind, RuleKind::SubjectIncludes);
    EXPECT_EQ(target->spare, 3);
    EXPECT_EQ(target->fromText, std::string(kMaxAssignedRuleText, 'f'));
    EXPECT_EQ(target->subjectText, "short");
    EXPECT_EQ(target->headersText, std::string(kMaxAssignedRuleText, 'h'));
    EXPECT_EQ(target->reserved, newRule()->reserved);
}

}  // namespace
}  // namespace postvane
