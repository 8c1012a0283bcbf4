#include "core/headers/display_decoding.h"

#include <algorithm>

#include "core/headers/charset_conversion.h"
#include "core/headers/encoded_words.h"
#include "core/text/utf8_text.h"

namespace postvane {

namespace {

// What a control character shows as.
constexpr char kControlReplacement = '?';
constexpr char32_t kFirstC1 = 0x80;
constexpr char32_t kLastC1 = 0x9F;
constexpr char32_t kLineSeparator = 0x2028;
constexpr char32_t kParagraphSeparator = 0x2029;

// The code point of the well-formed sequence of `length` bytes at `at`.
char32_t codePointAt(std::string_view text, std::size_t at, std::size_t length) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    if (length == 1) return byte(0);
    constexpr unsigned char kLeadBits[] = {0, 0, 0x1F, 0x0F, 0x07};
    char32_t codePoint = byte(0) & kLeadBits[length];
    for (std::size_t i = 1; i < length; ++i) codePoint = (codePoint << 6) | (byte(i) & 0x3F);
    return codePoint;
}

// Whether a character would act on the screen or terminal instead of
// showing: C0, DEL, C1, and the two Unicode line breaks.
bool isControl(char32_t codePoint) {
    return codePoint < 0x20 || codePoint == 0x7F ||
           (codePoint >= kFirstC1 && codePoint <= kLastC1) || codePoint == kLineSeparator ||
           codePoint == kParagraphSeparator;
}

// `text`, valid UTF-8 as the decoders give it, with every control as '?'.
std::string displaySafe(std::string_view text) {
    std::string safe;
    safe.reserve(text.size());
    std::size_t runBegin = 0;
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        if (isControl(codePointAt(text, at, length))) {
            safe.append(text, runBegin, at - runBegin);
            safe += kControlReplacement;
            runBegin = at + length;
        }
        at += length;
    }
    safe.append(text, runBegin);
    return safe;
}

// Most values are printable ASCII without an encoded word: nothing in them
// needs decoding or replacing.
bool showsAsWritten(std::string_view raw) {
    const bool printable =
        std::all_of(raw.begin(), raw.end(), [](char c) { return c >= ' ' && c < '\x7F'; });
    return printable && raw.find("=?") == std::string_view::npos;
}

// Just past the quoted string that starts at `at` (its '"'), or the end of
// `text` when it is not closed.
std::size_t quotedStringEnd(std::string_view text, std::size_t at) {
    for (std::size_t i = at + 1; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == '"') {
            return i + 1;
        }
    }
    return text.size();
}

// Just past the comment that starts at `at` (its '('), nested ones and
// quoted pairs included, or the end of `text` when it is not closed.
std::size_t commentEnd(std::string_view text, std::size_t at) {
    int depth = 0;
    for (std::size_t i = at; i < text.size(); ++i) {
        if (text[i] == '\\') {
            ++i;
        } else if (text[i] == '(') {
            ++depth;
        } else if (text[i] == ')' && --depth == 0) {
            return i + 1;
        }
    }
    return text.size();
}

// A quoted string or a comment (`enclosed`, its first character the
// opening one, `closing` its last unless it was never closed) with the
// encoded words inside it decoded. RFC 2047 allows none in a quoted string,
// but senders put them there and mail readers decode them.
std::string decodeEnclosed(std::string_view enclosed, char closing) {
    const bool closed = enclosed.size() > 1 && enclosed.back() == closing;
    std::string decoded(1, enclosed.front());
    decoded += decodeEncodedWords(enclosed.substr(1, enclosed.size() - (closed ? 2 : 1)));
    if (closed) decoded += closing;
    return decoded;
}

// Part of one address: the text of quoted strings and comments decoded, and
// the rest decoded when `decodeRest` (the display name) or as written (the
// address and what follows it, where a quoted string is part of the address).
std::string decodeAddressPart(std::string_view part, bool decodeRest) {
    std::string decoded;
    std::size_t runBegin = 0;
    const auto endRun = [&](std::size_t at) {
        const std::string_view run = part.substr(runBegin, at - runBegin);
        decoded += decodeRest ? decodeEncodedWords(run) : eightBitToUtf8(run);
    };
    for (std::size_t at = 0; at < part.size();) {
        if (part[at] == '"') {
            endRun(at);
            runBegin = quotedStringEnd(part, at);
            const std::string_view quoted = part.substr(at, runBegin - at);
            decoded += decodeRest ? decodeEnclosed(quoted, '"') : eightBitToUtf8(quoted);
        } else if (part[at] == '(') {
            endRun(at);
            runBegin = commentEnd(part, at);
            decoded += decodeEnclosed(part.substr(at, runBegin - at), ')');
        } else {
            ++at;
            continue;
        }
        at = runBegin;
    }
    endRun(part.size());
    return decoded;
}

// Where the display name of one address ends: at its first '<' outside
// quoted strings and comments; 0 (no name) without one.
std::size_t displayNameEnd(std::string_view address) {
    for (std::size_t at = 0; at < address.size();) {
        if (address[at] == '"') {
            at = quotedStringEnd(address, at);
        } else if (address[at] == '(') {
            at = commentEnd(address, at);
        } else if (address[at] == '<') {
            return at;
        } else {
            ++at;
        }
    }
    return 0;
}

std::string decodeOneAddress(std::string_view address) {
    const std::size_t nameEnd = displayNameEnd(address);
    return decodeAddressPart(address.substr(0, nameEnd), /*decodeRest=*/true) +
           decodeAddressPart(address.substr(nameEnd), /*decodeRest=*/false);
}

}  // namespace

std::string decodeUnstructuredText(std::string_view raw) {
    if (showsAsWritten(raw)) return std::string(raw);
    return displaySafe(decodeEncodedWords(raw));
}

std::string decodeAddressText(std::string_view raw) {
    if (showsAsWritten(raw)) return std::string(raw);
    // Addresses are split at the commas outside quoted strings, angle
    // brackets and comments.
    std::string decoded;
    bool inAngle = false;
    std::size_t begin = 0;
    for (std::size_t at = 0; at < raw.size();) {
        const char c = raw[at];
        if (c == '"') {
            at = quotedStringEnd(raw, at);
            continue;
        }
        if (c == '(') {
            at = commentEnd(raw, at);
            continue;
        }
        if (c == '<') inAngle = true;
        if (c == '>') inAngle = false;
        if (c == ',' && !inAngle) {
            decoded += decodeOneAddress(raw.substr(begin, at - begin)) + ',';
            begin = at + 1;
        }
        ++at;
    }
    decoded += decodeOneAddress(raw.substr(begin));
    return displaySafe(decoded);
}

}  // namespace postvane
