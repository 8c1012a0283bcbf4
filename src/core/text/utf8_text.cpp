#include "core/text/utf8_text.h"

namespace postvane {

namespace {

// Length of the well-formed UTF-8 sequence that starts at `at`, or 0 when the
// bytes there do not form one.
std::size_t sequenceLength(std::string_view bytes, std::size_t at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) return 1;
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
        return 0;
    }
    if (at + length > bytes.size()) return 0;
    if (byte(at + 1) < low || byte(at + 1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 0;
    }
    return length;
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = sequenceLength(bytes, at);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

std::size_t utf8CutLength(std::string_view bytes, std::size_t limit) {
    if (bytes.size() <= limit) return bytes.size();
    std::size_t at = 0;
    while (at < limit) {
        const std::size_t length = sequenceLength(bytes, at);
        const std::size_t step = length == 0 ? 1 : length;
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
            runBegin = ++at;
        } else {
            at += length;
        }
    }
    replaced.append(bytes, runBegin);
    return replaced;
}

}  // namespace postvane
