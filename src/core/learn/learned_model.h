#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/learn/token_hash.h"

namespace postvane {

// How many taught messages of each kind held a token (each message counts a
// token once, however often it occurs in it).
struct TokenCounts {
    std::int64_t junk = 0;
    std::int64_t good = 0;

    bool operator==(const TokenCounts&) const = default;
};

// What the user has taught, in memory: how many messages were taught as
// junk and as good, and the counts of every token. Scoring reads only this,
// so that a listing never waits on the store. Tokens are found by their
// tokenHash, so that scoring makes no string; the text is kept to explain.
class LearnedModel {
public:
    // Whether the model can judge at all: it needs at least one message of
    // each kind, or no token's odds can be estimated.
    bool trained() const { return messages_.junk > 0 && messages_.good > 0; }
    const TokenCounts& messages() const { return messages_; }
    // The counts of a token (by its text or its tokenHash); zero for a token
    // never taught.
    TokenCounts counts(std::string_view token) const { return counts(tokenHash(token)); }
    TokenCounts counts(std::uint64_t hash) const;
    // The text of the token with `hash`; empty for one never taught.
    std::string_view text(std::uint64_t hash) const;
    std::size_t tokenCount() const { return tokens_.size(); }

    // Adds `delta` to the counts of `token` (or to the message totals with
    // addMessages), never letting a count fall below zero; a token whose
    // counts reach zero is forgotten.
    void addToken(const std::string& token, const TokenCounts& delta);
    void addMessages(const TokenCounts& delta);

private:
    struct Entry {
        TokenCounts counts;
        std::string text;
    };
    TokenCounts messages_;
    std::unordered_map<std::uint64_t, Entry> tokens_;
};

}  // namespace postvane
