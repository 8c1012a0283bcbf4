#include "core/headers/display_decoding.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>

#include "core/text/utf8_text.h"

namespace postvane {

namespace {

constexpr char kReplacement = '?';
constexpr char32_t kFirstC1 = 0x80;
constexpr char32_t kLastC1 = 0x9F;

// GMime keeps process-wide tables; it is set up the first time a text is
// decoded, once, whichever thread gets there first.
GMimeParserOptions* parserOptions() {
    static GMimeParserOptions* const options = [] {
        g_mime_init();
        GMimeParserOptions* made = g_mime_parser_options_new();
        const char* fallbacks[] = {"UTF-8", "ISO-8859-1", "windows-1252", nullptr};
        g_mime_parser_options_set_fallback_charsets(made, fallbacks);
        return made;
    }();
    return options;
}

struct GFreeDeleter {
    void operator()(char* text) const { g_free(text); }
};
using GText = std::unique_ptr<char, GFreeDeleter>;

std::string takeGText(char* text) {
    const GText owned(text);
    return owned ? std::string(owned.get()) : std::string();
}

// GMime reads C strings; a NUL in the header must not end the text early.
// It becomes a control character, which the last step shows as '?'.
std::string withoutNul(std::string_view text) {
    std::string copy(text);
    for (char& c : copy) {
        if (c == '\0') c = '\x01';
    }
    return copy;
}

bool isKnownCharset(std::string_view charset) {
    // RFC 2231 lets a language follow the charset: "UTF-8*en".
    const std::string name(charset.substr(0, charset.find('*')));
    if (name.empty()) return false;
    iconv_t converter = g_mime_iconv_open("UTF-8", name.c_str());
    // iconv's failure value is (iconv_t)-1.
    const auto failed = reinterpret_cast<iconv_t>(  // NOLINT(performance-no-int-to-ptr)
        static_cast<std::intptr_t>(-1));
    if (converter == failed) return false;
    g_mime_iconv_close(converter);
    return true;
}

bool isBase64Text(std::string_view text) {
    const std::size_t end = text.find_last_not_of('=');
    const std::size_t padding = end == std::string_view::npos ? text.size() : text.size() - end - 1;
    if (text.empty() || padding > 2 || text.size() % 4 == 1) return false;
    for (std::size_t i = 0; i + padding < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!(std::isalnum(c) != 0 || c == '+' || c == '/')) return false;
    }
    return true;
}

// Where the encoded word that starts at `at` ends (just past its "?="), when
// it has the form =?charset?encoding?text?= with no blank in it.
std::size_t encodedWordEnd(std::string_view text, std::size_t at) {
    const std::size_t charsetEnd = text.find('?', at + 2);
    if (charsetEnd == std::string_view::npos || charsetEnd + 2 >= text.size()) return 0;
    if (text[charsetEnd + 2] != '?') return 0;
    const std::size_t close = text.find("?=", charsetEnd + 3);
    if (close == std::string_view::npos) return 0;
    const std::string_view whole = text.substr(at, close + 2 - at);
    if (whole.find_first_of(" \t\r\n") != std::string_view::npos) return 0;
    return close + 2;
}

// True when GMime would take the word for an encoded word but could not
// decode it: its charset is unknown or its Base64 text is damaged. GMime
// drops such words; they show as written instead.
bool isUndecodableWord(std::string_view word) {
    const std::size_t charsetEnd = word.find('?', 2);
    const std::string_view charset = word.substr(2, charsetEnd - 2);
    const char encoding = word[charsetEnd + 1];
    const std::string_view payload = word.substr(charsetEnd + 3, word.size() - charsetEnd - 5);
    if (encoding == 'B' || encoding == 'b')
        return !isKnownCharset(charset) || !isBase64Text(payload);
    if (encoding == 'Q' || encoding == 'q') return !isKnownCharset(charset);
    return false;  // not an encoded word to GMime either
}

// Raw bytes, no encoded words: UTF-8 as it is, other bytes by the fallbacks.
std::string decodeRawBytes(std::string_view raw) {
    if (isValidUtf8(raw)) return std::string(raw);
    const std::string text = withoutNul(raw);
    return takeGText(g_mime_utils_decode_8bit(parserOptions(), text.data(), text.size()));
}

std::string decodeWords(std::string_view raw) {
    if (raw.find("=?") == std::string_view::npos) return decodeRawBytes(raw);
    return takeGText(g_mime_utils_header_decode_text(parserOptions(), withoutNul(raw).c_str()));
}

// Decodes `raw` with encoded words, keeping the words GMime would drop as
// they were written. Runs between such words are decoded on their own, so
// the words on either side of a kept word are not joined across it.
std::string decodeKeepingUndecodable(std::string_view raw) {
    std::string decoded;
    std::size_t runStart = 0;
    for (std::size_t at = raw.find("=?"); at != std::string_view::npos; at = raw.find("=?", at)) {
        const std::size_t end = encodedWordEnd(raw, at);
        if (end == 0) {
            at += 2;
            continue;
        }
        if (isUndecodableWord(raw.substr(at, end - at))) {
            decoded += decodeWords(raw.substr(runStart, at - runStart));
            decoded += decodeRawBytes(raw.substr(at, end - at));
            runStart = end;
        }
        at = end;
    }
    decoded += decodeWords(raw.substr(runStart));
    return decoded;
}

// Valid UTF-8 with every control character, C0, DEL and C1, as '?'.
std::string displaySafe(std::string text) {
    if (!isValidUtf8(text)) text = decodeRawBytes(text);
    if (!isValidUtf8(text)) return std::string(text.size(), kReplacement);
    std::string safe;
    safe.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t codePoint = lead;
        if (length == 2) {
            codePoint = (static_cast<char32_t>(lead & 0x1F) << 6) |
                        (static_cast<unsigned char>(text[at + 1]) & 0x3F);
        }
        const bool control = codePoint < 0x20 || codePoint == 0x7F ||
                             (length == 2 && codePoint >= kFirstC1 && codePoint <= kLastC1);
        if (control) {
            safe += kReplacement;
        } else {
            safe.append(text, at, length);
        }
        at += length;
    }
    return safe;
}

