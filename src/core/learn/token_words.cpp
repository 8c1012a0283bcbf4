/*
 * Puts a stored token into words for a reader. tokenInWords splits the token at its first colon,
 * looks the kind up in kKinds, then tries the two kinds that need their own handling, and last
 * falls back to the kind's own name. Each way ends in described(), which joins the words and the
 * value and replaces control bytes in the value.
 */
#include "core/learn/token_words.h"

#include <array>

namespace postvane {
namespace {

// How one kind reads: the words put before the value, and whether the value stands in quotes.
struct KindWords {
    std::string_view kind;
    std::string_view words;
    bool quoted;
};

// A kind is compared as a whole, so "s" does not catch "s-shape" and the order of the rows does
// not matter.
constexpr std::array kKinds = {
    KindWords{"fn", "from name", true},
    KindWords{"fl", "from address", true},
    KindWords{"fl-shape", "from address shaped", true},
    KindWords{"fd", "from domain", false},
    KindWords{"s", "subject", true},
    KindWords{"s-shape", "subject", false},
    KindWords{"h", "header", false},
    KindWords{"hc", "header count class", false},
    KindWords{"o", "header order", false},
    KindWords{"rh", "received from", false},
    KindWords{"ri", "received from address", false},
    KindWords{"rb", "received by", false},
    KindWords{"rw", "received with", false},
    KindWords{"mi", "Message-ID domain", false},
    KindWords{"mi-from", "Message-ID domain, the sender's:", false},
    KindWords{"rp", "Return-Path", false},
    KindWords{"rp-from", "Return-Path domain, the sender's:", false},
    KindWords{"rt", "Reply-To", false},
    KindWords{"rt-from", "Reply-To domain, the sender's:", false},
    KindWords{"li", "List-Id", false},
    KindWords{"xm", "X-Mailer", true},
    KindWords{"ua", "User-Agent", true},
    KindWords{"ct", "Content-Type", false},
    KindWords{"cs", "charset", false},
    KindWords{"cb", "boundary shaped", true},
    KindWords{"ar", "authentication", false},
    KindWords{"ew", "encoded words in", false},
    KindWords{"sz", "size class", false},
};

constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;

void appendOneLine(std::string& text, std::string_view part) {
    for (const char c : part) {
        // Unsigned, so that the bytes of non-ASCII characters compare as 0x80 and up and pass
        // unchanged, where a signed char would be negative and look like a control byte.
        const auto byte = static_cast<unsigned char>(c);
        text += byte < kFirstPrintable || byte == kDelete ? '?' : c;
    }
}

std::string described(std::string_view words, bool quoted, std::string_view value) {
    std::string text(words);
    text += quoted ? " \"" : " ";
    appendOneLine(text, value);
    if (quoted) text += '"';
    return text;
}

}  // namespace

std::string tokenInWords(std::string_view token) {
    // Only the first colon splits, so a value may hold more of them: "skip:s:30" has the value
    // "s:30" and reads as: long words in s:30.
    const std::size_t colon = token.find(':');
    if (colon == std::string_view::npos) return described("token", true, token);
    const std::string_view kind = token.substr(0, colon);
    const std::string_view value = token.substr(colon + 1);
    for (const KindWords& each : kKinds) {
        if (each.kind == kind) return described(each.words, each.quoted, value);
    }
    if (kind == "skip") return described("long words in", false, value);
    if (kind == "g") {
        // "g:<field>:<word>": the word of a field by the field's name.
        const std::size_t second = value.find(':');
        // "g:x-foo:bar" reads as x-foo "bar"; without a second colon the token falls through and
        // is named by "g" itself.
        if (second != std::string_view::npos)
            return described(value.substr(0, second), true, value.substr(second + 1));
    }
    return described(kind, true, value);
}

}  // namespace postvane
