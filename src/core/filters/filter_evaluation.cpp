/*
 * Scores one message, judges it against the filters and writes the outcome into its summary.
 * evaluateFilters must set summary.learned before it calls judgeSummary, which reads the score
 * through judgeByRules and never computes it. The judging functions only return a Judgement, so
 * verdict and reason travel together and evaluateFilters alone writes them down. A mark that no
 * filter decides on survives, so a second run starts from the marks the first one left.
 */
#include "core/filters/filter_evaluation.h"

#include <string>

#include "core/filters/sender_match.h"
#include "core/headers/substring_search.h"
#include "core/learn/learned_scoring.h"

namespace postvane {
namespace {

// True when `pattern` occurs in `text`; a missing text or an empty pattern
// never matches.
bool occursIn(const std::optional<std::string>& text, std::string_view pattern) {
    // A result of 0 counts as no match. The null test has to come first, since an empty optional
    // must not be dereferenced.
    return text && findSubstringEnd(*text, pattern) != 0;
}

bool senderMatches(const std::optional<std::string>& sender, std::string_view text) {
    return sender && matchesSenderText(*sender, text);
}

// The field and text a rule's reason names; false for an unknown kind.
bool describeRule(const RejectionRule& rule, MarkReason& reason) {
    switch (rule.kind) {
        case RuleKind::FromAddressOrDomain:
            reason.field = ReasonField::From;
            reason.text = rule.fromText;
            return true;
        case RuleKind::SubjectIncludes:
            reason.field = ReasonField::Subject;
            reason.text = rule.subjectText;
            return true;
        case RuleKind::HeadersIncludes:
            reason.field = ReasonField::Headers;
            reason.text = rule.headersText;
            return true;
    }
    return false;
}

// Needs a hit whose rule is not null. describeRule's result can be ignored: a hit comes from
// firstMatchingRule, which never returns a rule of unknown kind. The limit stays 0 for a plain
// rule mark and is filled in only for the SmallerThan case.
Judgement ruleJudgement(Verdict verdict, MarkCause cause, const RuleHit& hit,
                        std::int64_t limit = 0) {
    Judgement judgement{verdict, reasonOf(cause)};
    describeRule(*hit.rule, judgement.reason);
    judgement.reason.onDecodedText = hit.onDecodedText;
    judgement.reason.limit = limit;
    return judgement;
}

// The learned rule: a score at or above its limit marks, naming the score
// and the tokens behind it.
Judgement learnedJudgement(const MessageSummary& summary, const FilterOptions& options) {
    // The limit is inclusive: with a limit of 90, a score of 90 marks and 89 does not. A message
    // without a score is never marked here.
    if (!options.markLearned.enabled || !summary.learned ||
        summary.learned->score < options.markLearned.limit) {
        return {};
    }
    return Judgement{Verdict::Mark, learnedReason(*summary.learned)};
}

// Step 3 of judgeSummary: the size rules, the rejection rules and the
// learned rule.
Judgement judgeByRules(const MessageSummary& summary, const FilterSet& filters) {
    const FilterOptions& options = filters.options;
    // The limit is in kilobytes and the comparison is strict: with a limit of 500, a message of
    // 512000 bytes passes and one of 512001 is marked. The limit is a 64-bit value, so the
    // multiplication cannot overflow within the allowed range. This test returns before
    // protectSmaller is looked at, so with limits of 1 KB and 2048 bytes a message of 1500 bytes
    // is still marked.
    if (options.markLarger.enabled && summary.size > options.markLarger.limit * kKilobyte) {
        MarkReason reason = reasonOf(MarkCause::LargerThan);
        reason.limit = options.markLarger.limit;
        return Judgement{Verdict::Mark, reason};
    }
    // The rule is looked up before protectSmaller is tested, because the reason for sparing a
    // message names the rule that would have marked it.
    const std::optional<RuleHit> hit =
        firstMatchingRule(summary, filters.rules, options.rulesOnDecodedText);
    // The learned score counts only when no rule matches. protectSmaller does not apply on this
    // path, so a small message can still be marked by its score.
    if (!hit) return learnedJudgement(summary, options);
    // This limit is in bytes, unlike markLarger's: with 2048, a message of 2047 bytes is spared
    // and one of 2048 is marked.
    if (options.protectSmaller.enabled && summary.size < options.protectSmaller.limit) {
        return ruleJudgement(Verdict::LeaveAsIs, MarkCause::SmallerThan, *hit,
                             options.protectSmaller.limit);
    }
    return ruleJudgement(Verdict::Mark, MarkCause::Rule, *hit);
}

}  // namespace

MarkReason learnedReason(const LearnedScore& learned) {
    MarkReason reason = reasonOf(MarkCause::Learned);
    reason.limit = learned.score;
    for (const std::string& part : learned.reasons) {
        // The separator goes in only once there is text before it, so parts "a" and "b" give "a,
        // b" and an empty list leaves the text empty.
        if (!reason.text.empty()) reason.text += ", ";
        reason.text += part;
    }
    return reason;
}

Judgement judgeSummary(const MessageSummary& summary, const FilterSet& filters) {
    std::string domain;
    // The domain stays empty without a sender, and also for a sender without an '@'. It is still
    // looked up in both lists below.
    if (summary.sender) senderDomain(*summary.sender, domain);
    // find gives a position, so 0 is a hit on the first entry and only a negative result means
    // absent. Testing this list first means a domain on both lists is kept, and no rule or score
    // is consulted for it.
    if (filters.friendlyEnabled && filters.friendlyDomains.find(domain) >= 0) {
        return Judgement{Verdict::Keep, reasonOf(MarkCause::FriendlyDomain, domain)};
    }
    if (filters.bannedEnabled && filters.bannedDomains.find(domain) >= 0) {
        return Judgement{Verdict::Mark, reasonOf(MarkCause::BannedDomain, domain)};
    }
    // The size options and the learned rule sit behind this switch too: with the rules off, none
    // of them marks anything.
    if (filters.rulesEnabled) return judgeByRules(summary, filters);
    return {};
}

int evaluateFilters(MessageSummary& summary, const FilterSet& filters) {
    // Assigned on every run, so a score from an earlier model does not linger once there is none.
    summary.learned = filters.learned ? scoreSummary(*filters.learned, summary) : std::nullopt;
    Judgement judgement = judgeSummary(summary, filters);
    switch (judgement.verdict) {
        // Keep and Mark both overwrite what was there, a mark or reason set by hand included.
        case Verdict::Keep:
            summary.mark = DeletionMark::Unmarked;
            summary.reason = std::move(judgement.reason);
            return 0;
        case Verdict::Mark:
            summary.mark = DeletionMark::MarkedForDeletion;
            summary.reason = std::move(judgement.reason);
            return 1;
        // For an unmarked summary this also removes an outdated reason: once a domain has left the
        // friendly list, the next run replaces its FriendlyDomain reason.
        case Verdict::LeaveAsIs:
            // A mark the filters did not make keeps the reason it was made for.
            if (summary.mark == DeletionMark::Unmarked)
                summary.reason = std::move(judgement.reason);
            return 0;
    }
    return 0;
}

int applyFiltersToAll(MessageList& messages, const FilterSet& filters) {
    // The returned 0 or 1 is dropped because a mark that survives LeaveAsIs returns 0 and still
    // has to be counted.
    for (MessageSummary& summary : messages) evaluateFilters(summary, filters);
    return countMarked(messages);
}

bool anyRuleMatches(const MessageSummary& summary, const RuleList& rules) {
    return firstMatchingRule(summary, rules, false).has_value();
}

// The hit points into `rules`, so it must not be used after that rule is removed or the list is
// gone.
std::optional<RuleHit> firstMatchingRule(const MessageSummary& summary, const RuleList& rules,
                                         bool decodedToo) {
    for (const RejectionRule& rule : rules) {
        // Both forms of one rule are tried before the next rule, so list order outranks raw text:
        // if rule 1 matches only the decoded subject and rule 2 the raw one, rule 1 is the hit.
        if (ruleMatches(summary, rule)) return RuleHit{&rule, false};
        if (decodedToo && ruleMatchesDecoded(summary, rule)) return RuleHit{&rule, true};
    }
    return std::nullopt;
}

bool ruleMatches(const MessageSummary& summary, const RejectionRule& rule) {
    if (!rule.enabled) return false;
    switch (rule.kind) {
        case RuleKind::FromAddressOrDomain:
            return senderMatches(summary.sender, rule.fromText);
        case RuleKind::SubjectIncludes:
            return occursIn(summary.subject, rule.subjectText);
        case RuleKind::HeadersIncludes:
            return occursIn(summary.headerText, rule.headersText);
    }
    // Reached when the kind is none of the three, which can happen because readRule takes the kind
    // byte from the file unchecked.
    return false;
}

bool ruleMatchesDecoded(const MessageSummary& summary, const RejectionRule& rule) {
    if (!rule.enabled) return false;
    switch (rule.kind) {
        case RuleKind::FromAddressOrDomain:
            return senderMatches(summary.displaySender, rule.fromText);
        case RuleKind::SubjectIncludes:
            return occursIn(summary.displaySubject, rule.subjectText);
        case RuleKind::HeadersIncludes:
            return false;
    }
    return false;
}

}  // namespace postvane
