#pragma once

#include <string>
#include <string_view>

namespace postvane {

// Undoes a body's Content-Transfer-Encoding: "base64" (as decodeBase64
// reads it) and "quoted-printable" (names compared without regard to case,
// blanks around them ignored) are decoded; every other value ("7bit",
// "8bit", "binary", an unknown one or none) leaves the bytes as they are.
// Never fails: a damaged "=XX" is kept as written.
std::string decodeTransferEncoding(std::string_view bytes, std::string_view encoding);

// The text of `bytes`, written in `charset` (a MIME charset name, empty when
// the part names none), as UTF-8, converted as a header's encoded words are
// (charsetToUtf8: the same labels, the same U+FFFD for a sequence that names
// no character). Two things differ, because a body is read from the
// preview's first lines: an empty or unknown charset reads the bytes as
// eightBitToUtf8 does instead of showing them as written, and a sequence cut
// off at the end (the preview stops mid-character) is dropped. Never fails
// and always gives valid UTF-8.
std::string bodyTextToUtf8(std::string_view bytes, std::string_view charset);

}  // namespace postvane
