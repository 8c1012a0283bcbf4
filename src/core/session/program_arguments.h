#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace postvane {

// The two ways the program runs: the desktop window, or one command-line
// action that writes to the terminal and needs no display.
enum class ProgramMode {
    Desktop,
    CommandLine,
};

// What one command-line run is asked to do.
enum class CommandAction {
    List,
    ListNew,  // --new: the listing's new messages alone
    Headers,
    Preview,
    DeleteMarked,
    ListAccounts,
    Help,
    Version,
    LearnJunk,  // --learn-junk PATH: teach an archive's messages as junk
    LearnGood,  // --learn-good PATH: as good
};

// How long a network wait may see nothing before it fails, unless --timeout
// says otherwise; and the largest value --timeout takes (0 means no limit).
inline constexpr int kDefaultTimeoutSeconds = 60;
inline constexpr int kMaxTimeoutSeconds = 86400;

// What the desktop is asked for.
struct DesktopOptions {
    std::optional<std::string> configDirectory;  // --config-dir
    bool help = false;                           // -h: print the usage and stop
    // Arguments that are not the program's own (the toolkit's options), in
    // order, the program name first.
    std::vector<std::string> passedOn;
};

// What a command-line run is asked for.
struct CommandLineOptions {
    CommandAction action = CommandAction::Help;
    std::optional<std::string> configDirectory;  // --config-dir
    std::optional<std::string> account;          // --account: an index or a description
    long messageNumber = 0;                      // N of --headers and --preview
    bool tsv = false;
    bool explain = false;  // --explain: each message's reason in a last column
    bool decode = false;   // --decode: decoded text for --tsv, the readable --preview
    bool verbose = false;
    bool dryRun = false;    // --dry-run: report what --delete-marked would delete
    bool score = false;     // --score: the learned score as the last --tsv field
    std::string learnPath;  // PATH of --learn-junk and --learn-good
    int timeoutSeconds = kDefaultTimeoutSeconds;
};

// The program's arguments, taken apart: the mode they choose and that mode's
// options, or a one-line reason why they cannot be used in it.
struct ProgramArguments {
    ProgramMode mode = ProgramMode::Desktop;
    std::optional<std::string> error;
    DesktopOptions desktop;          // when mode is Desktop and there is no error
    CommandLineOptions commandLine;  // when mode is CommandLine and there is no error
};

// The modes of the program that reads its arguments: the shipped program has
// both; the command-line program the tests run as a process has only one.
enum class ProgramModes {
    DesktopAndCommandLine,
    CommandLineOnly,
};

// Takes apart the program's arguments (`arguments[0]` is the program name).
//
// The command-line mode is chosen when an argument is an option only it knows
// (an action or one of its modifiers; --config-dir alone, and the value after
// it, leave the desktop chosen), or when it is the only mode.
//
// In the command-line mode options are written "--name value" or
// "--name=value". Exactly one of --list, --new, --headers N, --preview N,
// --delete-marked, --list-accounts, --learn-junk PATH, --learn-good PATH, --help and --version
// is required; --list-accounts, --learn-*, --help and --version stand alone (--config-dir aside).
// --score goes only with --tsv. --tsv and --explain go
// only with --list or --new, --decode only with those (where it counts with --tsv: the table
// is decoded anyway) and --preview, --dry-run only with --delete-marked. N is a decimal message
// number from 1, S a decimal number of seconds from 0 (no limit) to kMaxTimeoutSeconds. An option
// given twice, an unknown option, a missing or malformed value or any other argument is an error.
//
// On the desktop only --config-dir DIR (or --config-dir=DIR, the last one
// counts) and -h are the program's own; any other argument starting with "--"
// is an error, and everything else is passed on to the toolkit.
ProgramArguments readProgramArguments(std::span<const std::string_view> arguments,
                                      ProgramModes modes = ProgramModes::DesktopAndCommandLine);

// The usage text of both modes: what --help and -h print, and the desktop
// adds to a refusal.
std::string_view usageText();

// True when a window can be shown: a Qt platform was chosen explicitly, or
// $DISPLAY or $WAYLAND_DISPLAY is set and not empty.
bool displayAvailable();

}  // namespace postvane
