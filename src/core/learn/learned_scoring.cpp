/*
 * Turns a message's header into a score: the block becomes token hashes, combineTokens weighs them
 * against the model, and the resulting probability is scaled to an integer. Reasons come from the
 * same combination, so they name tokens that took part in it.
 */
#include "core/learn/learned_scoring.h"

#include <cmath>

#include "core/learn/header_tokens.h"
#include "core/learn/token_combiner.h"
#include "core/learn/token_words.h"

namespace postvane {

LearnedLeaning leaningOf(int score) {
    // Both bounds belong to the middle: 19 is Good, 20 and 80 are Unsure, 81 is Junk.
    if (score < kUnsureLowest) return LearnedLeaning::Good;
    if (score > kUnsureHighest) return LearnedLeaning::Junk;
    return LearnedLeaning::Unsure;
}

std::optional<LearnedScore> scoreHeaderBlock(const LearnedModel& model, std::string_view block,
                                             std::int64_t size) {
    if (!model.trained()) return std::nullopt;
    const std::vector<std::uint64_t> tokens = headerTokenHashes(block, size);
    const Combination combination = combineTokens(model, tokens, kExplainedTokens);
    LearnedScore score;
    score.score = static_cast<int>(std::lround(combination.probability * kHighestScore));
    // The weighed tokens carry hashes only, so their text is looked up in the model.
    for (const WeighedToken& token : combination.heaviest)
        score.reasons.push_back(tokenInWords(model.text(token.hash)));
    return score;
}

std::optional<LearnedScore> scoreSummary(const LearnedModel& model, const MessageSummary& summary) {
    if (!summary.headerText) return std::nullopt;
    return scoreHeaderBlock(model, *summary.headerText, summary.size);
}

}  // namespace postvane
