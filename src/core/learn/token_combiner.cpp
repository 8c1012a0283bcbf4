#include "core/learn/token_combiner.h"

#include <algorithm>
#include <cmath>

namespace postvane {
namespace {

double deviation(const WeighedToken& weighed) {
    return std::fabs(weighed.estimate - kUnknownTokenGuess);
}

// The tokens that say enough, the most extreme first, at most
// kMaxCombinedTokens of them.
std::vector<WeighedToken> telling(const LearnedModel& model,
                                  std::span<const std::uint64_t> tokens) {
    std::vector<WeighedToken> weighed;
    for (const std::uint64_t token : tokens) {
        const TokenCounts counts = model.counts(token);
        if (counts == TokenCounts{}) continue;
        const WeighedToken candidate{token, tokenEstimate(counts, model.messages())};
        if (deviation(candidate) >= kMinimumDeviation) weighed.push_back(candidate);
    }
    // Ties are broken by the hash, so that a score never depends on the
    // order the header named things in.
    const auto heavier = [](const WeighedToken& a, const WeighedToken& b) {
        if (deviation(a) != deviation(b)) return deviation(a) > deviation(b);
        return a.hash < b.hash;
    };
    if (weighed.size() > kMaxCombinedTokens) {
        std::nth_element(weighed.begin(), weighed.begin() + kMaxCombinedTokens, weighed.end(),
                         heavier);
        weighed.resize(kMaxCombinedTokens);
    }
    return weighed;
}

double fisherProbability(const std::vector<WeighedToken>& weighed) {
    if (weighed.empty()) return kUnknownTokenGuess;
    double logGood = 0;  // ln of the product of f: small when the tokens say junk
    double logJunk = 0;  // ln of the product of 1 - f
    for (const WeighedToken& each : weighed) {
        const double estimate = std::clamp(each.estimate, kSmallestEstimate, 1 - kSmallestEstimate);
        logGood += std::log(estimate);
        logJunk += std::log(1 - estimate);
    }
    const int degrees = 2 * static_cast<int>(weighed.size());
    const double junk = 1 - chiSquareSurvival(-2 * logJunk, degrees);
    const double good = 1 - chiSquareSurvival(-2 * logGood, degrees);
    return (1 + junk - good) / 2;
}

}  // namespace

double tokenEstimate(const TokenCounts& counts, const TokenCounts& messages) {
    const double junkShare = static_cast<double>(counts.junk) / static_cast<double>(messages.junk);
    const double goodShare = static_cast<double>(counts.good) / static_cast<double>(messages.good);
    const double share = junkShare / (junkShare + goodShare);
    const auto seen = static_cast<double>(counts.junk + counts.good);
    return (kGuessStrength * kUnknownTokenGuess + seen * share) / (kGuessStrength + seen);
}

double chiSquareSurvival(double chiSquare, int degrees) {
    const double half = chiSquare / 2;
    double term = std::exp(-half);
    double sum = term;
    for (int i = 1; i < degrees / 2; ++i) {
        term *= half / i;
        sum += term;
    }
    return std::min(sum, 1.0);
}

Combination combineTokens(const LearnedModel& model, std::span<const std::uint64_t> tokens,
                          std::size_t explained) {
    std::vector<WeighedToken> weighed = telling(model, tokens);
    Combination combination{fisherProbability(weighed), {}};
    const bool junkSide = combination.probability >= kUnknownTokenGuess;
    // The few named are ordered by weight, then by text, as a person would
    // expect the same message to be explained the same way each time.
    std::sort(weighed.begin(), weighed.end(), [&](const WeighedToken& a, const WeighedToken& b) {
        if (deviation(a) != deviation(b)) return deviation(a) > deviation(b);
        return model.text(a.hash) < model.text(b.hash);
    });
    for (const WeighedToken& each : weighed) {
        if (combination.heaviest.size() == explained) break;
        if ((each.estimate > kUnknownTokenGuess) == junkSide) combination.heaviest.push_back(each);
    }
    return combination;
}

Combination combineTokens(const LearnedModel& model, std::span<const std::string> tokens,
                          std::size_t explained) {
    std::vector<std::uint64_t> hashes;
    hashes.reserve(tokens.size());
    for (const std::string& token : tokens) hashes.push_back(tokenHash(token));
    return combineTokens(model, hashes, explained);
}

}  // namespace postvane
