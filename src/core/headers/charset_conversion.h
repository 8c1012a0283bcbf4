#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace postvane {

// Charsets as header values name them, and their bytes turned into UTF-8
// for display. GMime's charset tables and iconv do the converting.

// The longest charset name there can be (the registry's limit).
inline constexpr std::size_t kMaxCharsetNameLength = 40;

// The name under which text in `declared` (an encoded word's charset, with
// an RFC 2231 language after '*' allowed) is converted, or nullopt when no
// converter knows it. Two names that give the same result convert alike:
// the labels of UTF-8 give "utf-8", and US-ASCII and ISO-8859-1 with their
// aliases give "windows-1252", which mail labelled so mostly is (the WHATWG
// encoding standard reads them the same way); other names come back in
// lower case. A name that is empty, longer than kMaxCharsetNameLength or
// holds a blank, a control, an 8-bit byte or a '/' is never known.
std::optional<std::string> knownCharset(std::string_view declared);

// `bytes` in `charset`, a name knownCharset gave, as UTF-8. A byte that is
// not valid in the charset shows as '?' and the rest still converts. The
// result is valid UTF-8; controls in the text stay in it.
std::string charsetToUtf8(const std::string& charset, std::string_view bytes);

// Header bytes that name no charset: valid UTF-8 (RFC 6532) as it is, any
// other text as Windows-1252, where the bytes 0x80 to 0x9F are the
// punctuation senders meant rather than Latin-1's controls; its five unused
// bytes show as '?'. The result is valid UTF-8; controls stay in it.
std::string eightBitToUtf8(std::string_view raw);

}  // namespace postvane
