// A header value as a server might send it: any bytes at all. Whatever comes
// in, both decoders must hand back valid UTF-8 without a control character,
// since their texts go to the screen and the terminal unchanged.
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

// Valid UTF-8 is assumed; true when no C0, DEL or C1 character is in it.
bool hasNoControl(std::string_view text) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x20 || byte == 0x7F) return false;
        const bool c1 = byte == 0xC2 && at + 1 < text.size() &&
                        static_cast<unsigned char>(text[at + 1]) <= 0x9F;
        if (c1) return false;
    }
    return true;
}

void checkShown(const std::string& shown) {
    check(postvane::isValidUtf8(shown));
    check(hasNoControl(shown));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    checkShown(postvane::decodeUnstructuredText(raw));
    checkShown(postvane::decodeAddressText(raw));
    return 0;
}
