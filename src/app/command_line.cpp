/*
 * Sorts the program's arguments into a help request, a settings directory, an error and the
 * arguments to pass on, and tells from the environment whether a display can be expected. Parsing
 * stops at the first error, so the result then holds only what came before it. The caller has to
 * look at the error itself, as nothing is printed here.
 */
#include "app/command_line.h"

#include <cstdlib>

namespace postvane {
namespace {

constexpr std::string_view kConfigDirOption = "--config-dir";

// A variable that is set but empty counts as not set.
bool setInEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

}  // namespace

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine result;
    // The program's name stays first in passedOn and is not read as an option.
    if (!arguments.empty()) result.passedOn.push_back(arguments.front());
    for (std::size_t at = 1; at < arguments.size(); ++at) {
        const std::string& argument = arguments[at];
        if (argument == "--help" || argument == "-h") {
            result.help = true;
        } else if (argument == kConfigDirOption) {
            // The next argument is taken as the directory whatever it looks like: "--config-dir
            // --help" names a directory "--help".
            if (at + 1 >= arguments.size() || arguments[at + 1].empty()) {
                result.error = "--config-dir needs a directory";
                return result;
            }
            // Stepping `at` forward keeps the directory from being read again as an argument. When
            // the option is repeated, the last one counts.
            result.configDirectory = arguments[++at];
        } else if (argument.starts_with(std::string(kConfigDirOption) + "=")) {
            // The extra 1 skips the equals sign: "--config-dir=/tmp/x" gives "/tmp/x".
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
            // Arguments with a single dash, such as -platform, also land here, in their given
            // order.
            result.passedOn.push_back(argument);
        }
    }
    return result;
}

std::string usageText(std::string_view programName) {
    std::string text = "Usage: ";
    text += programName;
    text +=
        " [--config-dir DIR]\n"
        "Postvane shows the mail waiting on a POP3 server and deletes the unwanted\n"
        "messages before they are downloaded.\n"
        "\n"
        "  --config-dir DIR  keep the accounts and filters files in DIR (made when\n"
        "                    missing) instead of beside the program or in\n"
        "                    ~/.config/postvane\n"
        "  -h, --help        show this text and exit\n";
    return text;
}

// Only looks at the variables and tries no connection. QT_QPA_PLATFORM counts because it can name
// a platform that needs no display server.
bool displayAvailable() {
    return setInEnvironment("QT_QPA_PLATFORM") || setInEnvironment("DISPLAY") ||
           setInEnvironment("WAYLAND_DISPLAY");
}

}  // namespace postvane
