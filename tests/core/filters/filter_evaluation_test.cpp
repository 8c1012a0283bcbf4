#include "core/filters/filter_evaluation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace postvane {
namespace {

constexpr auto U = DeletionMark::Unmarked;
constexpr auto M = DeletionMark::MarkedForDeletion;

std::unique_ptr<RejectionRule> rule(RuleKind kind, std::string_view text, bool enabled = true) {
    auto made = newRule();
    made->kind = kind;
    made->enabled = enabled;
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
    addDomains(filters.bannedDomains, {"both.net", "spam.biz"});
    filters.rules.append(rule(RuleKind::SubjectIncludes, "free", /*enabled=*/false));
    filters.rules.append(rule(static_cast<RuleKind>(7), "zzz"));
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
    int result;
    std::string_view moreHeaders = "";
};

const EvaluationCase kCases[] = {
    {"friendly wins over banned", "a@both.net", "hi", U, kAllOn, U, 0},
    {"friendly wins over rules", "a@friend.org", "WIN now", U, kAllOn, U, 0},
    {"friendly clears a hand mark", "a@friend.org", "hi", M, kAllOn, U, 0},
    {"banned domain marks", "a@spam.biz", "hi", U, kAllOn, M, 1},
    {"hand mark kept when nothing matches", "a@other.org", "hi", M, kAllOn, M, 0},
    {"nothing matches, nothing marked", "a@other.org", "hi", U, kAllOn, U, 0},
    {"angle bracket stays in the domain", "Spam <x@spam.biz>", "hi", U, kAllOn, U, 0},
    {"angle bracket: no domain rule", "Ruler <x@ruled.com>", "hi", U, kAllOn, U, 0},
    {"domain case counts", "x@Spam.biz", "hi", U, kAllOn, U, 0},
    {"friendly case counts", "x@Friend.org", "WIN", U, kAllOn, M, 1},
    {"subject rule marks", "a@other.org", "WIN big", U, kAllOn, M, 1},
    {"subject case counts", "a@other.org", "win big", U, kAllOn, U, 0},
    {"header rule marks", "a@other.org", "hi", U, kAllOn, M, 1, "X-Spam: yes\r\n"},
    {"header case counts", "a@other.org", "hi", U, kAllOn, U, 0, "X-Spam: Yes\r\n"},
    {"disabled rule never matches", "a@other.org", "free stuff", U, kAllOn, U, 0},
    {"unknown kind never matches", "zzz", "zzz", U, kAllOn, U, 0},
    {"address rule marks", "bad@ruled.com", "hi", U, kAllOn, M, 1},
    {"matching rule behind others marks", "x@ruled.com", "hi", U, kAllOn, M, 1},
    {"empty From rule: trailing at", "bob@", "hi", U, kAllOn, M, 1},
    {"no From: no domain, no From rule", std::nullopt, std::nullopt, U, kAllOn, U, 0},
    {"friendly off: banned marks", "a@both.net", "hi", U, {false, true, true}, M, 1},
    {"friendly off: hand mark kept", "a@friend.org", "hi", M, {false, true, true}, M, 0},
    {"banned off", "a@spam.biz", "hi", U, {true, false, true}, U, 0},
    {"rules off", "a@other.org", "WIN", U, {true, true, false}, U, 0},
    {"all off: friendly keeps hand mark", "a@friend.org", "hi", M, {false, false, false}, M, 0},
    {"all off: banned not marked", "a@spam.biz", "WIN", U, {false, false, false}, U, 0},
};

TEST(EvaluateFilters, FriendlyProtectsBannedAndRulesMarkOtherwiseTheMarkStays) {
    FilterSet filters = sampleFilters();
    for (const EvaluationCase& c : kCases) {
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
        EXPECT_EQ(evaluateFilters(summary, filters), c.result) << c.what;
        EXPECT_EQ(summary.mark, c.after) << c.what;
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
    EXPECT_EQ(evaluateFilters(noFrom, filters), 1);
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
    EXPECT_EQ(applyFiltersToAll(list, filters), 2);
    EXPECT_EQ(marks(list), (std::vector{U, M, M, U}));
}

TEST(ApplyFiltersToAll, WithEveryFilterOffChangesNothingAndCountsHandMarks) {
    FilterSet filters = sampleFilters();
    filters.friendlyEnabled = filters.bannedEnabled = filters.rulesEnabled = false;
    MessageList list = messagesFrom({{"a@friend.org", M}, {"b@spam.biz", U}, {"x@ruled.com", M}});
    EXPECT_EQ(applyFiltersToAll(list, filters), 2);
    EXPECT_EQ(marks(list), (std::vector{M, U, M}));
}

}  // namespace
}  // namespace postvane
