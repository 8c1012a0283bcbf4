/*
 * Sorts the desktop program's arguments into its own options and those passed on, and tells from
 * the environment whether a display is set. Parsing stops at the first error, leaving in the
 * result what was read before it; of several --config-dir options the last one counts.
 */
#include "core/session/desktop_arguments.h"

#include <cstdlib>

namespace postvane {
namespace {

constexpr std::string_view kConfigDirOption = "--config-dir";

bool setInEnvironment(const char* name) {
    const char* value = std::getenv(name);
    // A variable set to an empty string counts as not set.
    return value != nullptr && *value != '\0';
}

}  // namespace

DesktopArguments parseDesktopArguments(const std::vector<std::string>& arguments) {
    DesktopArguments result;
    // The program's name is passed on unexamined.
    if (!arguments.empty()) result.passedOn.push_back(arguments.front());
    for (std::size_t at = 1; at < arguments.size(); ++at) {
        const std::string& argument = arguments[at];
        if (argument == "--help" || argument == "-h") {
            result.help = true;
        } else if (argument == kConfigDirOption) {
            if (at + 1 >= arguments.size() || arguments[at + 1].empty()) {
                result.error = "--config-dir needs a directory";
                return result;
            }
            // Steps over the directory so that the loop does not read it as an argument;
            // "--config-dir --help" therefore takes "--help" as the directory.
            result.configDirectory = arguments[++at];
        } else if (argument.starts_with(std::string(kConfigDirOption) + "=")) {
            std::string directory = argument.substr(kConfigDirOption.size() + 1);
            if (directory.empty()) {
                result.error = "--config-dir needs a directory";
                return result;
            }
            result.configDirectory = std::move(directory);
        } else if (argument.starts_with("--")) {
            result.error = "unknown option " + argument;
            return result;
        } else {
            // Single-dash arguments other than -h also end up here.
            result.passedOn.push_back(argument);
        }
    }
    return result;
}

bool displayAvailable() {
    return setInEnvironment("QT_QPA_PLATFORM") || setInEnvironment("DISPLAY") ||
           setInEnvironment("WAYLAND_DISPLAY");
}

}  // namespace postvane
