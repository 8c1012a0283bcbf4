#pragma once

#include <string>
#include <string_view>

namespace postvane {

// The decoders below turn a header value as the server sent it into the text
// a person reads. They never fail: what cannot be decoded shows as it was
// sent. The result is always valid UTF-8 with every control character
// replaced by '?', so it can go to the screen or a terminal unchanged.
//
// Encoded words (=?charset?B|Q?text?=) are decoded and adjacent ones joined,
// even without blanks between them and when one character is split across
// two Q words (split across two B words it still shows as "??"). An encoded
// word whose charset is unknown or whose text is damaged stays as written.
// Other bytes are read as UTF-8 when they are UTF-8, else as Latin-1 or
// Windows-1252.

// Unstructured text, such as a "Subject" value: encoded words anywhere.
std::string decodeUnstructuredText(std::string_view raw);

// An address list, such as a "From" value: encoded words only in the display
// name before each "<address>", never in the address itself, in a quoted
// string or in an address without a display name.
std::string decodeAddressText(std::string_view raw);

}  // namespace postvane
