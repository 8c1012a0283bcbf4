#pragma once

#include <string_view>

namespace postvane {

// The number typed into a control, read as a decimal: leading white space
// (space, tab, LF, VT, FF, CR) is skipped, an optional '+' or '-' is taken,
// then decimal digits up to the first other character. No digits (an empty
// text included) give 0. There is no range check: a number beyond 32 bits
// wraps around modulo 2^32 instead of overflowing.
int TextToInt(std::string_view text);

}  // namespace postvane
