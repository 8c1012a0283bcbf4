#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/settings/record_file.h"

namespace postvane {

// Longest text a rule keeps, and the maximum its texts are read with.
inline constexpr int kMaxRuleText = 199;
inline constexpr int kRuleTextMaximum = kMaxRuleText + 1;
// Longest text assignRule copies into a rule being edited.
inline constexpr int kMaxAssignedRuleText = 198;
// Zero bytes that close every rule record, kept for the file only.
inline constexpr int kRuleReservedBytes = 10;

// What a rule looks at. Values outside the three come only from a file and
// never match anything.
enum class RuleKind : std::uint8_t {
    FromAddressOrDomain = 0,
    SubjectIncludes = 1,
    HeadersIncludes = 2,
};

// One rejection rule. It keeps all three texts whatever its kind; only the
// text of its kind takes part in matching.
struct RejectionRule {
    bool enabled = true;
    RuleKind kind = RuleKind::FromAddressOrDomain;
    std::string fromText;     // address or domain, for FromAddressOrDomain
    std::string subjectText;  // looked for in the subject, for SubjectIncludes
    std::string headersText;  // looked for in the header text, for HeadersIncludes
    std::uint8_t spare = 0;   // 0 in every rule the program makes; read by nothing
    std::array<std::uint8_t, kRuleReservedBytes> reserved{};  // carried for the file only

    bool operator==(const RejectionRule&) const = default;
};

// A new rule: enabled, FromAddressOrDomain, empty texts, spare and reserved 0.
std::unique_ptr<RejectionRule> newRule();

// A copy of every field of `rule`, reserved bytes included.
std::unique_ptr<RejectionRule> duplicateRule(const RejectionRule& rule);

// Copies enabled, kind and the spare byte of `source` into `target`, and each
// text cut to kMaxAssignedRuleText bytes. The target's reserved bytes stay.
void assignRule(RejectionRule& target, const RejectionRule& source);

// Writes one rule record: enabled and kind (1 byte each), the three texts, the
// spare byte and the reserved bytes. Returns 1 when the file took every byte,
// else 0 (the file then reports the failure when it is closed).
int writeRule(RecordFile& file, const RejectionRule& rule);

// Reads one rule record; each text keeps at most kMaxRuleText bytes and the
// rest of a longer one is skipped. Fields past the end of the file read as 0
// (a disabled FromAddressOrDomain rule) and empty. Never null.
std::unique_ptr<RejectionRule> readRule(RecordFile& file);

}  // namespace postvane
