/*
 * Checks, repairs, cuts and writes UTF-8. The reading functions walk a text from the front and
 * step by what sequenceAt finds at each place, some of them through sequenceLength, which keeps
 * only the length of a well-formed sequence. The two repairing functions differ in how much one
 * replacement stands for: a whole broken-off start or a single byte.
 */
#include "core/text/utf8_text.h"

namespace postvane {

namespace {

// What starts at one place of a text: a well-formed sequence of `length`
// bytes, or (`valid` false) `length` bytes that begin one and break off, at
// least one. `cutByEnd` tells that they broke off only because the text ended.
struct Sequence {
    std::size_t length = 0;
    bool valid = false;
    bool cutByEnd = false;
};

// Needs `at` to be inside `bytes`. The lead byte fixes the length and the range of the second
// byte; later bytes may be anything from 0x80 to 0xBF. ED A0 80, a surrogate, therefore fails at
// its second byte and is reported as one bad byte.
Sequence sequenceAt(std::string_view bytes, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return {1, true, false};
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // overlong
        if (lead == 0xED) high = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;   // overlong
        if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
    } else {
        // 0x80 to 0xC1 and 0xF5 to 0xFF begin no sequence, so the byte stands alone.
        return {1, false, false};
    }
    for (std::size_t i = 1; i < length; ++i) {
        // E2 82 at the end of the text gives length 2, cut by the end.
        if (at + i == bytes.size()) return {i, false, true};
        const unsigned char next = byte(at + i);
        // The length leaves out the byte that did not fit, because it may begin a sequence itself:
        // in E2 41 only E2 is bad and the 'A' survives.
        if (next < (i == 1 ? low : 0x80) || next > (i == 1 ? high : 0xBF)) return {i, false, false};
    }
    return {length, true, false};
}

// Length of the well-formed UTF-8 sequence that starts at `at`, or 0 when the
// bytes there do not form one.
std::size_t sequenceLength(std::string_view bytes, std::size_t at) {
    const Sequence sequence = sequenceAt(bytes, at);
    return sequence.valid ? sequence.length : 0;
}

}  // namespace

std::string utf8WithReplacement(std::string_view bytes, bool dropCutEnd) {
    std::string text;
    text.reserve(bytes.size());
    std::size_t runBegin = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        if (static_cast<unsigned char>(bytes[at]) < 0x80) {
            ++at;
            continue;
        }
        const Sequence sequence = sequenceAt(bytes, at);
        if (!sequence.valid) {
            // Good bytes are copied in whole runs. The run before the bad bytes goes out now, and
            // the next one begins after them.
            text.append(bytes, runBegin, at - runBegin);
            if (!(dropCutEnd && sequence.cutByEnd)) text += kReplacementCharacter;
            runBegin = at + sequence.length;
        }
        at += sequence.length;
    }
    // Appends the last run, which is the whole text when nothing was bad and empty when the text
    // ended in bad bytes.
    text.append(bytes, runBegin);
    return text;
}

bool isValidUtf8UpToItsEnd(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const Sequence sequence = sequenceAt(bytes, at);
        // The first bad sequence decides. One cut by the end has nothing after it, so no further
        // check is needed.
        if (!sequence.valid) return sequence.cutByEnd;
        at += sequence.length;
    }
    return true;
}

// Each range puts the top bits in the lead byte and six bits in each following byte: U+20AC
// becomes E2 82 AC. The code point is not checked, so keeping to the allowed range is up to the
// caller.
void appendUtf8(std::string& text, char32_t codePoint) {
    const auto byte = [](char32_t bits) { return static_cast<char>(bits); };
    if (codePoint < 0x80) {
        text += byte(codePoint);
    } else if (codePoint < 0x800) {
        text += byte(0xC0 | (codePoint >> 6));
        text += byte(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        text += byte(0xE0 | (codePoint >> 12));
        text += byte(0x80 | ((codePoint >> 6) & 0x3F));
        text += byte(0x80 | (codePoint & 0x3F));
    } else {
        text += byte(0xF0 | (codePoint >> 18));
        text += byte(0x80 | ((codePoint >> 12) & 0x3F));
        text += byte(0x80 | ((codePoint >> 6) & 0x3F));
        text += byte(0x80 | (codePoint & 0x3F));
    }
}

bool isValidUtf8(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        if (static_cast<unsigned char>(bytes[at]) < 0x80) {
            ++at;
            continue;
        }
        const std::size_t length = sequenceLength(bytes, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

std::size_t utf8CutLength(std::string_view bytes, std::size_t limit) {
    // A text that fits is kept whole, even if it ends in a broken sequence.
    if (bytes.size() <= limit) return bytes.size();
    std::size_t at = 0;
    while (at < limit) {
        const std::size_t length = sequenceLength(bytes, at);
        const std::size_t step = length == 0 ? 1 : length;
        // With "a" and a two-byte character, a limit of 2 stops here at 1, since 1 + 2 would pass
        // the limit.
        if (at + step > limit) break;
        at += step;
    }
    return at;
}

std::string withInvalidUtf8Replaced(std::string_view bytes, char replacement) {
    std::string replaced;
    replaced.reserve(bytes.size());
    std::size_t runBegin = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = sequenceLength(bytes, at);
        if (length == 0) {
            replaced.append(bytes, runBegin, at - runBegin);
            replaced += replacement;
            // Moves on by one byte only, so E2 82 at the end becomes two replacements and the
            // length stays the same.
            runBegin = ++at;
        } else {
            at += length;
        }
    }
    replaced.append(bytes, runBegin);
    return replaced;
}

}  // namespace postvane
