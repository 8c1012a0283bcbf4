// A header value as a server might send it: any bytes at all. Whatever comes
// in, both decoders must hand back valid UTF-8 without a control character
// or a line break, since their texts go to the screen and the terminal
// unchanged, and a text of a size in proportion to what came in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/headers/display_decoding.h"
#include "core/text/utf8_text.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

// No byte of input, in any charset, makes more than this many bytes of text.
constexpr std::size_t kMaxGrowth = 16;

// Valid UTF-8 is assumed; true when no C0, DEL or C1 character and no
// U+2028 or U+2029 is in it.
bool hasNoControl(std::string_view text) {
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (byte(at) < 0x20 || byte(at) == 0x7F) return false;
        const bool c1 = byte(at) == 0xC2 && at + 1 < text.size() && byte(at + 1) <= 0x9F;
        const bool lineBreak = byte(at) == 0xE2 && at + 2 < text.size() && byte(at + 1) == 0x80 &&
                               (byte(at + 2) == 0xA8 || byte(at + 2) == 0xA9);
        if (c1 || lineBreak) return false;
    }
    return true;
}

void checkShown(const std::string& shown, std::string_view raw) {
    check(postvane::isValidUtf8(shown));
    check(hasNoControl(shown));
    check(shown.size() <= kMaxGrowth * raw.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    checkShown(postvane::decodeUnstructuredText(raw), raw);
    checkShown(postvane::decodeAddressText(raw), raw);
    return 0;
}
