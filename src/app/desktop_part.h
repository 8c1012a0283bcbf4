#pragma once

namespace postvane {

// The file of the desktop part: the window and everything Qt, loaded only
// when a window is to be shown, so that a command-line run never pays for
// loading Qt.
inline constexpr const char* kDesktopPartFile = "postvane-desktop.so";
// The function the desktop part runs the program by: it takes the program's
// own arguments and returns its exit status.
inline constexpr const char* kDesktopEntryName = "postvane_run_desktop";
using DesktopEntry = int (*)(int argc, char** argv);

// Loads the desktop part (beside the program, else in lib/postvane/parts/ of its
// prefix) and hands the run to it with the program's arguments; returns the
// exit status it gives. When the part cannot be found or loaded, says so on
// standard error and returns kExitNoDesktopPart.
inline constexpr int kExitNoDesktopPart = 1;
int runDesktopPart(int argc, char** argv);

}  // namespace postvane
