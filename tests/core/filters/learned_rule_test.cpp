/*
 * Checks the rule that marks messages by their learned score, from the score itself to its stored
 * settings. Each judging test builds a FilterSet around a tiny taught model and passes a
 * MessageSummary to evaluateFilters, which returns 1 when the message is to be marked and leaves
 * the mark, the reason and the score in the summary. Scoring happens whenever a trained model is
 * present, but marking also needs the option, the rules switch and a score at or above the limit.
 * Friendly domains and matching rejection rules are decided before the learned rule.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/filters/filter_evaluation.h"
#include "core/filters/reason_text.h"
#include "core/learn/learned_model.h"
#include "support/temp_dir.h"

namespace postvane {
namespace {

// A model taught one junk message from spam.biz about "free" and one good
// message from friend.org about the "meeting".
std::shared_ptr<const LearnedModel> taughtModel() {
    // Each pair of counts is junk first, then good. A sender's domain counts both whole and by its
    // last part, so spam.biz gives the tokens fd:spam.biz and fd:biz.
    auto model = std::make_shared<LearnedModel>();
    model->addMessages({1, 1});
    for (const char* token : {"s:free", "fd:spam.biz", "fd:biz"}) model->addToken(token, {1, 0});
    for (const char* token : {"s:meeting", "fd:friend.org", "fd:org"})
        model->addToken(token, {0, 1});
    return model;
}

// The header text repeats the sender and subject, so the summary is consistent whether a filter
// looks at the fields or at the raw headers.
MessageSummary summaryFrom(const std::string& sender, const std::string& subject) {
    MessageSummary summary;
    summary.sender = sender;
    summary.subject = subject;
    summary.headerText = "From: " + sender + "\r\nSubject: " + subject + "\r\n";
    summary.size = 500;
    return summary;
}

FilterSet learnedFilters(bool ruleOn) {
    FilterSet filters = newFilterSet();
    filters.learned = taughtModel();
    // The learned rule obeys the switch for the rejection rules, so without this line the option
    // below would mark nothing.
    filters.rulesEnabled = true;
    filters.options.markLearned = {ruleOn, 80};
    return filters;
}

TEST(LearnedRule, OffByDefaultTheScoreIsKeptButMarksNothing) {
    EXPECT_EQ(FilterOptions{}.markLearned, (SizeRule{false, kDefaultLearnedScore}));
    FilterSet filters = learnedFilters(false);
    // Replaces the limit of 80 set by the helper, so the judging runs with the real defaults.
    filters.options.markLearned = FilterOptions{}.markLearned;
    MessageSummary summary = summaryFrom("deals@spam.biz", "free");
    EXPECT_EQ(evaluateFilters(summary, filters), 0);
    EXPECT_EQ(summary.mark, DeletionMark::Unmarked);
    ASSERT_TRUE(summary.learned);
    EXPECT_GT(summary.learned->score, 90);
    EXPECT_EQ(summary.reason.cause, MarkCause::None);
}

TEST(LearnedRule, AScoreAtTheLimitMarksAndTheReasonNamesTheScoreAndItsTokens) {
    FilterSet filters = learnedFilters(true);
    MessageSummary junk = summaryFrom("deals@spam.biz", "free");
    EXPECT_EQ(evaluateFilters(junk, filters), 1);
    EXPECT_EQ(junk.reason.cause, MarkCause::Learned);
    // The three weigh the same here, so they come in the tokens' order.
    const std::string text = reasonText(junk);
    // The score is taken from the summary and not written as a number, so the test checks the
    // wording and the token order without fixing the exact result of the scoring.
    EXPECT_EQ(text, "learned " + std::to_string(junk.learned->score) +
                        ": from domain biz, from domain spam.biz, subject \"free\"");
    // The limit itself marks; one above it does not.
    filters.options.markLearned.limit = junk.learned->score;
    EXPECT_EQ(evaluateFilters(junk, filters), 1);
    filters.options.markLearned.limit = junk.learned->score + 1;
    // Clears the mark left by the earlier calls, so the last one judges an unmarked message
    // against a limit it misses by one.
    junk.mark = DeletionMark::Unmarked;
    EXPECT_EQ(evaluateFilters(junk, filters), 0);

    MessageSummary good = summaryFrom("boss@friend.org", "meeting");
    EXPECT_EQ(evaluateFilters(good, filters), 0);
    ASSERT_TRUE(good.learned);
    EXPECT_LT(good.learned->score, 10);
}

TEST(LearnedRule, FriendlyDomainsWinAndTheRulesSwitchTurnsItOff) {
    FilterSet filters = learnedFilters(true);
    filters.friendlyDomains.addSorted(std::make_unique<std::string>("spam.biz"));
    filters.friendlyEnabled = true;
    MessageSummary summary = summaryFrom("deals@spam.biz", "free");
    EXPECT_EQ(evaluateFilters(summary, filters), 0);
    EXPECT_EQ(summary.reason.cause, MarkCause::FriendlyDomain);

    // With the friendly list off again, only the rules switch can account for the missing mark.
    filters.friendlyEnabled = false;
    filters.rulesEnabled = false;
    // A fresh summary is needed because the old one still carries the FriendlyDomain cause.
    summary = summaryFrom("deals@spam.biz", "free");
    EXPECT_EQ(evaluateFilters(summary, filters), 0);
    EXPECT_EQ(summary.reason.cause, MarkCause::None);
    EXPECT_TRUE(summary.learned);  // scored all the same, for the Score column
}

TEST(LearnedRule, AMatchingRejectionRuleDecidesFirst) {
    FilterSet filters = learnedFilters(true);
    auto rule = newRule();
    rule->kind = RuleKind::SubjectIncludes;
    rule->subjectText = "free";
    filters.rules.append(std::move(rule));
    MessageSummary summary = summaryFrom("deals@spam.biz", "free");
    EXPECT_EQ(evaluateFilters(summary, filters), 1);
    // This message would also be marked for its score, and the return value is 1 either way, so
    // only the cause shows which rule decided.
    EXPECT_EQ(summary.reason.cause, MarkCause::Rule);
}

TEST(LearnedRule, NoModelOrAnUntrainedOneGivesNoScore) {
    FilterSet filters = learnedFilters(true);
    filters.learned = nullptr;
    MessageSummary summary = summaryFrom("deals@spam.biz", "free");
    // Without a model the old score must be removed, not just left alone, or the message would go
    // on showing a result that no longer applies.
    summary.learned = LearnedScore{99, {}};  // from an earlier judging
    EXPECT_EQ(evaluateFilters(summary, filters), 0);
    EXPECT_FALSE(summary.learned);
    // A model that was taught no messages counts as no model: it gives no score at all, not a
    // neutral one.
    filters.learned = std::make_shared<LearnedModel>();
    EXPECT_EQ(evaluateFilters(summary, filters), 0);
    EXPECT_FALSE(summary.learned);
}

TEST(LearnedRule, ItsSettingsLiveInTheStoreAndABadLimitSwitchesItOff) {
    FilterOptions options;
    options.markLearned = {true, 75};
    ExtensionStore store;
    writeFilterOptions(store, options);
    EXPECT_EQ(readFilterOptions(store).markLearned, (SizeRule{true, 75}));
    const std::string text = store.serialized();
    EXPECT_NE(text.find("mark-learned=true"), std::string::npos) << text;
    EXPECT_NE(text.find("mark-learned-score=75"), std::string::npos) << text;
    for (const std::int64_t bad : {std::int64_t{0}, std::int64_t{101}, std::int64_t{-3}}) {
        // Only the limit is overwritten and mark-learned=true stays in the store, so the rule
        // reads as off purely because of the bad limit. Both 0 and 101 are refused, and the
        // default limit takes their place.
        store.setNumber(kFiltersGroup, kMarkLearnedScoreKey, bad);
        EXPECT_EQ(readFilterOptions(store).markLearned, (SizeRule{false, kDefaultLearnedScore}))
            << bad;
    }
}

}  // namespace
}  // namespace postvane
