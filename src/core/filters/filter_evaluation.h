#pragma once

#include "core/filters/filter_set.h"
#include "core/filters/message_list.h"

namespace postvane {

// Judges one summary, writing only its mark. A sender domain on the friendly
// list (when that filter is on) clears the mark and ends the judging; else a
// domain on the banned list, or else a matching rule, marks the summary for
// deletion (each only when its filter is on); otherwise the mark stays as it
// was. Domains must equal a list entry exactly, letter case included.
// Returns 1 when it marked the summary for deletion, else 0.
int evaluateFilters(MessageSummary& summary, const FilterSet& filters);

// Runs evaluateFilters on every summary in list order. Returns the number of
// summaries marked afterwards (hand marks the filters left alone included).
int applyFiltersToAll(MessageList& messages, const FilterSet& filters);

// True at the first enabled rule in list order that matches the summary (the
// scan stops there); false when none does.
bool anyRuleMatches(const MessageSummary& summary, const RuleList& rules);

// True when `rule` is enabled and its text of its kind occurs in the summary:
// the sender compared by matchesSenderText, or the text found byte-wise and
// case-sensitively in the subject or anywhere in the header text. A missing
// field, an empty search text or an unknown kind never matches.
bool ruleMatches(const MessageSummary& summary, const RejectionRule& rule);

}  // namespace postvane
