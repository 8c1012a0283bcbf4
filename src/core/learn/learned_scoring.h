#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "core/headers/learned_score.h"
#include "core/headers/message_summary.h"
#include "core/learn/learned_model.h"

namespace postvane {

// How many of the heaviest tokens a score names.
inline constexpr std::size_t kExplainedTokens = 3;
// Scores between these two (inclusive) are the unsure middle: the model has
// too little evidence, or evidence both ways, to lean on.
inline constexpr int kUnsureLowest = 20;
inline constexpr int kUnsureHighest = 80;
inline constexpr int kHighestScore = 100;

enum class LearnedLeaning : std::uint8_t { Good, Unsure, Junk };

LearnedLeaning leaningOf(int score);

// The score of a header block and the message's size in bytes: the
// combined probability (combineTokens) as 0..100, rounded, and the
// kExplainedTokens heaviest tokens in words. None while the model is not
// trained.
std::optional<LearnedScore> scoreHeaderBlock(const LearnedModel& model, std::string_view block,
                                             std::int64_t size);

// scoreHeaderBlock of the summary's header text and size; none for a summary
// without a header text.
std::optional<LearnedScore> scoreSummary(const LearnedModel& model, const MessageSummary& summary);

}  // namespace postvane
