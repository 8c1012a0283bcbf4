#pragma once

#include <array>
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

// What a sink keeps of each token: its text (to be stored when taught), or
// only its tokenHash (all that scoring needs, and no string is made).
enum class TokenForm : std::uint8_t { Text, Hash };

// Collects the tokens of one message: "kind:value", each once, in the order
// first added, each cut to kMaxTokenBytes, at most kMaxTokensPerMessage;
// both forms keep the same tokens. A listing tokenises every message, so
// they are told apart with a small table of their hashes rather than a set
// of strings.
class TokenSink {
public:
    explicit TokenSink(TokenForm form = TokenForm::Text);
    void add(std::string_view kind, std::string_view value) { add(kind, value, false); }
    // The words of `text` (runs of letters, digits and bytes of non-ASCII
    // characters, ASCII lowered; an apostrophe, a dot, a dash or a '$'
    // inside a word kept), at most `maxWords` of them, as tokens of `kind`.
    void addWords(std::string_view kind, std::string_view text,
                  std::size_t maxWords = kMaxTokensPerMessage);
    bool full() const { return hashes_.size() >= kMaxTokensPerMessage; }
    // The tokens (TokenForm::Text; empty for Hash) and their hashes, in the
    // same order.
    std::vector<std::string> take() { return std::move(tokens_); }
    std::vector<std::uint64_t> takeHashes() { return std::move(hashes_); }

private:
    void add(std::string_view kind, std::string_view value, bool lower);
    // True when `hash` was added before; else notes it as the next one.
    bool known(std::uint64_t hash);

    // Room for every token at a load of at most 0.6.
    static constexpr std::size_t kSlots = 1024;
    static_assert(kSlots * 3 / 5 >= kMaxTokensPerMessage && (kSlots & (kSlots - 1)) == 0);

    TokenForm form_;
    std::vector<std::string> tokens_;
    std::vector<std::uint64_t> hashes_;
    // Index + 1 in hashes_ of each hash, by open addressing (0 is empty).
    std::array<std::uint16_t, kSlots> slots_{};
};

}  // namespace postvane
