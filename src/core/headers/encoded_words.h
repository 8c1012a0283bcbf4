#pragma once

#include <string>
#include <string_view>

namespace postvane {

// RFC 2047 encoded words (=?charset?B|Q?text?=, the charset with an optional
// RFC 2231 "*language") in `raw` decoded into UTF-8, wherever they stand,
// even against other text. Never fails; runs in time linear in raw.size().
//
// Words separated only by blanks (or by nothing) are adjacent: the blanks
// between them are dropped, and the decoded bytes of adjacent words in the
// same charset are joined before they are converted, so a character split
// across two words, Base64 or Q alike, comes out whole. Blanks between a
// word and other text are kept.
//
// A word's text may hold blanks (as some scripts write it; Base64 ignores
// them), never the "=?" of another word, and its Base64 may lack its padding.
// A word whose charset is unknown or whose Base64 text is damaged is no word
// at all: it is text, shown as written. Text is read by eightBitToUtf8.
// Bytes a word's charset has no character for become U+FFFD, as
// charsetToUtf8 says.
//
// The result is valid UTF-8, but control characters, decoded or raw, are
// still in it.
std::string decodeEncodedWords(std::string_view raw);

}  // namespace postvane
