#include "core/learn/token_sink.h"

#include <algorithm>

#include "core/learn/token_hash.h"
#include "core/text/ascii_case.h"

namespace postvane {
namespace {

constexpr unsigned char kFirstNonAscii = 0x80;
constexpr std::size_t kSkipLengthStep = 10;

bool isWordByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= kFirstNonAscii || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           (c >= '0' && c <= '9');
}

// Joins the parts of "don't", "3.5", "e-mail", "$100" into one word.
bool isInnerByte(char c) {
    return c == '\'' || c == '.' || c == '-' || c == '$';
}

constexpr std::size_t kSlots = 2048;
static_assert(kSlots > 2 * kMaxTokensPerMessage && (kSlots & (kSlots - 1)) == 0);

}  // namespace

TokenSink::TokenSink() : slots_(kSlots, 0) {
    tokens_.reserve(kMaxTokensPerMessage);
}

bool TokenSink::lastIsKnown() {
    const std::string& token = tokens_.back();
    for (std::size_t slot = tokenHash(token) & (kSlots - 1);; slot = (slot + 1) & (kSlots - 1)) {
        if (slots_[slot] == 0) {
            slots_[slot] = static_cast<std::uint32_t>(tokens_.size());
            return false;
        }
        if (tokens_[slots_[slot] - 1] == token) return true;
    }
}

void TokenSink::add(std::string_view kind, std::string_view value) {
    if (full()) return;
    std::string& token = tokens_.emplace_back();
    const std::size_t room = kMaxTokenBytes - std::min(kind.size() + 1, kMaxTokenBytes);
    token.reserve(kind.size() + 1 + std::min(value.size(), room));
    token += kind;
    token += ':';
    token.append(value.substr(0, room));
    if (lastIsKnown()) tokens_.pop_back();
}

void TokenSink::addWords(std::string_view kind, std::string_view text, std::size_t maxWords) {
    std::size_t at = 0;
    std::size_t words = 0;
    while (at < text.size() && !full() && words < maxWords) {
        while (at < text.size() && !isWordByte(text[at]) && text[at] != '$') ++at;
        std::size_t end = at;
        while (end < text.size() &&
               (isWordByte(text[end]) ||
                (isInnerByte(text[end]) && end + 1 < text.size() && isWordByte(text[end + 1])))) {
            ++end;
        }
        if (end == at) {
            ++at;
            continue;
        }
        const std::string_view word = text.substr(at, end - at);
        ++words;
        if (word.size() <= kMaxWordBytes) {
            add(kind, asciiLowerCase(word));
        } else {
            std::string skip = "skip:";
            skip += kind;
            add(skip, std::to_string(word.size() / kSkipLengthStep * kSkipLengthStep));
        }
        at = end;
    }
}

}  // namespace postvane
