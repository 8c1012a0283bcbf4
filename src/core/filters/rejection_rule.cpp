/*
 * Creates, copies, writes and reads rejection rules. A record has no field names, so writeRule and
 * readRule must keep the same field order. duplicateRule copies a rule whole, while assignRule
 * shortens the texts and skips the reserved bytes.
 */
#include "core/filters/rejection_rule.h"

#include <algorithm>

namespace postvane {
namespace {

std::string cutForEditing(const std::string& text) {
    // A text of 199 bytes loses its last one; a text of 198 or fewer is copied whole.
    return text.substr(0, std::min<std::size_t>(text.size(), kMaxAssignedRuleText));
}

}  // namespace

std::unique_ptr<RejectionRule> newRule() {
    return std::make_unique<RejectionRule>();
}

std::unique_ptr<RejectionRule> duplicateRule(const RejectionRule& rule) {
    return std::make_unique<RejectionRule>(rule);
}

void assignRule(RejectionRule& target, const RejectionRule& source) {
    target.enabled = source.enabled;
    target.kind = source.kind;
    target.spare = source.spare;
    target.fromText = cutForEditing(source.fromText);
    target.subjectText = cutForEditing(source.subjectText);
    target.headersText = cutForEditing(source.headersText);
}

int writeRule(RecordFile& file, const RejectionRule& rule) {
    bool ok = file.writeFlag(rule.enabled);
    // The write stands to the left of && so that it runs even after an earlier failure; the other
    // way round, the first failure would skip all later fields.
    ok = file.writeByte(static_cast<std::uint8_t>(rule.kind)) && ok;
    ok = file.writeText(rule.fromText) && ok;
    ok = file.writeText(rule.subjectText) && ok;
    ok = file.writeText(rule.headersText) && ok;
    ok = file.writeByte(rule.spare) && ok;
    ok = file.writeBytes(rule.reserved.data(), kRuleReservedBytes) == kRuleReservedBytes && ok;
    return ok ? 1 : 0;
}

std::unique_ptr<RejectionRule> readRule(RecordFile& file) {
    auto rule = std::make_unique<RejectionRule>();
    rule->enabled = file.readFlag();
    // No range check: a byte of 7 becomes a kind that matches nothing, and writeRule writes it
    // back as 7.
    rule->kind = static_cast<RuleKind>(file.readByte());
    // The maximum passed is 200, one more than the 199 bytes a text keeps.
    rule->fromText = file.readText(kRuleTextMaximum);
    rule->subjectText = file.readText(kRuleTextMaximum);
    rule->headersText = file.readText(kRuleTextMaximum);
    rule->spare = file.readByte();
    // A record cut short keeps zeros where its reserved bytes would be.
    const int got = file.readBytes(rule->reserved.data(), kRuleReservedBytes);
    // If 4 bytes were read, bytes 4 to 9 are zeroed. A negative count is treated as 0, since it
    // would otherwise start the fill before the array.
    if (got < kRuleReservedBytes) {
        std::fill(rule->reserved.begin() + std::max(got, 0), rule->reserved.end(), 0);
    }
    return rule;
}

}  // namespace postvane
