// Text in a charset, as a header's encoded word or a body might hold it: any
// bytes at all, under a label the first byte picks (or, for the last entry,
// under a label the input names itself before its first NUL). Whatever comes
// in, the one converter must hand back valid UTF-8 of a size in proportion
// to the input, a cut end dropped must differ from a cut end replaced only by
// that last U+FFFD, and a subject and a body of the same bytes must agree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "core/headers/base64_text.h"
#include "core/headers/body_text.h"
#include "core/headers/charset_conversion.h"
#include "core/text/utf8_text.h"

namespace {

constexpr std::string_view kLabels[] = {
    "utf-8",  "iso-8859-1",  "windows-1252", "iso-8859-2",  "koi8-r",    "shift_jis",
    "euc-jp", "iso-2022-jp", "gb2312",       "gb18030",     "big5",      "ks_c_5601-1987",
    "utf-16", "utf-16be",    "utf-7",        "iso-2022-kr", "x-unknown", "",
};

// No byte of input, in any charset, makes more than this many bytes of text.
constexpr std::size_t kMaxGrowth = 16;

void check(bool condition) {
    if (!condition) std::abort();
}

void checkText(const std::string& text, std::string_view bytes) {
    check(postvane::isValidUtf8(text));
    check(text.size() <= kMaxGrowth * bytes.size() + postvane::kReplacementCharacter.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using postvane::CutEnd;
    if (size == 0) return 0;
    std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string_view label = kLabels[data[0] % std::size(kLabels)];
    if (label.empty()) {
        const std::size_t nul = bytes.find('\0');
        label = bytes.substr(0, nul);
        bytes.remove_prefix(nul == std::string_view::npos ? bytes.size() : nul + 1);
    }
    const std::optional<std::string> charset = postvane::knownCharset(label);
    if (charset) {
        const std::string replaced = postvane::charsetToUtf8(*charset, bytes, CutEnd::Replace);
        const std::string dropped = postvane::charsetToUtf8(*charset, bytes, CutEnd::Drop);
        checkText(replaced, bytes);
        checkText(dropped, bytes);
        check(replaced == dropped ||
              replaced == dropped + std::string(postvane::kReplacementCharacter));
        // A body's conversion is the same converter with the cut end dropped.
        check(postvane::bodyTextToUtf8(bytes, label) == dropped);
    } else {
        checkText(postvane::bodyTextToUtf8(bytes, label), bytes);
    }
    checkText(postvane::eightBitToUtf8(bytes), bytes);
    check(postvane::decodeBase64(bytes).size() <= bytes.size());
    return 0;
}
