#pragma once

#include <string>
#include <string_view>

namespace postvane {

// The decoders below turn a header value as the server sent it into the text
// a person reads. They never fail: what cannot be decoded shows as it was
// sent, and bytes its charset has no character for as U+FFFD, as in a body.
// The result is always valid UTF-8 with every control character (C0,
// tab included, DEL, C1, the Unicode line and paragraph separators), raw or
// decoded, replaced by '?', so it can go to the screen or a terminal
// unchanged. Time is linear in the length of the value.
//
// Encoded words (=?charset?B|Q?text?=) are decoded as decodeEncodedWords
// says: adjacent ones joined, even without blanks between them, and a
// character split across two words, Base64 or Q, comes out whole. A word
// whose charset is unknown or whose text is damaged stays as written. Other
// bytes are read as UTF-8 when they are UTF-8, else as Windows-1252.

// Unstructured text, such as a "Subject" value: encoded words anywhere.
std::string decodeUnstructuredText(std::string_view raw);

// An address list, such as a "From" value: encoded words only in the display
// name before each "<address>" (in a quoted one too) and in comments, never
// in the address itself or in an address without a display name. Quoted
// strings keep their quotes.
std::string decodeAddressText(std::string_view raw);

}  // namespace postvane
