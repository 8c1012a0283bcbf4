#pragma once

#include <string>
#include <string_view>

namespace postvane {

// Converts a run of Shift_JIS pairs (Windows-31J) into UTF-8, one U+FFFD for
// each pair that names no character.
using ShiftJisPairsToUtf8 = std::string (*)(std::string_view pairs);

// ISO-2022-JP read as the WHATWG decoder reads it: ESC ( B is ASCII, ESC ( J
// JIS X 0201 Roman (its 0x5C and 0x7E are the yen sign and the overline),
// ESC ( I half-width katakana, and ESC $ @ and ESC $ B JIS X 0208 with the NEC
// row 13 (①, ㈱) and the NEC-selected IBM rows 89 to 92, as Windows writes
// them. The two-byte text is handed to `pairsToUtf8` as the Shift_JIS pairs
// it maps to, so that one table serves both charsets.
//
// A byte that makes no character becomes U+FFFD and the reading goes on
// where the decoder would: a bad pair of two-byte text costs both its bytes,
// so the text after it keeps its alignment; an unknown escape sequence costs
// its ESC. A line end ends two-byte text, as RFC 1468 asks. A pair cut off by
// the end becomes U+FFFD, or nothing when `dropCutEnd`. The state starts
// over for each call. The result is valid UTF-8.
std::string iso2022JpToUtf8(std::string_view bytes, bool dropCutEnd,
                            ShiftJisPairsToUtf8 pairsToUtf8);

}  // namespace postvane
