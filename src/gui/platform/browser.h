#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace postvane {

// Starts a program with its arguments, detached and without a shell; returns
// whether it started. The first argument is the program.
using ProgramStarter = std::function<bool(const std::vector<std::string>& arguments)>;

// Installs `starter` in place of starting real programs (tests; an empty one
// restores QProcess) and returns the one it replaces.
ProgramStarter setProgramStarter(ProgramStarter starter);

// Opens `address` in the user's browser: the command template from $BROWSER
// (else "xdg-open %1"), built with BuildBrowserCommand's rules and started
// without a shell. Returns whether the browser process started; whether the
// browser then takes the address is not known here.
bool OpenWebPage(std::string_view address);

// Opens the local file at `path` with the desktop's opener (xdg-open),
// started without a shell through the same starter. Returns whether the
// opener started.
bool OpenLocalFile(std::string_view path);

}  // namespace postvane
