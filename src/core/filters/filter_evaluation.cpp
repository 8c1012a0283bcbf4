#include "core/filters/filter_evaluation.h"

#include <string>

#include "core/filters/sender_match.h"
#include "core/headers/substring_search.h"

namespace postvane {
namespace {

// True when `pattern` occurs in `text`; a missing text or an empty pattern
// never matches.
bool occursIn(const std::optional<std::string>& text, std::string_view pattern) {
    return text && findSubstringEnd(*text, pattern) != 0;
}

}  // namespace

int evaluateFilters(MessageSummary& summary, const FilterSet& filters) {
    std::string domain;
    if (summary.sender) senderDomain(*summary.sender, domain);
    if (filters.friendlyEnabled && filters.friendlyDomains.find(domain) >= 0) {
        summary.mark = DeletionMark::Unmarked;
        return 0;
    }
    if ((filters.bannedEnabled && filters.bannedDomains.find(domain) >= 0) ||
        (filters.rulesEnabled && anyRuleMatches(summary, filters.rules))) {
        summary.mark = DeletionMark::MarkedForDeletion;
        return 1;
    }
    return 0;
}

int applyFiltersToAll(MessageList& messages, const FilterSet& filters) {
    for (MessageSummary& summary : messages) evaluateFilters(summary, filters);
    return countMarked(messages);
}

bool anyRuleMatches(const MessageSummary& summary, const RuleList& rules) {
    for (const RejectionRule& rule : rules) {
        if (ruleMatches(summary, rule)) return true;
    }
    return false;
}

bool ruleMatches(const MessageSummary& summary, const RejectionRule& rule) {
    if (!rule.enabled) return false;
    switch (rule.kind) {
        case RuleKind::FromAddressOrDomain:
            return summary.sender && matchesSenderText(*summary.sender, rule.fromText);
        case RuleKind::SubjectIncludes:
            return occursIn(summary.subject, rule.subjectText);
        case RuleKind::HeadersIncludes:
            return occursIn(summary.headerText, rule.headersText);
    }
    return false;
}

}  // namespace postvane
