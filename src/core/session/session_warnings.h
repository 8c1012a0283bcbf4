#pragma once

#include <string>
#include <string_view>

namespace postvane {

// What the window and the command line say when a session ends or lists
// less than the user may assume.

// A QUIT the server refused or never answered: it carries out deletions
// only on a successful QUIT.
inline constexpr std::string_view kDeletionsNotMadeText =
    "The server did not confirm the end of the session (QUIT), so the deletions may not have "
    "been made.";

// The note for a listing the message list's limit cut short: "listed 16380 of
// 20000 messages (the list holds at most 16380)". `listed` is the limit,
// `wanted` how many the listing would have held without it.
std::string listLimitNote(long listed, long wanted);

}  // namespace postvane
