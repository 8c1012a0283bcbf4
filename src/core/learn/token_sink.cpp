#include "core/learn/token_sink.h"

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

void TokenSink::add(std::string_view kind, std::string_view value) {
    if (full()) return;
    std::string token(kind);
    token += ':';
    token.append(value.substr(0, kMaxTokenBytes - std::min(token.size(), kMaxTokenBytes)));
    if (seen_.insert(token).second) tokens_.push_back(std::move(token));
}

void TokenSink::addWords(std::string_view kind, std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && !full()) {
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
