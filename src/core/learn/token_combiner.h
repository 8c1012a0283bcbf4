#pragma once

#include <cstddef>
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
inline constexpr double kGuessStrength = 0.45;     // s
// Tokens whose estimate lies closer to 0.5 than this say too little to count.
inline constexpr double kMinimumDeviation = 0.1;
// At most this many of the most extreme tokens are combined.
inline constexpr std::size_t kMaxCombinedTokens = 150;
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

// A token that counted, with its estimate; it views the caller's token.
struct WeighedToken {
    std::string_view token;
    double estimate = kUnknownTokenGuess;
};

// What combining a message's tokens gave: the junk probability 0..1 and the
// tokens that pushed it most towards its side of 0.5, heaviest first.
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
// near 0.5, the unsure middle. `tokens` must hold each token once; the model
// must be trained. At most `explained` tokens are named; they view `tokens`.
Combination combineTokens(const LearnedModel& model, std::span<const std::string> tokens,
                          std::size_t explained);

}  // namespace postvane
