#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "headers/message_date.h"

namespace postvane {

// Longest token nextDateToken hands back; longer runs are cut to this.
inline constexpr std::size_t kMaxDateTokenLength = 19;

// Skips separators from `position` and reads the run of token characters
// (ASCII letters, digits, '-' and '+') that follows: `token` gets its first
// kMaxDateTokenLength characters and `position` moves past the whole run.
// Returns false, with `token` empty, when the text ends before a token.
bool nextDateToken(std::string_view text, std::size_t& position, std::string& token);

// Reads the value of a "Date" field in one of four written forms, tried in
// turn (day name, day, month, year, time; the same with seconds and a
// four-digit year required; the asctime layout; any word, then a two-digit
// year). Returns true when one accepted the text; every field of `date` is
// then set. On false `date` holds the remains of the last attempt.
bool parseMessageDate(std::string_view text, MessageDate& date);

}  // namespace postvane
