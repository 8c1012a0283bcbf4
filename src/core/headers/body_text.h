#pragma once

#include <string>
#include <string_view>

namespace postvane {

// Undoes a body's Content-Transfer-Encoding: "base64" and "quoted-printable"
// (names compared without regard to case, blanks around them ignored) are
// decoded; every other value ("7bit", "8bit", "binary", an unknown one or
// none) leaves the bytes as they are. Never fails: characters outside the
// Base64 alphabet are skipped, a Base64 text cut inside a group of four gives
// the whole bytes before the cut, and a damaged "=XX" is kept as written.
std::string decodeTransferEncoding(std::string_view bytes, std::string_view encoding);

// The text of `bytes`, written in `charset` (a MIME charset name, empty when
// the part names none), as UTF-8. Unlike the header decoder's conversion it
// reads a body cut off by the preview's last line. Never fails and always gives valid UTF-8:
// - an empty or unknown charset reads the bytes as UTF-8 when they are UTF-8,
//   else as Windows-1252;
// - "ISO-8859-1" and "US-ASCII" are read as Windows-1252, as browsers read
//   them, because mail labelled so often holds that set's quotes and dashes;
// - a byte sequence the charset has no character for becomes U+FFFD, and a
//   sequence cut off at the end (the preview stops mid-character) is dropped.
std::string bodyTextToUtf8(std::string_view bytes, std::string_view charset);

}  // namespace postvane
