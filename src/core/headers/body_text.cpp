#include "core/headers/body_text.h"

#include <gmime/gmime.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "core/headers/mime_library.h"
#include "core/text/utf8_text.h"

namespace postvane {

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD
constexpr std::string_view kFallbackCharset = "windows-1252";
constexpr std::size_t kConversionChunk = 4096;

std::string trimmedLowerCase(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    std::string lower(text.substr(first, last + 1 - first));
    for (char& c : lower) c = g_ascii_tolower(c);
    return lower;
}

iconv_t failedConverter() {
    // iconv's failure value is (iconv_t)-1.
    return reinterpret_cast<iconv_t>(  // NOLINT(performance-no-int-to-ptr)
        static_cast<std::intptr_t>(-1));
}

// The charset to convert from: the fallback for the two names whose mail is
// Windows-1252 in practice, else the name as given (empty for none).
std::string sourceCharset(std::string_view charset) {
    std::string name = trimmedLowerCase(charset);
    if (name.empty()) return name;
    const char* canonical = g_mime_charset_canon_name(name.c_str());
    const std::string known = canonical != nullptr ? std::string(canonical) : name;
    if (known == "iso-8859-1" || known == "us-ascii" || known == "ascii")
        return std::string(kFallbackCharset);
    return name;
}

// Runs `bytes` through the converter: a sequence it cannot read becomes
// U+FFFD and the conversion goes on one byte later; an incomplete sequence
// at the end ends it.
std::string convertAll(iconv_t converter, std::string_view bytes) {
    iconv(converter, nullptr, nullptr, nullptr, nullptr);  // a cached converter's state
    std::vector<char> input(bytes.begin(), bytes.end());
    char* in = input.data();
    std::size_t inLeft = input.size();
    std::string converted;
    std::array<char, kConversionChunk> chunk{};
    bool more = true;
    while (more) {
        char* out = chunk.data();
        std::size_t outLeft = chunk.size();
        const std::size_t done = inLeft > 0 ? iconv(converter, &in, &inLeft, &out, &outLeft)
                                            : iconv(converter, nullptr, nullptr, &out, &outLeft);
        const int error = errno;
        converted.append(chunk.data(), static_cast<std::size_t>(out - chunk.data()));
        if (done != static_cast<std::size_t>(-1)) {
            more = inLeft > 0;
        } else if (error == E2BIG) {
            more = true;
        } else if (error == EILSEQ && inLeft > 0) {
            converted += kReplacementCharacter;
            ++in;
            --inLeft;
        } else {
            more = false;  // EINVAL: cut inside a sequence
        }
    }
    return converted;
}

std::string convertFrom(const std::string& charset, std::string_view bytes) {
    iconv_t converter = g_mime_iconv_open("UTF-8", charset.c_str());
    if (converter == failedConverter()) return {};
    std::string converted = convertAll(converter, bytes);
    g_mime_iconv_close(converter);
    return converted;
}

bool isKnownCharset(const std::string& charset) {
    iconv_t converter = g_mime_iconv_open("UTF-8", charset.c_str());
    if (converter == failedConverter()) return false;
    g_mime_iconv_close(converter);
    return true;
}

// GMime keeps the bits of an unfinished group of four for a next call that
// never comes; padding the group gives its whole bytes.
std::string withBase64Padding(std::string_view bytes) {
    std::string padded(bytes);
    if (bytes.find('=') != std::string_view::npos) return padded;
    std::size_t digits = 0;
    for (const char c : bytes) {
        if (g_ascii_isalnum(c) || c == '+' || c == '/') ++digits;
    }
    constexpr std::size_t kGroup = 4;
    const std::size_t inGroup = digits % kGroup;
    if (inGroup >= 2) padded.append(kGroup - inGroup, '=');
    return padded;
}

}  // namespace

std::string decodeTransferEncoding(std::string_view bytes, std::string_view encoding) {
    const std::string name = trimmedLowerCase(encoding);
    GMimeContentEncoding kind = GMIME_CONTENT_ENCODING_DEFAULT;
    if (name == "base64") kind = GMIME_CONTENT_ENCODING_BASE64;
    if (name == "quoted-printable") kind = GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE;
    if (kind == GMIME_CONTENT_ENCODING_DEFAULT) return std::string(bytes);
    initMimeLibrary();
    const std::string input =
        kind == GMIME_CONTENT_ENCODING_BASE64 ? withBase64Padding(bytes) : std::string(bytes);
    GMimeEncoding state;
    g_mime_encoding_init_decode(&state, kind);
    std::vector<char> decoded(g_mime_encoding_outlen(&state, input.size()));
    const std::size_t length =
        g_mime_encoding_flush(&state, input.data(), input.size(), decoded.data());
    return std::string(decoded.data(), std::min(length, decoded.size()));
}

std::string bodyTextToUtf8(std::string_view bytes, std::string_view charset) {
    initMimeLibrary();
    std::string source = sourceCharset(charset);
    if (source.empty() || !isKnownCharset(source)) {
        if (isValidUtf8(bytes)) return std::string(bytes);
        source = std::string(kFallbackCharset);
    }
    std::string converted = convertFrom(source, bytes);
    // The converter's output is UTF-8; this only guards against a converter
    // that lets a bad byte through.
    if (!isValidUtf8(converted)) return std::string(converted.size(), '?');
    return converted;
}

}  // namespace postvane
