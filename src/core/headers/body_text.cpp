/*
 * Brings a message body to UTF-8 in two separate steps: one undoes the transfer encoding, the
 * other converts the resulting bytes from their charset. The charset step does no transfer
 * decoding, so encoded bytes must go through the first step beforehand.
 */
#include "core/headers/body_text.h"

#include <vector>

#include "core/headers/base64_text.h"
#include "core/headers/charset_conversion.h"
#include "core/headers/mime_library.h"
#include "core/headers/white_space.h"
#include "core/text/ascii_case.h"

namespace postvane {

namespace {

std::string decodeQuotedPrintable(std::string_view bytes) {
    const MimeLibrary* mime = mimeLibrary();
    // Without the library the body is still returned, in its encoded form.
    if (mime == nullptr) return std::string(bytes);
    GMimeEncoding state;
    mime->g_mime_encoding_init_decode(&state, GMIME_CONTENT_ENCODING_QUOTEDPRINTABLE);
    std::vector<char> decoded(mime->g_mime_encoding_outlen(&state, bytes.size()));
    // The whole body is at hand, so a single flush both decodes it and finishes what the state
    // holds; no step call comes before it.
    const std::size_t length =
        mime->g_mime_encoding_flush(&state, bytes.data(), bytes.size(), decoded.data());
    return std::string(decoded.data(), std::min(length, decoded.size()));
}

}  // namespace

std::string decodeTransferEncoding(std::string_view bytes, std::string_view encoding) {
    const std::string name = asciiLowerCase(trimWhiteSpace(encoding));
    if (name == "base64") return decodeBase64(bytes);
    if (name == "quoted-printable") return decodeQuotedPrintable(bytes);
    return std::string(bytes);
}

std::string bodyTextToUtf8(std::string_view bytes, std::string_view charset) {
    // Trimmed first because knownCharset refuses a name with a blank in it. The name it returns,
    // "windows-1252" for "latin1", is the one charsetToUtf8 looks up.
    const std::optional<std::string> known = knownCharset(trimWhiteSpace(charset));
    if (!known) return eightBitToUtf8(bytes, CutEnd::Drop);
    return charsetToUtf8(*known, bytes, CutEnd::Drop);
}

}  // namespace postvane
