#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace postvane {

// True when `bytes` is well-formed UTF-8: no stray continuation bytes, no
// overlong forms, no surrogates, nothing above U+10FFFF. The empty text is
// valid.
bool isValidUtf8(std::string_view bytes);

// The length of the longest prefix of `bytes` that holds at most `limit`
// bytes and does not end inside a UTF-8 sequence. Bytes that do not belong to
// a well-formed sequence count as single characters, so a text that is not
// UTF-8 is cut at exactly `limit`.
std::size_t utf8CutLength(std::string_view bytes, std::size_t limit);

// `bytes` with every byte that does not belong to a well-formed sequence
// replaced by `replacement`, so the result is always valid UTF-8 (when
// `replacement` is ASCII) and as long as `bytes`.
std::string withInvalidUtf8Replaced(std::string_view bytes, char replacement);

}  // namespace postvane
