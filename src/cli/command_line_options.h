#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace postvane {

// What one command-line run is asked to do.
enum class CommandAction {
    List,
    Headers,
    Preview,
    DeleteMarked,
    ListAccounts,
    Help,
    Version,
};

// How long a network wait may see nothing before it fails, unless --timeout
// says otherwise; and the largest value --timeout takes (0 means no limit).
inline constexpr int kDefaultTimeoutSeconds = 60;
inline constexpr int kMaxTimeoutSeconds = 86400;

// The command line, taken apart.
struct CommandLineOptions {
    CommandAction action = CommandAction::Help;
    std::optional<std::string> configDirectory;  // --config-dir
    std::optional<std::string> account;          // --account: an index or a description
    long messageNumber = 0;                      // N of --headers and --preview
    bool tsv = false;
    bool verbose = false;
    int timeoutSeconds = kDefaultTimeoutSeconds;
};

// The result of parseCommandLine: the options, or a one-line reason why the
// command line is not one this mode takes.
struct ParsedCommandLine {
    std::optional<CommandLineOptions> options;
    std::string error;
};

// Takes apart the arguments after the program name. Options are written
// "--name value" or "--name=value". Exactly one of --list, --headers N,
// --preview N, --delete-marked, --list-accounts, --help and --version is
// required; --list-accounts, --help and --version stand alone (--config-dir
// aside). --tsv goes only with --list.
// N is a decimal message number from 1, S a decimal number of seconds from 0
// (no limit) to kMaxTimeoutSeconds. An option given twice, an unknown option,
// a missing or malformed value or any other argument is an error.
ParsedCommandLine parseCommandLine(std::span<const std::string_view> arguments);

// True when the arguments after the program name ask for the command-line
// mode: one of them is an option only this mode knows (an action or one of
// its modifiers). --config-dir alone, and the value following it, leave the
// choice to the desktop.
bool isCommandLineInvocation(std::span<const std::string_view> arguments);

// The text --help prints.
std::string_view usageText();

}  // namespace postvane
