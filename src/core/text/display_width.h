#pragma once

#include <cstddef>
#include <string_view>

namespace postvane {

// The columns a terminal gives `text` (UTF-8): two for each East Asian wide
// or full-width character (CJK, kana, Hangul syllables, most emoji), none for
// a combining mark, a format character (zero-width joiner, soft hyphen
// excepted) or a Hangul vowel or final that joins its syllable, one for
// every other character and for each byte that is not part of a UTF-8
// sequence. The tables follow Unicode 14; they do not depend on the locale.
std::size_t displayColumns(std::string_view text);

}  // namespace postvane
