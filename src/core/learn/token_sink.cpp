/*
 * Gathers a message's distinct tokens and splits header text into words. addWords finds the words
 * and passes each to add, which cuts the value, hashes the token and asks known() whether it is
 * new before storing it. The table in slots_ refers to positions in hashes_, so nothing may be
 * added once takeHashes() has given them away.
 */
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

}  // namespace

TokenSink::TokenSink(TokenForm form) : form_(form) {
    hashes_.reserve(kMaxTokensPerMessage);
    if (form_ == TokenForm::Text) tokens_.reserve(kMaxTokensPerMessage);
}

bool TokenSink::known(std::uint64_t hash) {
    // Starts at the hash's low bits and tries slot after slot. At most 600 of the 1024 slots are
    // ever taken, so the search ends.
    for (std::size_t slot = hash & (kSlots - 1);; slot = (slot + 1) & (kSlots - 1)) {
        if (slots_[slot] == 0) {
            // This is the place the hash is about to get, so the caller must push it to hashes_
            // next.
            slots_[slot] = static_cast<std::uint16_t>(hashes_.size() + 1);
            return false;
        }
        if (hashes_[slots_[slot] - 1] == hash) return true;
    }
}

void TokenSink::add(std::string_view kind, std::string_view value, bool lower) {
    if (full()) return;
    // Kind "s" leaves 64 - 2 = 62 bytes for the value; the min keeps a long kind from wrapping
    // below zero.
    const std::size_t room = kMaxTokenBytes - std::min(kind.size() + 1, kMaxTokenBytes);
    value = value.substr(0, room);
    // Hashing kind, ':' and value in turn equals tokenHash of the whole text, so both forms give
    // the same hashes.
    std::uint64_t hash = tokenHashOver(tokenHashOver(kTokenHashStart, kind), ":");
    if (lower) {
        for (const char c : value) hash = tokenHashByte(hash, asciiLower(c));
    } else {
        hash = tokenHashOver(hash, value);
    }
    if (known(hash)) return;
    hashes_.push_back(hash);
    if (form_ == TokenForm::Hash) return;
    std::string& token = tokens_.emplace_back();
    token.reserve(kind.size() + 1 + value.size());
    token += kind;
    token += ':';
    if (lower) {
        for (const char c : value) token += asciiLower(c);
    } else {
        token += value;
    }
}

void TokenSink::addWords(std::string_view kind, std::string_view text, std::size_t maxWords) {
    std::size_t at = 0;
    std::size_t words = 0;
    while (at < text.size() && !full() && words < maxWords) {
        while (at < text.size() && !isWordByte(text[at]) && text[at] != '$') ++at;
        std::size_t end = at;
        // "$100" stays whole, while the dot of "free." is dropped because no word byte follows it.
        while (end < text.size() &&
               (isWordByte(text[end]) ||
                (isInnerByte(text[end]) && end + 1 < text.size() && isWordByte(text[end + 1])))) {
            ++end;
        }
        // A '$' without a word byte after it makes no word; unless it is stepped over, the loop
        // would never move on.
        if (end == at) {
            ++at;
            continue;
        }
        const std::string_view word = text.substr(at, end - at);
        ++words;
        if (word.size() <= kMaxWordBytes) {
            add(kind, word, true);
        } else {
            std::string skip = "skip:";
            skip += kind;
            // A word of 37 bytes gives 37 / 10 * 10 = 30, so kind "s" yields "skip:s:30" for
            // lengths 30 to 39.
            add(skip, std::to_string(word.size() / kSkipLengthStep * kSkipLengthStep));
        }
        at = end;
    }
}

}  // namespace postvane
