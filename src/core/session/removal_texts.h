#pragma once

#include <string>
#include <string_view>

namespace postvane {

// What the window and the command line say about the deletion log, filled
// in from the own texts.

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
