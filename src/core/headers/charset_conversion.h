#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace postvane {

// The one way text in a charset becomes UTF-8 for display, for header values
// and message bodies alike: charsets are named by the WHATWG Encoding
// Standard's labels (see charset_labels.h), read by one converter, and a byte
// sequence that names no character becomes U+FFFD wherever it stands.

// The longest charset name there can be (the registry's limit).
inline constexpr std::size_t kMaxCharsetNameLength = 40;

// The name under which text in `declared` (a charset parameter or an encoded
// word's charset, with an RFC 2231 language after '*' allowed) is converted,
// or nullopt when no converter knows it. Two labels of one encoding give its
// one name: "iso-8859-1", "latin1" and "us-ascii" give "windows-1252",
// "shift_jis" and "sjis" give "shift_jis", "gb2312" gives "gbk". A name the
// standard does not list but iconv reads comes back in lower case. A name
// that is empty, longer than kMaxCharsetNameLength or holds a blank, a
// control, an 8-bit byte or a '/' is never known.
std::optional<std::string> knownCharset(std::string_view declared);

// What becomes of a sequence that the bytes end in the middle of: a header's
// value ends where its sender ended it, so a cut character there is damage;
// a message's first lines end where the preview stopped reading.
enum class CutEnd { Replace, Drop };

// `bytes` in `charset`, a name knownCharset gave, as UTF-8. Each sequence
// that names no character becomes one U+FFFD and the rest still converts; how
// many bytes it takes follows the charset's shape (a pair of a double-byte
// charset together, so the text after it keeps its alignment). A sequence
// cut off at the end is as `cutEnd` says. The result is valid UTF-8; controls
// in the text stay in it.
std::string charsetToUtf8(std::string_view charset, std::string_view bytes,
                          CutEnd cutEnd = CutEnd::Replace);

// Bytes that name no charset: valid UTF-8 (RFC 6532) as it is, any other
// text as Windows-1252, whose bytes 0x80 to 0x9F are the punctuation senders
// meant rather than Latin-1's controls; its five unused bytes become U+FFFD.
// A text that is UTF-8 but for a sequence cut off at its end is UTF-8, the
// cut one as `cutEnd` says. The result is valid UTF-8; controls stay in it.
std::string eightBitToUtf8(std::string_view raw, CutEnd cutEnd = CutEnd::Replace);

}  // namespace postvane
