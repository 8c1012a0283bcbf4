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
// so that a listing never waits on the store.
class LearnedModel {
public:
    // Whether the model can judge at all: it needs at least one message of
    // each kind, or no token's odds can be estimated.
    bool trained() const { return messages_.junk > 0 && messages_.good > 0; }
    const TokenCounts& messages() const { return messages_; }
    // The counts of `token`; zero for a token never taught.
    TokenCounts counts(std::string_view token) const;
    std::size_t tokenCount() const { return tokens_.size(); }

    // Adds `delta` to the counts of `token` (or to the message totals with
    // addMessages), never letting a count fall below zero; a token whose
    // counts reach zero is forgotten.
    void addToken(const std::string& token, const TokenCounts& delta);
    void addMessages(const TokenCounts& delta);

private:
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return tokenHash(text); }
    };
    TokenCounts messages_;
    std::unordered_map<std::string, TokenCounts, TextHash, std::equal_to<>> tokens_;
};

}  // namespace postvane
