#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace postvane {

// Bounds on what one header block yields.
inline constexpr std::size_t kMaxTokensPerMessage = 600;
inline constexpr std::size_t kMaxTokenBytes = 64;
// A longer word is counted only by its kind and length (a "skip" token), as
// long words are mostly encoded junk, and each would be seen once.
inline constexpr std::size_t kMaxWordBytes = 24;

// Collects the tokens of one message: "kind:value", each once, in the order
// first added, each cut to kMaxTokenBytes, at most kMaxTokensPerMessage.
class TokenSink {
public:
    void add(std::string_view kind, std::string_view value);
    // Every word of `text` (runs of letters, digits and bytes of non-ASCII
    // characters, ASCII lowered; an apostrophe, a dot, a dash or a '$'
    // inside a word kept) as a token of `kind`.
    void addWords(std::string_view kind, std::string_view text);
    bool full() const { return tokens_.size() >= kMaxTokensPerMessage; }
    std::vector<std::string> take() { return std::move(tokens_); }

private:
    std::vector<std::string> tokens_;
    std::unordered_set<std::string> seen_;
};

}  // namespace postvane
