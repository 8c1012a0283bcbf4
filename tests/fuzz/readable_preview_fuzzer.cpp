// The first lines of a message as a server might send them: any bytes at
// all, under a Content-Type the first byte picks (or under header lines of
// the input's own). Whatever comes in, the readable text must be valid UTF-8
// without a control character other than LF and TAB, and within its bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/headers/readable_preview.h"
#include "core/text/utf8_text.h"

namespace {

// The last entry leaves the header lines to the input alone.
constexpr std::string_view kContentTypes[] = {
    "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n",
    "Content-Type: text/plain; charset=iso-8859-1\r\nContent-Transfer-Encoding: "
    "quoted-printable\r\n",
    "Content-Type: text/html; charset=windows-1252\r\n",
    "Content-Type: multipart/alternative; boundary=\"b\"\r\n",
    "Content-Type: multipart/mixed; boundary=b\r\n",
    "",
};

void check(bool condition) {
    if (!condition) std::abort();
}

// Valid UTF-8 is assumed; true when no C0 but LF and TAB, no DEL and no C1
// character is in it.
bool hasNoControl(std::string_view text) {
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if ((byte < 0x20 && byte != '\n' && byte != '\t') || byte == 0x7F) return false;
        const bool c1 = byte == 0xC2 && at + 1 < text.size() &&
                        static_cast<unsigned char>(text[at + 1]) <= 0x9F;
        if (c1) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string headers(kContentTypes[data[0] % std::size(kContentTypes)]);
    // Header lines of the input's own, when it has an empty line.
    std::string_view body = input;
    if (const std::size_t end = input.find("\r\n\r\n"); end != std::string_view::npos) {
        headers += input.substr(0, end + 2);
        body = input.substr(end + 4);
    }
    const postvane::ReadablePreview preview = postvane::readablePreview(headers, body);
    check(postvane::isValidUtf8(preview.text));
    check(hasNoControl(preview.text));
    check(preview.text.size() <= postvane::kMaxPreviewText);
    check(preview.source != postvane::PreviewSource::Nothing || preview.text.empty());
    return 0;
}
