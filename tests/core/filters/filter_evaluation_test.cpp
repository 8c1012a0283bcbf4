/*
 * Checks how one message is judged and what reason is recorded for it. The shared set from
 * sampleFilters meets tables of messages, and the mark, the returned number and the reason text
 * are compared together. The order the tables pin down is friendly domain, banned domain, size
 * limit, then the rules; a mark set by hand stays unless a friendly domain clears it. Further
 * tests judge whole lists and decoded header text, and a last one runs a pool of messages through
 * every combination of switches to see that mark and reason agree.
 */
#include "core/filters/filter_evaluation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/filters/reason_text.h"
#include "core/filters/sender_match.h"

namespace postvane {
namespace {

constexpr auto U = DeletionMark::Unmarked;
constexpr auto M = DeletionMark::MarkedForDeletion;

std::unique_ptr<RejectionRule> rule(RuleKind kind, std::string_view text, bool enabled = true) {
    auto made = newRule();
    made->kind = kind;
    made->enabled = enabled;
    // The text goes into all three fields, so the rule's kind alone decides which part of a
    // message it is compared with.
    made->fromText = made->subjectText = made->headersText = text;
    return made;
}

void addDomains(StringList& list, std::initializer_list<std::string_view> domains) {
    for (std::string_view domain : domains) list.addSorted(std::make_unique<std::string>(domain));
}

// Friendly and banned share "both.net"; the matching From rule sits behind
// rules that match none of the cases' senders.
FilterSet sampleFilters() {
    FilterSet filters = newFilterSet();
    addDomains(filters.friendlyDomains, {"friend.org", "both.net"});
    addDomains(filters.bannedDomains, {"angle.biz>", "both.net", "spam.biz"});
    filters.rules.append(rule(RuleKind::SubjectIncludes, "free", /*enabled=*/false));
    // An unknown kind matches nothing, even for the case whose sender and subject are both its
    // text, zzz.
    filters.rules.append(rule(static_cast<RuleKind>(7), "zzz"));
    // An empty From text matches a sender with an at sign and nothing after it, such as bob@; a
    // From field that is missing stays unmatched.
    filters.rules.append(rule(RuleKind::FromAddressOrDomain, ""));
    filters.rules.append(rule(RuleKind::SubjectIncludes, "WIN"));
    filters.rules.append(rule(RuleKind::HeadersIncludes, "X-Spam: yes"));
    filters.rules.append(rule(RuleKind::FromAddressOrDomain, "bad@ruled.com"));
    filters.rules.append(rule(RuleKind::FromAddressOrDomain, "ruled.com"));
    filters.friendlyEnabled = filters.bannedEnabled = filters.rulesEnabled = true;
    return filters;
}

struct Switches {
    bool friendly = true;
    bool banned = true;
    bool rules = true;
};
constexpr Switches kAllOn{};

struct EvaluationCase {
    std::string_view what;
    std::optional<std::string> sender;
    std::optional<std::string> subject;
    DeletionMark before;
    Switches on;
    DeletionMark after;
    // 1 when the filters themselves mark the message, 0 otherwise: a hand mark that merely stays
    // gives 0 although the mark afterwards is set.
    int result;
    std::string_view why;  // reasonText after the judging; a hand mark's "by hand" before it
    std::string_view moreHeaders = "";
};

const EvaluationCase kCases[] = {
    {"friendly wins over banned", "a@both.net", "hi", U, kAllOn, U, 0, "friendly domain both.net"},
    {"friendly wins over rules", "a@friend.org", "WIN now", U, kAllOn, U, 0,
     "friendly domain friend.org"},
    {"friendly clears a hand mark", "a@friend.org", "hi", M, kAllOn, U, 0,
     "friendly domain friend.org"},
    {"banned domain marks", "a@spam.biz", "hi", U, kAllOn, M, 1, "banned domain spam.biz"},
    {"hand mark kept when nothing matches", "a@other.org", "hi", M, kAllOn, M, 0, "by hand"},
    {"nothing matches, nothing marked", "a@other.org", "hi", U, kAllOn, U, 0, ""},
    {"angle bracket stays in the domain", "Spam <x@spam.biz>", "hi", U, kAllOn, U, 0, ""},
    {"angle bracket: its own entry", "Spam <x@angle.biz>", "hi", U, kAllOn, M, 1,
     "banned domain angle.biz>"},
    {"angle bracket: no domain rule", "Ruler <x@ruled.com>", "hi", U, kAllOn, U, 0, ""},
    {"domain case counts", "x@Spam.biz", "hi", U, kAllOn, U, 0, ""},
    {"friendly case counts", "x@Friend.org", "WIN", U, kAllOn, M, 1,
     "rule Subject includes \"WIN\""},
    {"subject rule marks", "a@other.org", "WIN big", U, kAllOn, M, 1,
     "rule Subject includes \"WIN\""},
    {"subject case counts", "a@other.org", "win big", U, kAllOn, U, 0, ""},
    {"header rule marks", "a@other.org", "hi", U, kAllOn, M, 1,
     "rule Headers include \"X-Spam: yes\"", "X-Spam: yes\r\n"},
    {"header case counts", "a@other.org", "hi", U, kAllOn, U, 0, "", "X-Spam: Yes\r\n"},
    {"disabled rule never matches", "a@other.org", "free stuff", U, kAllOn, U, 0, ""},
    {"disabled rule skipped for the next", "a@other.org", "free WIN", U, kAllOn, M, 1,
     "rule Subject includes \"WIN\""},
    {"unknown kind never matches", "zzz", "zzz", U, kAllOn, U, 0, ""},
    {"address rule marks", "bad@ruled.com", "hi", U, kAllOn, M, 1,
     "rule From address or domain \"bad@ruled.com\""},
    {"matching rule behind others marks", "x@ruled.com", "hi", U, kAllOn, M, 1,
     "rule From address or domain \"ruled.com\""},
    {"empty From rule: trailing at", "bob@", "hi", U, kAllOn, M, 1,
     "rule From address or domain \"\""},
    {"no From: no domain, no From rule", std::nullopt, std::nullopt, U, kAllOn, U, 0, ""},
    {"friendly off: banned marks",
     "a@both.net",
     "hi",
     U,
     {false, true, true},
     M,
     1,
     "banned domain both.net"},
    {"friendly off: hand mark kept", "a@friend.org", "hi", M, {false, true, true}, M, 0, "by hand"},
    {"banned off", "a@spam.biz", "hi", U, {true, false, true}, U, 0, ""},
    {"rules off", "a@other.org", "WIN", U, {true, true, false}, U, 0, ""},
    {"all off: friendly keeps hand mark",
     "a@friend.org",
     "hi",
     M,
     {false, false, false},
     M,
     0,
     "by hand"},
    {"all off: banned not marked", "a@spam.biz", "WIN", U, {false, false, false}, U, 0, ""},
};

TEST(EvaluateFilters, FriendlyProtectsBannedAndRulesMarkOtherwiseTheMarkStays) {
    FilterSet filters = sampleFilters();
    for (const EvaluationCase& c : kCases) {
        // The set is shared by all rows, so the three switches are written anew for each; a row
        // would otherwise inherit those of the row before.
        filters.friendlyEnabled = c.on.friendly;
        filters.bannedEnabled = c.on.banned;
        filters.rulesEnabled = c.on.rules;
        MessageSummary summary;
        summary.sender = c.sender;
        summary.subject = c.subject;
        summary.headerText = "From: " + c.sender.value_or("") +
                             "\r\nSubject: " + c.subject.value_or("") + "\r\n" +
                             std::string(c.moreHeaders);
        summary.mark = c.before;
        // A starting mark needs its cause, or the rows where it stays would not read "by hand".
        if (c.before != U) summary.reason.cause = MarkCause::ByHand;
        EXPECT_EQ(evaluateFilters(summary, filters), c.result) << c.what;
        EXPECT_EQ(summary.mark, c.after) << c.what;
        EXPECT_EQ(reasonText(summary), c.why) << c.what;
    }
}

TEST(RuleMatches, MissingFieldsAndEmptyTextsNeverMatch) {
    MessageSummary bare;  // no sender, subject or header text
    MessageSummary full;
    full.sender = "a@b.c";
    full.subject = "abc";
    full.headerText = "Subject: abc\r\n";
    struct Case {
        RuleKind kind;
        std::string_view text;
        bool onBare;
        bool onFull;
    };
    const Case cases[] = {
        {RuleKind::FromAddressOrDomain, "", false, false},
        {RuleKind::FromAddressOrDomain, "b.c", false, true},
        {RuleKind::SubjectIncludes, "", false, false},
        {RuleKind::SubjectIncludes, "bc", false, true},
        {RuleKind::HeadersIncludes, "", false, false},
        {RuleKind::HeadersIncludes, "ct: a", false, true},
    };
    for (auto [kind, text, onBare, onFull] : cases) {
        auto r = rule(kind, text);
        EXPECT_EQ(ruleMatches(bare, *r), onBare) << static_cast<int>(kind) << " " << text;
        EXPECT_EQ(ruleMatches(full, *r), onFull) << static_cast<int>(kind) << " " << text;
        r->enabled = false;
        EXPECT_FALSE(ruleMatches(full, *r)) << static_cast<int>(kind) << " " << text;
    }
}

TEST(EvaluateFilters, AMessageWithoutFromIsFriendlyOrBannedOnlyByAnEmptyEntry) {
    FilterSet filters = newFilterSet();
    filters.friendlyEnabled = filters.bannedEnabled = true;
    MessageSummary noFrom;
    noFrom.mark = M;
    addDomains(filters.bannedDomains, {""});
    // Gives 1 though the message was marked before: what counts is that the filters decided to
    // mark, not that the mark changed.
    EXPECT_EQ(evaluateFilters(noFrom, filters), 1);
    EXPECT_EQ(reasonText(noFrom), "banned domain (no domain)");
    addDomains(filters.friendlyDomains, {""});
    EXPECT_EQ(evaluateFilters(noFrom, filters), 0);
    EXPECT_EQ(noFrom.mark, U);
    MessageSummary noAt;  // a sender without '@' has the empty domain too
    noAt.sender = "postmaster";
    noAt.mark = M;
    EXPECT_EQ(evaluateFilters(noAt, filters), 0);
    EXPECT_EQ(noAt.mark, U);
}

MessageList messagesFrom(std::initializer_list<std::pair<std::string_view, DeletionMark>> rows) {
    MessageList list = newMessageList();
    for (auto [sender, mark] : rows) {
        auto summary = std::make_unique<MessageSummary>();
        summary->sender = std::string(sender);
        summary->mark = mark;
        list.append(std::move(summary));
    }
    return list;
}

std::vector<DeletionMark> marks(const MessageList& list) {
    std::vector<DeletionMark> out;
    for (const MessageSummary& summary : list) out.push_back(summary.mark);
    return out;
}

TEST(ApplyFiltersToAll, JudgesEveryMessageAndCountsTheMarkedOnes) {
    FilterSet filters = sampleFilters();
    MessageList list = messagesFrom(
        {{"a@friend.org", M}, {"b@spam.biz", U}, {"c@other.org", M}, {"d@other.org", U}});
    // The two are b, marked as banned, and c, whose hand mark stays; a loses its mark to the
    // friendly domain. So the total counts the marks left in the list, not the ones the filters
    // set.
    EXPECT_EQ(applyFiltersToAll(list, filters), 2);
    EXPECT_EQ(marks(list), (std::vector{U, M, M, U}));
}

TEST(ApplyFiltersToAll, WithEveryFilterOffChangesNothingAndCountsHandMarks) {
    FilterSet filters = sampleFilters();
    filters.friendlyEnabled = filters.bannedEnabled = filters.rulesEnabled = false;
    MessageList list = messagesFrom({{"a@friend.org", M}, {"b@spam.biz", U}, {"x@ruled.com", M}});
    // With its switch on, the friendly list would clear the first message and the banned list
    // would mark the second; here both stay as they were.
    EXPECT_EQ(applyFiltersToAll(list, filters), 2);
    EXPECT_EQ(marks(list), (std::vector{M, U, M}));
}

// The size rules go with the rules switch, after the domains: friendly still
// wins, banned still marks, and a small message is spared only the rules.
TEST(EvaluateFilters, SizeRulesMarkTheLargeAndSpareTheSmallFromRules) {
    FilterSet filters = sampleFilters();
    filters.options.markLarger = {true, 10};       // more than 10240 bytes
    filters.options.protectSmaller = {true, 100};  // fewer than 100 bytes
    struct Case {
        std::string_view what;
        std::string_view sender;
        std::string_view subject;
        std::int32_t size;
        DeletionMark before;
        bool rulesOn;
        DeletionMark after;
        std::string_view why;
    };
    // A small message is still run against the rules: at 99 bytes with WIN the reason names the
    // rule that was held back, while with the subject "hi" no rule matches and there is no reason
    // at all.
    const Case cases[] = {
        {"large marks", "a@other.org", "hi", 10241, U, true, M, "larger than 10 KB"},
        {"the limit itself is not larger", "a@other.org", "hi", 10240, U, true, U, ""},
        {"large before a rule", "a@other.org", "WIN", 20000, U, true, M, "larger than 10 KB"},
        {"friendly wins over large", "a@friend.org", "hi", 20000, U, true, U,
         "friendly domain friend.org"},
        {"banned before large", "a@spam.biz", "hi", 20000, U, true, M, "banned domain spam.biz"},
        {"rules off: large not marked", "a@other.org", "hi", 20000, U, false, U, ""},
        {"small spared a rule", "a@other.org", "WIN", 99, U, true, U,
         "smaller than 100 bytes, not judged by rule Subject includes \"WIN\""},
        {"the limit itself is not smaller", "a@other.org", "WIN", 100, U, true, M,
         "rule Subject includes \"WIN\""},
        {"small: banned still marks", "a@spam.biz", "WIN", 10, U, true, M,
         "banned domain spam.biz"},
        {"small: a hand mark stays", "a@other.org", "WIN", 10, M, true, M, "by hand"},
        {"small, no rule matches", "a@other.org", "hi", 10, U, true, U, ""},
    };
    for (const Case& c : cases) {
        filters.rulesEnabled = c.rulesOn;
        MessageSummary summary;
        summary.sender = std::string(c.sender);
        summary.subject = std::string(c.subject);
        summary.size = c.size;
        summary.mark = c.before;
        if (c.before != U) summary.reason.cause = MarkCause::ByHand;
        // In these rows a marking by the filters shows as a change from unmarked to marked; the
        // one hand-marked row keeps its mark and gives 0.
        EXPECT_EQ(evaluateFilters(summary, filters), c.after == M && c.before == U ? 1 : 0)
            << c.what;
        EXPECT_EQ(summary.mark, c.after) << c.what;
        EXPECT_EQ(reasonText(summary), c.why) << c.what;
    }
}

TEST(EvaluateFilters, SizeRulesSwitchedOffKeepTheirLimitsAndJudgeNothing) {
    FilterSet filters = sampleFilters();
    // Both limits would catch this message if they were on: 5000 is above 1024 and below 1000000.
    // The first would change the reason and the second would spare the message, so the plain rule
    // reason below shows both to be off.
    filters.options.markLarger = {false, 1};
    filters.options.protectSmaller = {false, 1000000};
    MessageSummary summary;
    summary.sender = "a@other.org";
    summary.subject = "WIN";
    summary.size = 5000;
    EXPECT_EQ(evaluateFilters(summary, filters), 1);
    EXPECT_EQ(reasonText(summary), "rule Subject includes \"WIN\"");
}

// Summaries made from real header text, so that the display texts are the
// decoder's own.
std::unique_ptr<MessageSummary> summaryOf(std::string_view from, std::string_view subject) {
    return createMessageSummary("From: " + std::string(from) +
                                "\r\nSubject: " + std::string(subject) + "\r\n\r\n");
}

TEST(EvaluateFilters, RulesOnDecodedTextMatchTheDecodedFromAndSubjectOnlyWhenSwitchedOn) {
    constexpr std::string_view kEncodedSubject = "=?UTF-8?Q?Caf=C3=A9_deals?=";
    constexpr std::string_view kEncodedFrom = "=?UTF-8?B?SsO2cmc=?= <j@other.org>";
    struct Case {
        std::string_view what;
        RuleKind kind;
        std::string_view text;
        std::string_view whyOff;  // reasonText with the switch off ("" when not marked)
        std::string_view whyOn;
    };
    // The raw text comes first: "Caf=C3" occurs in the encoded subject as it stands, so even with
    // the switch on its reason lacks the "(decoded text)" ending. "Café" occurs only after
    // decoding. A headers rule is not tried on decoded text and misses it either way.
    const Case cases[] = {
        {"decoded subject", RuleKind::SubjectIncludes, "Café", "",
         "rule Subject includes \"Café\" (decoded text)"},
        {"raw subject either way", RuleKind::SubjectIncludes, "Caf=C3",
         "rule Subject includes \"Caf=C3\"", "rule Subject includes \"Caf=C3\""},
        {"decoded sender", RuleKind::FromAddressOrDomain, "Jörg <j@other.org>", "",
         "rule From address or domain \"Jörg <j@other.org>\" (decoded text)"},
        {"headers stay raw", RuleKind::HeadersIncludes, "Café", "", ""},
        {"disabled on decoded text too", RuleKind::SubjectIncludes, "", "", ""},
    };
    for (const Case& c : cases) {
        for (bool on : {false, true}) {
            FilterSet filters = newFilterSet();
            filters.rulesEnabled = true;
            filters.options.rulesOnDecodedText = on;
            // The row with an empty text is the disabled one: its rule is built switched off.
            filters.rules.append(rule(c.kind, c.text, /*enabled=*/!c.text.empty()));
            // Made anew for both settings of the switch, since judging writes the mark and the
            // reason into it.
            std::unique_ptr<MessageSummary> summary = summaryOf(kEncodedFrom, kEncodedSubject);
            const std::string_view why = on ? c.whyOn : c.whyOff;
            EXPECT_EQ(evaluateFilters(*summary, filters), why.empty() ? 0 : 1) << c.what << on;
            EXPECT_EQ(summary->mark, why.empty() ? U : M) << c.what << on;
            EXPECT_EQ(reasonText(*summary), why) << c.what << on;
        }
    }
}

// A rule made from what a reason names.
std::unique_ptr<RejectionRule> ruleNamedBy(const MarkReason& reason) {
    // Indexed by the number of reason.field, so this order must follow that enumeration's: From,
    // Subject, Headers.
    const RuleKind kinds[] = {RuleKind::FromAddressOrDomain, RuleKind::SubjectIncludes,
                              RuleKind::HeadersIncludes};
    return rule(kinds[static_cast<int>(reason.field)], reason.text);
}

// Over every switch, option and starting mark, the reason agrees with the
// mark and names something that really applies to the message: a domain is
// the sender's domain and on its list, a rule matches the text it says.
TEST(EvaluateFilters, TheReasonNeverDisagreesWithTheMark) {
    FilterSet filters = sampleFilters();
    std::vector<std::unique_ptr<MessageSummary>> pool;
    for (std::string_view from : {"a@friend.org", "a@both.net", "a@spam.biz", "a@other.org",
                                  "bad@ruled.com", "=?UTF-8?Q?W=49N?= <x@ruled.com>", "bob@"}) {
        // The third subject holds WIN only in its decoded form, so the WIN rule reaches it just
        // when decoded text is switched on.
        for (std::string_view subject : {"hi", "WIN", "=?UTF-8?Q?W=49N?="}) {
            // These lie on both sides of the limits set below and between them: 50 is under 100
            // bytes, 50000 is over 40 * 1024 = 40960, and 5000 meets neither.
            for (std::int32_t size : {50, 5000, 50000}) {
                pool.push_back(summaryOf(from, subject));
                pool.back()->size = size;
            }
        }
    }
    int seen[8] = {};
    // Six bits, one for each switch or option, give 64 settings. 20, for example, is 16 + 4: rules
    // on and large messages marked, everything else off. With 63 messages and two starting marks
    // that makes 8064 judgements.
    for (int switches = 0; switches < 64; ++switches) {
        filters.friendlyEnabled = (switches & 1) != 0;
        filters.bannedEnabled = (switches & 2) != 0;
        filters.rulesEnabled = (switches & 4) != 0;
        filters.options.rulesOnDecodedText = (switches & 8) != 0;
        filters.options.markLarger = {(switches & 16) != 0, 40};
        filters.options.protectSmaller = {(switches & 32) != 0, 100};
        for (const auto& original : pool) {
            for (DeletionMark before : {U, M}) {
                // A copy, so the pool's messages enter every setting unchanged.
                MessageSummary summary = *original;
                summary.mark = before;
                summary.reason = before == M ? reasonOf(MarkCause::ByHand) : MarkReason{};
                // Judged before evaluateFilters runs, which can change the mark and the reason;
                // both calls must start from the same state for the comparison of verdict and
                // result to mean anything.
                const Judgement judged = judgeSummary(summary, filters);
                const int result = evaluateFilters(summary, filters);
                const MarkReason& reason = summary.reason;
                ++seen[static_cast<int>(reason.cause)];
                const std::string what = summary.sender.value_or("") + " / " +
                                         summary.subject.value_or("") + " / " +
                                         std::to_string(switches) + " / " + reasonText(summary);
                EXPECT_EQ(result, judged.verdict == Verdict::Mark ? 1 : 0) << what;
                std::string domain;
                // Worked out from the raw sender, independently of the judging; a domain reason
                // has to name exactly this text.
                senderDomain(summary.sender.value_or(""), domain);
                switch (reason.cause) {
                    case MarkCause::FriendlyDomain:
                        EXPECT_EQ(summary.mark, U) << what;
                        EXPECT_EQ(reason.text, domain) << what;
                        EXPECT_GE(filters.friendlyDomains.find(reason.text), 0) << what;
                        break;
                    case MarkCause::BannedDomain:
                        EXPECT_EQ(summary.mark, M) << what;
                        EXPECT_EQ(reason.text, domain) << what;
                        EXPECT_GE(filters.bannedDomains.find(reason.text), 0) << what;
                        break;
                    case MarkCause::Rule:
                    // Both causes name a rule that matched. They differ in the outcome: Rule
                    // marked the message, SmallerThan held the rule back and left it unmarked.
                    case MarkCause::SmallerThan: {
                        EXPECT_EQ(summary.mark, reason.cause == MarkCause::Rule ? M : U) << what;
                        // The rule is rebuilt from the reason's field and text alone and matched
                        // again, so a reason naming the wrong field or text shows up here.
                        auto named = ruleNamedBy(reason);
                        EXPECT_TRUE(reason.onDecodedText ? ruleMatchesDecoded(summary, *named)
                                                         : ruleMatches(summary, *named))
                            << what;
                        if (reason.onDecodedText) {
                            // Decoded text is given as the ground just when the raw text did not
                            // match.
                            EXPECT_FALSE(ruleMatches(summary, *named)) << what;
                        }
                        if (reason.cause == MarkCause::SmallerThan) {
                            EXPECT_LT(summary.size, 100) << what;
                        }
                        break;
                    }
                    case MarkCause::LargerThan:
                        EXPECT_EQ(summary.mark, M) << what;
                        EXPECT_GT(summary.size, 40 * 1024) << what;
                        break;
                    case MarkCause::ByHand:
                        // The filters do not invent a hand mark: this cause can only be left over
                        // from before.
                        EXPECT_EQ(before, M) << what;
                        EXPECT_EQ(summary.mark, M) << what;
                        break;
                    case MarkCause::None:
                        EXPECT_EQ(summary.mark, U) << what;
                        break;
                    case MarkCause::BySender:
                    case MarkCause::Learned:  // no learned model here
                        ADD_FAILURE() << what;
                        break;
                }
            }
        }
    }
    // Every cause the filters give was reached.
    for (MarkCause cause :
         {MarkCause::None, MarkCause::FriendlyDomain, MarkCause::BannedDomain, MarkCause::Rule,
          MarkCause::LargerThan, MarkCause::SmallerThan, MarkCause::ByHand}) {
        // The checks above sit in the branches of the switch, so a cause that never came up would
        // go unchecked without notice; the count makes sure each of these had its turn.
        EXPECT_GT(seen[static_cast<int>(cause)], 0) << static_cast<int>(cause);
    }
}

}  // namespace
}  // namespace postvane
