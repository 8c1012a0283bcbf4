/*
 * Moves two indexes inwards and copies once; `begin` cannot pass `end`, so all-blank text gives an
 * empty range.
 */
#include "core/headers/white_space.h"

namespace postvane {

std::string trimWhiteSpace(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isWhiteSpace(text[begin])) ++begin;
    while (end > begin && isWhiteSpace(text[end - 1])) --end;
    return std::string(text.substr(begin, end - begin));
}

}  // namespace postvane
