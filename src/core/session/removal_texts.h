#pragma once

#include <string>
#include <string_view>

namespace postvane {

// What the window and the command line say about taking back removals and
// about the deletion log.

// The Processing display's title while RSET is sent.
inline constexpr std::string_view kUndoTitle = "Undoing the removals";

// RSET refused or unanswered. The connection is then dropped without QUIT,
// which makes the server discard the removals all the same (RFC 1939).
inline constexpr std::string_view kUndoFailedText =
    "The server did not confirm the undo (RSET). The connection was closed without QUIT, so the "
    "server should keep the removed messages; open the connection again to check.";

// File > Deletion log before anything was ever deleted: "No message has been
// deleted yet, so there is no deletion log (<path>)."
std::string noDeletionLogText(std::string_view path);

// The log could not be opened by the desktop: "The deletion log <path> could
// not be opened. ..."
std::string deletionLogNotOpenedText(std::string_view path);

// Appending to the log failed with `error` (an errno value). That does not
// stop a deletion: "The deletion log <path> could not be written (<reason>),
// so the messages deleted now are not recorded there."
std::string deletionLogFailedText(std::string_view path, int error);

}  // namespace postvane
