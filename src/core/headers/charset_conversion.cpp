#include "core/headers/charset_conversion.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "core/headers/charset_labels.h"
#include "core/headers/iso_2022_jp_text.h"
#include "core/text/ascii_case.h"
#include "core/text/utf8_text.h"

namespace postvane {

namespace {

constexpr std::string_view kWindows1252 = "windows-1252";
constexpr std::string_view kShiftJis = "shift_jis";
constexpr std::size_t kConversionChunk = 4096;
// A mailbox names the same few charsets over and over; this many converters
// stay open per thread.
constexpr std::size_t kOpenConverters = 8;

bool isNameByte(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte > 0x20 && byte < 0x7F && c != '/';
}

iconv_t failedConverter() {
    // iconv's failure value is (iconv_t)-1.
    return reinterpret_cast<iconv_t>(  // NOLINT(performance-no-int-to-ptr)
        static_cast<std::intptr_t>(-1));
}

// The converters to UTF-8 this thread has opened, the most recent first; each
// is closed once, when the thread ends. Opening one costs more than decoding
// a whole subject.
class ConverterCache {
public:
    ConverterCache() = default;
    ConverterCache(const ConverterCache&) = delete;
    ConverterCache& operator=(const ConverterCache&) = delete;
    ~ConverterCache() {
        for (const Entry& entry : entries_) {
            if (entry.converter != failedConverter()) iconv_close(entry.converter);
        }
    }

