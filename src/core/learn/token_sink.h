#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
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
// A listing tokenises every message, so the tokens are kept in one buffer
// reserved up front and told apart with a small table of their hashes,
// rather than in a set of strings of their own.
class TokenSink {
public:
    TokenSink();
    void add(std::string_view kind, std::string_view value);
    // The words of `text` (runs of letters, digits and bytes of non-ASCII
    // characters, ASCII lowered; an apostrophe, a dot, a dash or a '$'
    // inside a word kept), at most `maxWords` of them, as tokens of `kind`.
    void addWords(std::string_view kind, std::string_view text,
                  std::size_t maxWords = kMaxTokensPerMessage);
    bool full() const { return tokens_.size() >= kMaxTokensPerMessage; }
    std::vector<std::string> take() { return std::move(tokens_); }

private:
    // True when the last token is one added before (it is then dropped).
    bool lastIsKnown();

    std::vector<std::string> tokens_;
    // Index + 1 of a token by its hash (open addressing; 0 is empty); a
    // power of two well above kMaxTokensPerMessage.
    std::vector<std::uint32_t> slots_;
};

}  // namespace postvane
