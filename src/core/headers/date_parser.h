#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/headers/message_date.h"

namespace postvane {

// Longest token nextDateToken hands back; longer runs are cut to this.
inline constexpr std::size_t kMaxDateTokenLength = 19;

// Skips separators from `position` and reads the run of token characters
// (ASCII letters, digits, '-' and '+') that follows: `token` gets its first
// kMaxDateTokenLength characters and `position` moves past the whole run.
// Returns false, with `token` empty, when the text ends before a token.
bool nextDateToken(std::string_view text, std::size_t& position, std::string& token);

// The four written forms of a "Date" value. Each reads its tokens from the
// start of `text`, fills `date` as it goes and returns true when it accepts
// the text; tokens after those it reads are ignored. Times are taken as
// written: no time zone is applied.
//
// Form A: optional day name, day 1..31, month name, year (0..69 and 70..99
// expanded to 2000..2069 and 1970..1999, other values kept), then either HHMM
// (no range check, no weekday check) or hour 0..23, minute 0..59 and a second
// (0 when absent or a zone; not range checked). A day name must match the date.
bool parseDateFormA(std::string_view text, MessageDate& date);
// Form B: day name, day 1..31, month name, year 1970..2099, hour 0..23,
// minute 0..59, second 0..59; the day name must match the date.
bool parseDateFormB(std::string_view text, MessageDate& date);
// Form C, as in "Tue Nov 15 08:12:31 1994": day name, month name, day 1..31,
// hour, minute, second as in form B, year 1970..2099; the day name must match.
bool parseDateFormC(std::string_view text, MessageDate& date);
// Form D: any first word, day 1..31, month name, year 0..99 expanded as in
// form A, hour, minute, second as in form B; no weekday check.
bool parseDateFormD(std::string_view text, MessageDate& date);

// Reads the value of a "Date" field in one of four written forms, tried in
// turn (day name, day, month, year, time; the same with seconds and a
// four-digit year required; the asctime layout; any word, then a two-digit
// year). Returns true when one accepted the text; every field of `date` is
// then set. On false `date` holds the remains of the last attempt.
bool parseMessageDate(std::string_view text, MessageDate& date);

}  // namespace postvane
