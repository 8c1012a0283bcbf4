#include "core/learn/learned_model.h"

#include <algorithm>

namespace postvane {
namespace {

void addClamped(TokenCounts& counts, const TokenCounts& delta) {
    counts.junk = std::max<std::int64_t>(0, counts.junk + delta.junk);
    counts.good = std::max<std::int64_t>(0, counts.good + delta.good);
}

}  // namespace

TokenCounts LearnedModel::counts(std::string_view token) const {
    const auto found = tokens_.find(token);
    return found == tokens_.end() ? TokenCounts{} : found->second;
}

void LearnedModel::addToken(const std::string& token, const TokenCounts& delta) {
    TokenCounts& counts = tokens_[token];
    addClamped(counts, delta);
    if (counts == TokenCounts{}) tokens_.erase(token);
}

void LearnedModel::addMessages(const TokenCounts& delta) {
    addClamped(messages_, delta);
}

}  // namespace postvane