    // The converter from `name`, in its initial state, or failedConverter()
    // when iconv has none (that answer is remembered too).
    iconv_t converterFrom(std::string_view name) {
        const auto found = std::find_if(entries_.begin(), entries_.end(),
                                        [name](const Entry& entry) { return entry.name == name; });
        if (found != entries_.end()) {
            std::rotate(entries_.begin(), found, found + 1);
        } else {
            if (entries_.size() == kOpenConverters) {
                if (entries_.back().converter != failedConverter())
                    iconv_close(entries_.back().converter);
                entries_.pop_back();
            }
            const std::string cName(name);
            entries_.insert(entries_.begin(), {cName, iconv_open("UTF-8", cName.c_str())});
        }
        iconv_t converter = entries_.front().converter;
        if (converter != failedConverter()) iconv(converter, nullptr, nullptr, nullptr, nullptr);
        return converter;
    }

private:
    struct Entry {
        std::string name;
        iconv_t converter;
    };
    std::vector<Entry> entries_;
};

iconv_t converterFrom(std::string_view name) {
    thread_local ConverterCache cache;
    return cache.converterFrom(name);
}

// How many bytes a sequence that does not convert takes, from `at`.
std::size_t badSequenceLength(std::string_view bytes, std::size_t at, CharsetShape shape) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const std::size_t left = bytes.size() - at;
    if (shape == CharsetShape::Utf16) return std::min<std::size_t>(2, left);
    if (shape == CharsetShape::DoubleByte && left >= 2 && byte(at) >= 0x81 && byte(at) <= 0xFE &&
        byte(at + 1) >= 0x80)
        return 2;
    return 1;
}

struct Conversion {
    std::string text;
    bool clean = true;  // no sequence was replaced
};

// Runs `bytes` through `converter`, which is in its initial state.
Conversion convertAll(iconv_t converter, std::string_view bytes, CharsetShape shape,
                      CutEnd cutEnd) {
    Conversion result;
    result.text.reserve(bytes.size());
    // iconv takes its input as char** although it never writes to it.
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    std::array<char, kConversionChunk> chunk{};
    bool more = true;
    while (more) {
        char* out = chunk.data();
        std::size_t outLeft = chunk.size();
        const std::size_t done = inLeft > 0 ? iconv(converter, &in, &inLeft, &out, &outLeft)
                                            : iconv(converter, nullptr, nullptr, &out, &outLeft);
        const int error = errno;
        result.text.append(chunk.data(), static_cast<std::size_t>(out - chunk.data()));
        if (done != static_cast<std::size_t>(-1)) {
            more = inLeft > 0;
        } else if (error == E2BIG) {
            more = true;
        } else if (error == EILSEQ && inLeft > 0) {
            const std::size_t at = bytes.size() - inLeft;
            const std::size_t skip = badSequenceLength(bytes, at, shape);
            result.text += kReplacementCharacter;
            result.clean = false;
            in += skip;
            inLeft -= skip;
        } else {
            // EINVAL: the bytes end inside a sequence.
            if (cutEnd == CutEnd::Replace && inLeft > 0) result.text += kReplacementCharacter;
            result.clean = cutEnd == CutEnd::Drop;
            more = false;
        }
    }
    // The converter's output is UTF-8; this only guards against one that
    // lets a bad byte through.
    if (!isValidUtf8(result.text)) result.text = utf8WithReplacement(result.text);
    return result;
}

// Shift_JIS pairs made from ISO-2022-JP: each pair that does not convert
// costs itself alone, which a Shift_JIS reader cannot promise (its second
// byte may be ASCII), so a run that does not convert whole goes pair by pair.
std::string shiftJisPairsToUtf8(std::string_view pairs) {
    const CharsetEncoding* shiftJis = encodingNamed(kShiftJis);
    Conversion whole =
        convertAll(converterFrom(shiftJis->converter), pairs, shiftJis->shape, CutEnd::Replace);
    if (whole.clean) return std::move(whole.text);
    std::string text;
    for (std::size_t at = 0; at + 1 < pairs.size(); at += 2) {
        const Conversion pair = convertAll(converterFrom(shiftJis->converter), pairs.substr(at, 2),
                                           shiftJis->shape, CutEnd::Replace);
        text += pair.clean ? pair.text : std::string(kReplacementCharacter);
    }
    return text;
}

// Whether `raw` is UTF-8 with its last character cut off, and shows it is
// UTF-8 by a whole character of more than one byte before that: two 8-bit
// bytes at the end of Windows-1252 text ("\xE9\x80", "é€") look like a cut
// one.
bool isUtf8CutAtItsEnd(std::string_view raw) {
    constexpr std::size_t kLongestSequence = 4;
    std::size_t lead = raw.size();
    while (lead > 0 && raw.size() - lead < kLongestSequence &&
           (static_cast<unsigned char>(raw[lead - 1]) & 0xC0U) == 0x80U)
        --lead;
    if (lead == 0) return false;
    const std::string_view whole = raw.substr(0, lead - 1);
    const bool eightBit = std::any_of(whole.begin(), whole.end(),
                                      [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    return eightBit && isValidUtf8(whole) && isValidUtf8UpToItsEnd(raw.substr(lead - 1));
}

}  // namespace

std::optional<std::string> knownCharset(std::string_view declared) {
    // RFC 2231 lets a language follow the charset: "UTF-8*en".
    const std::string_view name = declared.substr(0, declared.find('*'));
    if (name.empty() || name.size() > kMaxCharsetNameLength) return std::nullopt;
    if (!std::all_of(name.begin(), name.end(), isNameByte)) return std::nullopt;
    std::string lower = asciiLowerCase(name);
    if (const CharsetEncoding* encoding = encodingOfLabel(lower))
        return std::string(encoding->name);
    if (converterFrom(lower) == failedConverter()) return std::nullopt;
    return lower;
}

std::string charsetToUtf8(std::string_view charset, std::string_view bytes, CutEnd cutEnd) {
    const CharsetEncoding* encoding = encodingNamed(charset);
    const CharsetShape shape = encoding != nullptr ? encoding->shape : CharsetShape::Other;
    if (shape == CharsetShape::Utf8) return utf8WithReplacement(bytes, cutEnd == CutEnd::Drop);
    if (shape == CharsetShape::Iso2022Jp)
        return iso2022JpToUtf8(bytes, cutEnd == CutEnd::Drop, shiftJisPairsToUtf8);
    iconv_t converter = converterFrom(encoding != nullptr ? encoding->converter : charset);
    if (converter == failedConverter()) return utf8WithReplacement(bytes, cutEnd == CutEnd::Drop);
    return convertAll(converter, bytes, shape, cutEnd).text;
}

std::string eightBitToUtf8(std::string_view raw, CutEnd cutEnd) {
    if (isValidUtf8(raw)) return std::string(raw);
    if (isUtf8CutAtItsEnd(raw)) return utf8WithReplacement(raw, cutEnd == CutEnd::Drop);
    return charsetToUtf8(kWindows1252, raw, cutEnd);
}

}  // namespace postvane
