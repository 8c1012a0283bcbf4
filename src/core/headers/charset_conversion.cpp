#include "core/headers/charset_conversion.h"

#include <gmime/gmime.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>

#include "core/text/utf8_text.h"

namespace postvane {

namespace {

constexpr char kReplacement = '?';
constexpr std::string_view kUtf8 = "utf-8";
constexpr std::string_view kWindows1252 = "windows-1252";

// The labels the WHATWG encoding standard reads as UTF-8 and as
// Windows-1252; mail is labelled the same way web pages are.
constexpr std::array<std::string_view, 6> kUtf8Labels = {
    "unicode-1-1-utf-8", "unicode11utf8", "unicode20utf8", "utf-8", "utf8", "x-unicode20utf8",
};
constexpr std::array<std::string_view, 17> kWindows1252Labels = {
    "ansi_x3.4-1968", "ascii",           "cp1252",     "cp819",     "csisolatin1",
    "ibm819",         "iso-8859-1",      "iso-ir-100", "iso8859-1", "iso88591",
    "iso_8859-1",     "iso_8859-1:1987", "l1",         "latin1",    "us-ascii",
    "windows-1252",   "x-cp1252",
};

// GMime keeps process-wide charset tables; they are set up once, the first
// time a charset is looked at, whichever thread gets there first.
void setUpGMime() {
    static const bool done = [] {
        g_mime_init();
        return true;
    }();
    static_cast<void>(done);
}

bool isNameByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte > 0x20 && byte < 0x7F && c != '/';
}

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

template <std::size_t Count>
bool isOneOf(std::string_view name, const std::array<std::string_view, Count>& labels) {
    return std::find(labels.begin(), labels.end(), name) != labels.end();
}

// One iconv converter to UTF-8, closed once.
class Converter {
public:
    explicit Converter(const std::string& from)
        : descriptor_(g_mime_iconv_open("UTF-8", from.c_str())) {}
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    ~Converter() {
        if (isOpen()) g_mime_iconv_close(descriptor_);
    }

    bool isOpen() const {
        // iconv's failure value is (iconv_t)-1.
        const auto failed = reinterpret_cast<iconv_t>(  // NOLINT(performance-no-int-to-ptr)
            static_cast<std::intptr_t>(-1));
        return descriptor_ != failed;
    }

    // `bytes` converted, each byte that does not convert as kReplacement.
    std::string convert(std::string_view bytes) {
        constexpr std::size_t kFailed = static_cast<std::size_t>(-1);
        std::string converted;
        std::array<char, 1024> buffer{};
        // iconv takes its input as char** although it never writes to it.
        char* in = const_cast<char*>(bytes.data());
        std::size_t inLeft = bytes.size();
        while (inLeft > 0) {
            char* out = buffer.data();
            std::size_t outLeft = buffer.size();
            const std::size_t result = iconv(descriptor_, &in, &inLeft, &out, &outLeft);
            converted.append(buffer.data(), buffer.size() - outLeft);
            if (result == kFailed && errno != E2BIG && inLeft > 0) {
                // EILSEQ or EINVAL: a byte of no character, or a character cut off.
                converted += kReplacement;
                ++in;
                --inLeft;
            }
        }
        // A stateful charset may owe the end of its last shift.
        char* out = buffer.data();
        std::size_t outLeft = buffer.size();
        iconv(descriptor_, nullptr, nullptr, &out, &outLeft);
        converted.append(buffer.data(), buffer.size() - outLeft);
        return converted;
    }

private:
    iconv_t descriptor_;
};

// Whether a converter from `name` can be opened. Opening one costs more than
// decoding a whole subject, and a mailbox names the same few charsets over
// and over, so each thread remembers the last answers.
bool canConvertFrom(const std::string& name) {
    constexpr std::size_t kRemembered = 16;
    struct Answer {
        std::string name;
        bool known = false;
    };
    thread_local std::array<Answer, kRemembered> answers;
    thread_local std::size_t nextSlot = 0;
    for (const Answer& answer : answers) {
        if (answer.name == name) return answer.known;
    }
    setUpGMime();
    Answer& slot = answers[nextSlot];
    nextSlot = (nextSlot + 1) % kRemembered;
    slot = {name, Converter(name).isOpen()};
    return slot.known;
}

}  // namespace

std::optional<std::string> knownCharset(std::string_view declared) {
    // RFC 2231 lets a language follow the charset: "UTF-8*en".
    const std::string_view name = declared.substr(0, declared.find('*'));
    if (name.empty() || name.size() > kMaxCharsetNameLength) return std::nullopt;
    if (!std::all_of(name.begin(), name.end(), isNameByte)) return std::nullopt;
    std::string lower = lowerCase(name);
    if (isOneOf(lower, kUtf8Labels)) return std::string(kUtf8);
    if (isOneOf(lower, kWindows1252Labels)) return std::string(kWindows1252);
    if (!canConvertFrom(lower)) return std::nullopt;
    return lower;
}

std::string charsetToUtf8(const std::string& charset, std::string_view bytes) {
    if (charset == kUtf8) return withInvalidUtf8Replaced(bytes, kReplacement);
    setUpGMime();
    Converter converter(charset);
    if (!converter.isOpen()) return withInvalidUtf8Replaced(bytes, kReplacement);
    return withInvalidUtf8Replaced(converter.convert(bytes), kReplacement);
}

std::string eightBitToUtf8(std::string_view raw) {
    if (isValidUtf8(raw)) return std::string(raw);
    return charsetToUtf8(std::string(kWindows1252), raw);
}

}  // namespace postvane
