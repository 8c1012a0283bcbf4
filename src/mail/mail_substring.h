#pragma once

#include <cstddef>

namespace postvane::mail_detail {

// The index just past the first occurrence of `pattern` (of `patternLength`
// bytes) in the first `length` bytes of `text`, or 0 when there is none or the
// pattern is empty. Byte-wise and case-sensitive; after a failed partial match
// the search restarts one byte after where that match began.
std::size_t findSubstringEnd(const char* text, std::size_t length, const char* pattern,
                             std::size_t patternLength);

}  // namespace postvane::mail_detail
