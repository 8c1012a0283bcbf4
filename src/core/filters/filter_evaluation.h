#pragma once

#include <optional>

#include "core/filters/filter_set.h"
#include "core/filters/message_list.h"

namespace postvane {

// What the filters decide about one summary.
enum class Verdict : std::uint8_t {
    Keep,       // clear the mark (a friendly domain)
    Mark,       // mark for deletion
    LeaveAsIs,  // no filter decides: the mark stays as it was
};

// A verdict and the reason that goes with it.
struct Judgement {
    Verdict verdict = Verdict::LeaveAsIs;
    MarkReason reason;
};

// Judges one summary without changing it, in this order, each step only when
// its filter is on and the first that applies deciding:
//   1. the sender's domain (senderDomain) on the friendly list: Keep, the
//      domain as reason;
//   2. the domain on the banned list: Mark, the domain as reason;
//   3. with the rules on, the size rules of filters.options and the rejection
//      rules: a message larger than the markLarger limit is marked (LargerThan);
//      else the first rule that matches (firstMatchingRule) marks it (Rule),
//      unless the message is smaller than the protectSmaller limit, which
//      leaves it as it is with SmallerThan and that rule as reason; when no
//      rule matches, a learned score (summary.learned) at or above the
//      markLearned limit marks it (Learned);
//   4. otherwise LeaveAsIs with no reason.
// Domains must equal a list entry exactly, letter case included.
Judgement judgeSummary(const MessageSummary& summary, const FilterSet& filters);

// The reason of a mark by the learned score `learned`: the score as its
// limit, the tokens that weighed most as its text.
MarkReason learnedReason(const LearnedScore& learned);

// Sets the summary's learned score from filters.learned (none without a
// trained model), judges it (judgeSummary) and writes its mark and reason: Keep
// clears the mark, Mark sets MarkedForDeletion, LeaveAsIs keeps the mark as it
// was. A mark left as it was keeps its reason when it is set; an unmarked
// summary takes the judgement's reason (none, or the size rule that spared
// it). Returns 1 when it marked the summary for deletion, else 0.
int evaluateFilters(MessageSummary& summary, const FilterSet& filters);

// Runs evaluateFilters on every summary in list order. Returns the number of
// summaries marked afterwards (hand marks the filters left alone included).
int applyFiltersToAll(MessageList& messages, const FilterSet& filters);

// True at the first enabled rule in list order that matches the summary's raw
// texts (the scan stops there); false when none does.
bool anyRuleMatches(const MessageSummary& summary, const RuleList& rules);

// The first rule in list order that matches, and whether it matched only the
// decoded text.
struct RuleHit {
    const RejectionRule* rule = nullptr;
    bool onDecodedText = false;
};

// The first enabled rule in list order that matches the summary (ruleMatches;
// with `decodedToo`, a From or Subject rule that fails on the raw text is
// tried on the summary's display text as well). None when no rule matches.
std::optional<RuleHit> firstMatchingRule(const MessageSummary& summary, const RuleList& rules,
                                         bool decodedToo);

// True when `rule` is enabled and its text of its kind occurs in the summary:
// the sender compared by matchesSenderText, or the text found byte-wise and
// case-sensitively in the subject or anywhere in the header text. A missing
// field, an empty search text or an unknown kind never matches.
bool ruleMatches(const MessageSummary& summary, const RejectionRule& rule);

// As ruleMatches, on the decoded display sender or subject instead of the raw
// one; false for a Headers rule (the header text has no decoded form).
bool ruleMatchesDecoded(const MessageSummary& summary, const RejectionRule& rule);

}  // namespace postvane
