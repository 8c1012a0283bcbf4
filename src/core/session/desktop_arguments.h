#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace postvane {

// What the program's arguments ask for.
struct DesktopArguments {
    // --config-dir DIR (or --config-dir=DIR): where the settings files live.
    std::optional<std::string> configDirectory;
    // --help or -h: print the usage and stop.
    bool help = false;
    // Set when the arguments cannot be used; says why.
    std::optional<std::string> error;
    // Arguments that are not the program's own (the toolkit's options), in
    // order, the program name first.
    std::vector<std::string> passedOn;
};

// Reads the program's arguments (`arguments[0]` is the program name). Only
// options starting with "--" (and -h) are the program's: an unknown one, or
// --config-dir without a directory, sets `error`. Everything else is passed
// on to the toolkit.
DesktopArguments parseDesktopArguments(const std::vector<std::string>& arguments);

// True when a window can be shown: a Qt platform was chosen explicitly, or
// $DISPLAY or $WAYLAND_DISPLAY is set and not empty.
bool displayAvailable();

}  // namespace postvane
