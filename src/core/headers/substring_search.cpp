/*
 * Finds where a match ends; a non-empty match ends at 1 or later, leaving 0 for failure.
 */
#include "core/headers/substring_search.h"

namespace postvane {

std::size_t findSubstringEnd(std::string_view text, std::string_view pattern) {
    if (pattern.empty()) return 0;
    const std::size_t start = text.find(pattern);
    return start == std::string_view::npos ? 0 : start + pattern.size();
}

}  // namespace postvane
