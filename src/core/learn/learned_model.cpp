/*
 * Holds the taught counts in a map keyed by tokenHash, beside the message totals. Both kinds of
 * addition pass through addClamped, so a correction larger than the stored count ends at zero.
 */
#include "core/learn/learned_model.h"

#include <algorithm>

namespace postvane {
namespace {

void addClamped(TokenCounts& counts, const TokenCounts& delta) {
    counts.junk = std::max<std::int64_t>(0, counts.junk + delta.junk);
    counts.good = std::max<std::int64_t>(0, counts.good + delta.good);
}

}  // namespace

TokenCounts LearnedModel::counts(std::uint64_t hash) const {
    const auto found = tokens_.find(hash);
    return found == tokens_.end() ? TokenCounts{} : found->second.counts;
}

// The view points into the map's entry, so it ends with that entry.
std::string_view LearnedModel::text(std::uint64_t hash) const {
    const auto found = tokens_.find(hash);
    return found == tokens_.end() ? std::string_view() : std::string_view(found->second.text);
}

void LearnedModel::addToken(const std::string& token, const TokenCounts& delta) {
    const std::uint64_t hash = tokenHash(token);
    Entry& entry = tokens_[hash];
    if (entry.text.empty()) entry.text = token;
    addClamped(entry.counts, delta);
    // The lookup above makes an entry for an unknown token; erasing at zero removes it again, for
    // instance after a delta of {-1, 0}.
    if (entry.counts == TokenCounts{}) tokens_.erase(hash);
}

void LearnedModel::addMessages(const TokenCounts& delta) {
    addClamped(messages_, delta);
}

}  // namespace postvane
