#include "core/session/program_arguments.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace postvane {
namespace {

enum class OptionId {
    ConfigDir,
    Account,
    List,
    Headers,
    Preview,
    DeleteMarked,
    ListAccounts,
    Tsv,
    Explain,
    Decode,
    Timeout,
    Verbose,
    DryRun,
    Help,
    Version,
};

struct KnownOption {
    std::string_view name;
    OptionId id;
    bool takesValue;
};

constexpr std::array<KnownOption, 15> kOptions = {{
    {"--config-dir", OptionId::ConfigDir, true},
    {"--account", OptionId::Account, true},
    {"--list", OptionId::List, false},
    {"--headers", OptionId::Headers, true},
    {"--preview", OptionId::Preview, true},
    {"--delete-marked", OptionId::DeleteMarked, false},
    {"--list-accounts", OptionId::ListAccounts, false},
    {"--tsv", OptionId::Tsv, false},
    {"--explain", OptionId::Explain, false},
    {"--decode", OptionId::Decode, false},
    {"--timeout", OptionId::Timeout, true},
    {"--verbose", OptionId::Verbose, false},
    {"--dry-run", OptionId::DryRun, false},
    {"--help", OptionId::Help, false},
    {"--version", OptionId::Version, false},
}};

constexpr std::string_view kNeedsDirectory = "--config-dir needs a directory";

// The option an argument names ("--name" or "--name=value"), or null.
const KnownOption* findOption(std::string_view argument) {
    if (!argument.starts_with("--")) return nullptr;
    std::string_view name = argument.substr(0, argument.find('='));
    for (const KnownOption& known : kOptions) {
        if (known.name == name) return &known;
    }
    return nullptr;
}

// The value of the option at `arguments[at]`: what follows its '=', else the
// next argument, whatever it looks like (`at` then moves onto it). None when
// there is no next argument.
std::optional<std::string_view> optionValue(std::span<const std::string_view> arguments,
                                            std::size_t& at) {
    std::string_view argument = arguments[at];
    std::size_t equals = argument.find('=');
    if (equals != std::string_view::npos) return argument.substr(equals + 1);
    if (at + 1 < arguments.size()) return arguments[++at];
    return std::nullopt;
}

// True when one of the arguments after the program name is an option only the
// command-line mode knows.
bool choosesCommandLine(std::span<const std::string_view> arguments) {
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const KnownOption* known = findOption(arguments[at]);
        if (known == nullptr) continue;
        if (known->id != OptionId::ConfigDir) return true;
        optionValue(arguments, at);
    }
    return false;
}

// A decimal number of digits only within [low, high], or none.
std::optional<long> decimalIn(std::string_view text, long low, long high) {
    long value = 0;
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (value < low || value > high) return std::nullopt;
    return value;
}

std::optional<CommandAction> actionOf(OptionId id) {
    switch (id) {
        case OptionId::List:
            return CommandAction::List;
        case OptionId::Headers:
            return CommandAction::Headers;
        case OptionId::Preview:
            return CommandAction::Preview;
        case OptionId::DeleteMarked:
            return CommandAction::DeleteMarked;
        case OptionId::ListAccounts:
            return CommandAction::ListAccounts;
        case OptionId::Help:
            return CommandAction::Help;
        case OptionId::Version:
            return CommandAction::Version;
        default:
            return std::nullopt;
    }
}

