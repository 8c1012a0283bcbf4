#pragma once

#include <cstddef>
#include <string_view>

namespace postvane {

// Returns the index just past the first occurrence of `pattern` in `text`, or
// 0 when it does not occur or `pattern` is empty. Bytes are compared exactly
// (letter case matters); NUL bytes are ordinary bytes, and nothing beyond
// text.size() is read.
std::size_t findSubstringEnd(std::string_view text, std::string_view pattern);

}  // namespace postvane
