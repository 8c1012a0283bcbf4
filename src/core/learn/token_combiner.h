#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/learn/learned_model.h"

namespace postvane {

// Robinson's estimate of a token's junk probability, f(w) = (s*x + n*p) /
// (s + n): p is the share of junk among the taught messages that held the
// token (each side as a share of its own total, so that teaching more good
// mail than junk does not bias it), n how many taught messages held it, and
// the estimate leans towards x, the guess for a token never seen, by the
// strength s until the token has been seen often enough to speak for itself.
inline constexpr double kUnknownTokenGuess = 0.5;  // x
inline constexpr double kGuessStrength = 0.1;      // s
// Tokens whose estimate lies closer to 0.5 than this say too little to count.
inline constexpr double kMinimumDeviation = 0.1;
// At most this many of the most extreme tokens are combined. Fisher's method
// takes its tokens for independent evidence, and a header's are not: one
// sending program gives its field order, its Message-ID domain, its mailer
// and its boundary shape together. Combining many of them counts the same
// evidence many times over, so that a few misleading ones swamp the rest; on
// the header blocks of the public SpamAssassin corpus 15 (Graham's number)
// catches far more junk at the same share of good mail marked than the 150
// SpamBayes combines (scripts/bench-learn; README, "Learned score").
inline constexpr std::size_t kMaxCombinedTokens = 15;
// The estimates are kept off 0 and 1, whose logarithms have no value.
inline constexpr double kSmallestEstimate = 1e-6;

// f(w) of a token with `counts` in a model of `messages` taught messages;
// both totals must be above zero.
double tokenEstimate(const TokenCounts& counts, const TokenCounts& messages);

// The probability that a chi-square value `chiSquare` or more comes from
// chance with `degrees` degrees of freedom (an even number, as Fisher's
// method always gives): the series exp(-m) * sum m^i / i!, i < degrees / 2,
// with m = chiSquare / 2; capped at 1.
double chiSquareSurvival(double chiSquare, int degrees);

// A token that counted (by its tokenHash), with its estimate.
struct WeighedToken {
    std::uint64_t hash = 0;
    double estimate = kUnknownTokenGuess;
};

// What combining a message's tokens gave: the junk probability 0..1 and the
// tokens that pushed it most towards its side of 0.5, heaviest first (of
// equal weight, in the order of their texts).
struct Combination {
    double probability = kUnknownTokenGuess;
    std::vector<WeighedToken> heaviest;
};

// Fisher's method as bogofilter and SpamBayes use it: the kMaxCombinedTokens
// tokens furthest from 0.5 (beyond kMinimumDeviation) are combined twice,
// once for the hypothesis "junk" (S, from the product of 1 - f) and once for
// "good" (H, from the product of f), each by chiSquareSurvival of -2 ln of
// its product with 2n degrees; the probability is (1 + S - H) / 2. Both
// tests agreeing gives near 0 or 1; strong evidence both ways, or none, gives
// near 0.5, the unsure middle. `tokens` (their tokenHash) must hold each
// token once; the model must be trained. At most `explained` tokens are
// named.
Combination combineTokens(const LearnedModel& model, std::span<const std::uint64_t> tokens,
                          std::size_t explained);
Combination combineTokens(const LearnedModel& model, std::span<const std::string> tokens,
                          std::size_t explained);

}  // namespace postvane
