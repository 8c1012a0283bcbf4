#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace postvane {

// U+FFFD, what a text shows where its bytes could not be read.
inline constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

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

// `bytes` read as UTF-8 the way browsers read it: each maximal run of bytes
// that begins a sequence but does not finish it, and each byte that begins
// none, becomes one U+FFFD. When `dropCutEnd`, a sequence that is cut off by
// the end of `bytes` (only its start is there) is dropped instead, for text
// that stopped mid-character. The result is always valid UTF-8.
std::string utf8WithReplacement(std::string_view bytes, bool dropCutEnd = false);

// Whether `bytes` is valid UTF-8 but for a sequence cut off by its end.
bool isValidUtf8UpToItsEnd(std::string_view bytes);

// Appends `codePoint` (at most U+10FFFF, no surrogate) in UTF-8.
void appendUtf8(std::string& text, char32_t codePoint);

}  // namespace postvane