// The display-name phrase of one address: encoded words outside quoted
// strings decoded, quoted strings kept as written.
std::string decodePhrase(std::string_view phrase) {
    std::string decoded;
    std::size_t runStart = 0;
    for (std::size_t at = 0; at < phrase.size(); ++at) {
        if (phrase[at] != '"') continue;
        std::size_t close = at + 1;
        while (close < phrase.size() && phrase[close] != '"')
            close += phrase[close] == '\\' ? 2 : 1;
        close = std::min(close, phrase.size() - 1);
        decoded += decodeKeepingUndecodable(phrase.substr(runStart, at - runStart));
        decoded += decodeRawBytes(phrase.substr(at, close + 1 - at));
        runStart = close + 1;
        at = close;
    }
    decoded += decodeKeepingUndecodable(phrase.substr(runStart));
    return decoded;
}

// One address of a list: the phrase before its '<' decoded, the rest (the
// address and whatever follows it) only read through the fallbacks.
std::string decodeOneAddress(std::string_view address) {
    bool quoted = false;
    for (std::size_t at = 0; at < address.size(); ++at) {
        const char c = address[at];
        if (quoted && c == '\\') {
            ++at;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == '<') {
            return decodePhrase(address.substr(0, at)) + decodeRawBytes(address.substr(at));
        }
    }
    return decodeRawBytes(address);
}

}  // namespace

std::string decodeUnstructuredText(std::string_view raw) {
    parserOptions();  // the charset check below needs GMime set up
    return displaySafe(decodeKeepingUndecodable(raw));
}

std::string decodeAddressText(std::string_view raw) {
    parserOptions();  // the charset check below needs GMime set up
    // Addresses are split at the commas outside quoted strings, angle
    // brackets and comments.
    std::string decoded;
    bool quoted = false;
    int angle = 0;
    int comment = 0;
    std::size_t start = 0;
    for (std::size_t at = 0; at < raw.size(); ++at) {
        const char c = raw[at];
        if (quoted) {
            if (c == '\\') ++at;
            if (c == '"') quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (c == '(') {
            ++comment;
        } else if (c == ')' && comment > 0) {
            --comment;
        } else if (c == '<') {
            ++angle;
        } else if (c == '>' && angle > 0) {
            --angle;
        } else if (c == ',' && angle == 0 && comment == 0) {
            decoded += decodeOneAddress(raw.substr(start, at - start)) + ',';
            start = at + 1;
        }
    }
    decoded += decodeOneAddress(raw.substr(start));
    return displaySafe(std::move(decoded));
}

}  // namespace postvane
