/*
 * Lower-cases a copy byte by byte, so the length never changes.
 */
#include "core/text/ascii_case.h"

namespace postvane {

std::string asciiLowerCase(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = asciiLower(c);
    return lower;
}

}  // namespace postvane
