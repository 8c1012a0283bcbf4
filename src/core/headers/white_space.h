#pragma once

#include <string>
#include <string_view>

namespace postvane {

// True for the bytes that trimming drops: space, tab, LF, VT, FF and CR.
constexpr bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Returns `text` without its leading and trailing white space (isWhiteSpace);
// a text of white space only gives the empty text.
std::string trimWhiteSpace(std::string_view text);

}  // namespace postvane
