#include "core/learn/token_combiner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/learn/learned_scoring.h"

namespace postvane {
namespace {

// The values below are worked out by hand from the formulas in
// token_combiner.h (s = 0.1, x = 0.5).
TEST(TokenCombiner, RobinsonsEstimateAndTheChiSquareTail) {
    // p = 0.3 / (0.3 + 0.1) = 0.75 over n = 4: (0.05 + 3) / 4.1.
    EXPECT_NEAR(tokenEstimate({3, 1}, {10, 10}), 0.7439024390243902, 1e-12);
    // Seen once, in junk only: (0.05 + 1) / 1.1.
    EXPECT_NEAR(tokenEstimate({1, 0}, {1, 1}), 0.9545454545454545, 1e-12);
    // The share of each side counts, not the raw count: 1 of 1 junk against
    // 1 of 100 good leans to junk.
    EXPECT_GT(tokenEstimate({1, 1}, {1, 100}), 0.6);
    EXPECT_NEAR(chiSquareSurvival(4, 2), 0.1353352832366127, 1e-12);  // e^-2
    EXPECT_NEAR(chiSquareSurvival(4, 4), 0.4060058497098381, 1e-12);  // e^-2 (1 + 2)
    EXPECT_DOUBLE_EQ(chiSquareSurvival(0, 8), 1.0);
}

LearnedModel modelOf(const std::vector<std::pair<std::string, TokenCounts>>& tokens,
                     TokenCounts messages) {
    LearnedModel model;
    model.addMessages(messages);
    for (const auto& [token, counts] : tokens) model.addToken(token, counts);
    return model;
}

TEST(TokenCombiner, FishersCombiningOfOneAndOfTwoTokens) {
    const LearnedModel model = modelOf({{"s:free", {1, 0}}, {"fd:spam.biz", {1, 0}}}, {1, 1});
    const double f = 0.9545454545454545;
    // One token: S = 1 - (1 - f) and H = 1 - f, so the probability is f.
    const std::vector<std::string> one = {"s:free"};
    EXPECT_NEAR(combineTokens(model, one, 3).probability, f, 1e-12);
    // Two: S = 1 - (1-f)^2 (1 - 2 ln(1-f)), H = 1 - f^2 (1 - 2 ln f).
    const std::vector<std::string> two = {"s:free", "fd:spam.biz"};
    EXPECT_NEAR(combineTokens(model, two, 3).probability, 0.9905460422347716, 1e-12);
}

TEST(TokenCombiner, TokensThatSayLittleOrNothingLeaveTheMiddle) {
    const LearnedModel model = modelOf({{"s:hello", {1, 1}}}, {1, 1});
    const std::vector<std::string> tokens = {"s:hello", "s:never-seen"};
    const Combination combined = combineTokens(model, tokens, 3);
    EXPECT_DOUBLE_EQ(combined.probability, 0.5);
    EXPECT_TRUE(combined.heaviest.empty());
    EXPECT_EQ(leaningOf(50), LearnedLeaning::Unsure);
    EXPECT_EQ(leaningOf(kUnsureLowest - 1), LearnedLeaning::Good);
    EXPECT_EQ(leaningOf(kUnsureHighest + 1), LearnedLeaning::Junk);
}

TEST(TokenCombiner, TheExplanationNamesTheHeaviestOnTheScoresSideInWords) {
    const LearnedModel model = modelOf({{"s:free", {9, 0}},
                                        {"fd:spam.biz", {5, 0}},
                                        {"xm:bulkmail", {2, 0}},
                                        {"h:x-priority", {3, 0}},
                                        {"fn:alice", {0, 1}}},
                                       {10, 10});
    const std::string block =
        "From: Alice <a@spam.biz>\r\nSubject: free\r\nX-Mailer: bulkmail\r\nX-Priority: 1\r\n";
    const std::optional<LearnedScore> score = scoreHeaderBlock(model, block, 100);
    ASSERT_TRUE(score);
    EXPECT_GT(score->score, kUnsureHighest);  // junk, despite the one good token
    EXPECT_EQ(score->reasons, (std::vector<std::string>{"subject \"free\"", "from domain spam.biz",
                                                        "header x-priority"}));
}

TEST(TokenCombiner, NoScoreUntilBothKindsWereTaught) {
    const LearnedModel onlyJunk = modelOf({{"s:free", {1, 0}}}, {1, 0});
    EXPECT_FALSE(scoreHeaderBlock(onlyJunk, "Subject: free\r\n", 10));
    EXPECT_FALSE(scoreHeaderBlock(LearnedModel{}, "Subject: free\r\n", 10));
}

}  // namespace
}  // namespace postvane