// Sets the value of a value-taking option other than an action on `options`;
// the reason on failure.
std::optional<std::string> takeValue(const KnownOption& known, std::string_view value,
                                     CommandLineOptions& options) {
    switch (known.id) {
        case OptionId::ConfigDir:
            if (value.empty()) return std::string(kNeedsDirectory);
            options.configDirectory = std::string(value);
            return std::nullopt;
        case OptionId::Account:
            if (value.empty()) return "--account needs an index or a description";
            options.account = std::string(value);
            return std::nullopt;
        case OptionId::Headers:
        case OptionId::Preview: {
            auto number = decimalIn(value, 1, std::numeric_limits<std::int32_t>::max());
            if (!number) {
                return std::string(known.name) + " needs a message number from 1, not '" +
                       std::string(value) + "'";
            }
            options.messageNumber = *number;
            return std::nullopt;
        }
        case OptionId::Timeout: {
            auto seconds = decimalIn(value, 0, kMaxTimeoutSeconds);
            if (!seconds) {
                return "--timeout needs a number of seconds from 0 to " +
                       std::to_string(kMaxTimeoutSeconds) + ", not '" + std::string(value) + "'";
            }
            options.timeoutSeconds = static_cast<int>(*seconds);
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

// The command-line options from the arguments after the program name, or the
// reason they are not ones this mode takes.
std::optional<std::string> readCommandLine(std::span<const std::string_view> arguments,
                                           CommandLineOptions& options) {
    std::optional<CommandAction> action;
    std::array<bool, kOptions.size()> seen{};
    bool onlyConfigDirBesideAction = true;
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        std::string_view argument = arguments[at];
        const KnownOption* known = findOption(argument);
        if (known == nullptr) return "unknown argument '" + std::string(argument) + "'";
        auto index = static_cast<std::size_t>(known - kOptions.data());
        if (seen[index]) return std::string(known->name) + " is given twice";
        seen[index] = true;

        std::string_view value;
        if (!known->takesValue) {
            if (argument.find('=') != std::string_view::npos) {
                return std::string(known->name) + " takes no value";
            }
        } else if (std::optional<std::string_view> given = optionValue(arguments, at)) {
            value = *given;
        } else {
            return std::string(known->name) + " needs a value";
        }

        if (std::optional<CommandAction> named = actionOf(known->id)) {
            if (action) {
                return "only one of --list, --headers, --preview, --delete-marked, "
                       "--list-accounts, --help and --version may be given";
            }
            action = named;
        } else if (known->id != OptionId::ConfigDir) {
            onlyConfigDirBesideAction = false;
        }

        if (std::optional<std::string> refused = takeValue(*known, value, options)) return refused;
        if (known->id == OptionId::Tsv) options.tsv = true;
        if (known->id == OptionId::Explain) options.explain = true;
        if (known->id == OptionId::Decode) options.decode = true;
        if (known->id == OptionId::Verbose) options.verbose = true;
        if (known->id == OptionId::DryRun) options.dryRun = true;
    }
    if (!action) {
        return "one of --list, --headers, --preview, --delete-marked, --list-accounts, "
               "--help and --version is needed";
    }
    options.action = *action;
    bool standsAlone = *action == CommandAction::Help || *action == CommandAction::Version ||
                       *action == CommandAction::ListAccounts;
    if (standsAlone && !onlyConfigDirBesideAction) {
        return *action == CommandAction::Help      ? "--help stands alone"
               : *action == CommandAction::Version ? "--version stands alone"
                                                   : "--list-accounts stands alone";
    }
    if (options.tsv && *action != CommandAction::List) return "--tsv goes only with --list";
    if (options.explain && *action != CommandAction::List) {
        return "--explain goes only with --list";
    }
    // The table of --list is decoded already, so --decode changes nothing
    // there; --headers stays the bytes the server sent.
    if (options.decode && *action != CommandAction::List && *action != CommandAction::Preview)
        return "--decode goes only with --list and --preview";
    if (options.dryRun && *action != CommandAction::DeleteMarked) {
        return "--dry-run goes only with --delete-marked";
    }
    return std::nullopt;
}

// The desktop's options from all the arguments, the program name first, or
// the reason they cannot be used.
std::optional<std::string> readDesktop(std::span<const std::string_view> arguments,
                                       DesktopOptions& desktop) {
    if (!arguments.empty()) desktop.passedOn.emplace_back(arguments.front());
    for (std::size_t at = 1; at < arguments.size(); ++at) {
        std::string_view argument = arguments[at];
        const KnownOption* known = findOption(argument);
        if (argument == "-h") {
            desktop.help = true;
        } else if (known != nullptr && known->id == OptionId::ConfigDir) {
            std::optional<std::string_view> value = optionValue(arguments, at);
            if (!value || value->empty()) return std::string(kNeedsDirectory);
            desktop.configDirectory = std::string(*value);
        } else if (argument.starts_with("--")) {
            return "unknown option " + std::string(argument);
        } else {
            desktop.passedOn.emplace_back(argument);
        }
    }
    return std::nullopt;
}

bool setInEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

}  // namespace

ProgramArguments readProgramArguments(std::span<const std::string_view> arguments,
                                      ProgramModes modes) {
    ProgramArguments result;
    std::span<const std::string_view> afterName =
        arguments.empty() ? arguments : arguments.subspan(1);
    if (modes == ProgramModes::CommandLineOnly || choosesCommandLine(afterName)) {
        result.mode = ProgramMode::CommandLine;
        result.error = readCommandLine(afterName, result.commandLine);
    } else {
        result.mode = ProgramMode::Desktop;
        result.error = readDesktop(arguments, result.desktop);
    }
    return result;
}

std::string_view usageText() {
    return "Usage:\n"
           "  postvane [--config-dir DIR]        open the desktop window\n"
           "  postvane [--config-dir DIR] --list [--account A] [--tsv [--decode]] [--explain]\n"
           "                              [--timeout S] [--verbose]\n"
           "  postvane [--config-dir DIR] --headers N [--account A] [--timeout S]\n"
           "  postvane [--config-dir DIR] --preview N [--decode] [--account A] [--timeout S]\n"
           "  postvane [--config-dir DIR] --delete-marked [--dry-run] [--account A] [--timeout S]\n"
           "           [--verbose]\n"
           "  postvane [--config-dir DIR] --list-accounts\n"
           "  postvane --help | --version\n"
           "\n"
           "  --list           list the messages waiting on the server, judged by the filters\n"
           "  --tsv            with --list: tab-separated lines (number, marked, bytes, size,\n"
           "                   date, sender, subject; \\\\ \\t \\r \\n escaped, other control\n"
           "                   bytes and DEL as \\xHH (lower-case hex), \\N for absent)\n"
           "  --explain        with --list: why each message is marked or kept, in a last\n"
           "                   column (with --tsv, an eighth field)\n"
           "  --decode         with --tsv: the sender and subject decoded as UTF-8; with\n"
           "                   --preview: the readable text of the lines\n"
           "  --headers N      print the header block of message N\n"
           "  --preview N      print the first body lines of message N, as sent\n"
           "  --delete-marked  delete every message the filters mark, then QUIT; each one\n"
           "                   is also added to deletions.log in the settings directory\n"
           "  --dry-run        with --delete-marked: print what would be deleted, send no\n"
           "                   DELE\n"
           "  --list-accounts  print each account's index and description, tab-separated\n"
           "  --account A      an account index (from 0) or description; default: current\n"
           "  --timeout S      fail a network wait that sees nothing for S seconds, and a\n"
           "                   reply not complete S x 4 seconds after its command was sent\n"
           "                   (default 60; 0: no limit)\n"
           "  --verbose        progress of the connection on standard error\n"
           "  --config-dir DIR read the settings files from DIR\n"
           "  --version        the version, and where the help file was found\n"
           "\n"
           "A listing holds at most 16380 messages; past that it stops and says so on\n"
           "standard error. Exit status: 0 done, 1 bad command line, 2 settings problem,\n"
           "3 server not reached, 4 login refused, 5 server failure (after login, or a\n"
           "broken greeting or CAPA; a refused QUIT and a failed write to standard output\n"
           "included), 6 no password\n"
           "to send (none obtained, or one with a line break; nothing sent), 130\n"
           "interrupted.\n";
}

bool displayAvailable() {
    return setInEnvironment("QT_QPA_PLATFORM") || setInEnvironment("DISPLAY") ||
           setInEnvironment("WAYLAND_DISPLAY");
}

}  // namespace postvane
