/*
 * Turns the program's arguments into either a filled set of options or one error message, and
 * tells whether they ask for the command-line mode at all. Both entry points look arguments up in
 * the same option table, so they agree on which names exist and which take a value. Parsing makes
 * one pass that stops at the first error, and rules that involve several options are checked after
 * it, when their order no longer matters. Nothing here prints or exits, as errors travel back in
 * the result.
 */
#include "cli/command_line_options.h"

#include <array>
#include <charconv>
#include <cstdint>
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
    Tsv,
    Timeout,
    Verbose,
    Help,
    Version,
};

// One row of the option table; takesValue decides whether the parser requires a value or refuses
// one.
struct KnownOption {
    std::string_view name;
    OptionId id;
    bool takesValue;
};

// Parsing tracks repeats by an option's position in this table, and that array takes its size from
// here. A new row also makes its name switch isCommandLineInvocation to the command-line mode,
// unless it is exempted there as ConfigDir is.
constexpr std::array<KnownOption, 11> kOptions = {{
    {"--config-dir", OptionId::ConfigDir, true},
    {"--account", OptionId::Account, true},
    {"--list", OptionId::List, false},
    {"--headers", OptionId::Headers, true},
    {"--preview", OptionId::Preview, true},
    {"--delete-marked", OptionId::DeleteMarked, false},
    {"--tsv", OptionId::Tsv, false},
    {"--timeout", OptionId::Timeout, true},
    {"--verbose", OptionId::Verbose, false},
    {"--help", OptionId::Help, false},
    {"--version", OptionId::Version, false},
}};

// The option an argument names ("--name" or "--name=value"), or null.
const KnownOption* findOption(std::string_view argument) {
    // Without '=' find returns npos, and substr then keeps the whole argument. The comparison is
    // exact, so "--head" does not match "--headers".
    std::string_view name = argument.substr(0, argument.find('='));
    for (const KnownOption& known : kOptions) {
        if (known.name == name) return &known;
    }
    return nullptr;
}

// A decimal number of digits only within [low, high], or none.
std::optional<long> decimalIn(std::string_view text, long low, long high) {
    long value = 0;
    // from_chars would accept a leading minus for a signed type, so the first character must be a
    // digit; "-5" stops here.
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Both tests are needed: a number too large for long sets the error, while "12x" parses as 12
    // but leaves end before the 'x'. Leading zeros pass, so "007" gives 7.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (value < low || value > high) return std::nullopt;
    return value;
}

// Separates actions from modifiers: an option that gives no action here is treated by the parser
// as a modifier. A new action needs its own case, or the command line would be refused for naming
// no action.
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
        case OptionId::Help:
            return CommandAction::Help;
        case OptionId::Version:
            return CommandAction::Version;
        default:
            return std::nullopt;
    }
}

// A result with no options marks the failure, so callers can tell it from success without looking
// at the text.
ParsedCommandLine failure(std::string error) {
    return ParsedCommandLine{std::nullopt, std::move(error)};
}

}  // namespace

ParsedCommandLine parseCommandLine(std::span<const std::string_view> arguments) {
    CommandLineOptions options;
    // Kept apart from options.action, whose default is Help, so that naming no action can be told
    // from asking for help.
    std::optional<CommandAction> action;
    std::array<bool, kOptions.size()> seen{};
    // Turns false at the first modifier other than --config-dir. It is judged only after the loop,
    // because "--verbose --help" must fail just as "--help --verbose" does.
    bool onlyConfigDirBesideAction = true;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        const KnownOption* known = argument.starts_with("--") ? findOption(argument) : nullptr;
        if (known == nullptr) return failure("unknown argument '" + std::string(argument) + "'");
        // The pointer points into kOptions, so its distance from the start is the row number.
        auto index = static_cast<std::size_t>(known - kOptions.data());
        // Tested before the check for a second action, so "--list --list" is reported as given
        // twice and not as two actions.
        if (seen[index]) return failure(std::string(known->name) + " is given twice");
        seen[index] = true;

        std::string_view value;
        std::size_t equals = argument.find('=');
        if (!known->takesValue) {
            // Even an empty value counts: "--list=" is refused.
            if (equals != std::string_view::npos) {
                return failure(std::string(known->name) + " takes no value");
            }
        } else if (equals != std::string_view::npos) {
            // Only the first '=' divides, so "--account=a=b" gives "a=b". "--account=" gives an
            // empty value, which the option's own case below rejects.
            value = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            // The next argument is consumed whatever it looks like, and advancing i keeps it from
            // being read as an option. In "--account --list" the text "--list" is the account and
            // no action is named.
            value = arguments[++i];
        } else {
            return failure(std::string(known->name) + " needs a value");
        }

        // Runs before the value is examined, so "--list --headers x" complains about two actions
        // and not about the number.
        if (std::optional<CommandAction> named = actionOf(known->id)) {
            if (action)
                return failure(
                    "only one of --list, --headers, --preview, "
                    "--delete-marked, --help and --version may be given");
            action = named;
        } else if (known->id != OptionId::ConfigDir) {
            onlyConfigDirBesideAction = false;
        }

        switch (known->id) {
            case OptionId::ConfigDir:
                if (value.empty()) return failure("--config-dir needs a directory");
                options.configDirectory = std::string(value);
                break;
            case OptionId::Account:
                if (value.empty()) return failure("--account needs an index or a description");
                options.account = std::string(value);
                break;
            case OptionId::Headers:
            case OptionId::Preview: {
                // The upper bound is 2147483647, so the number also fits a 32-bit signed integer
                // although the field is a long.
                auto number = decimalIn(value, 1, std::numeric_limits<std::int32_t>::max());
                if (!number) {
                    return failure(std::string(known->name) +
                                   " needs a message number from 1, not '" + std::string(value) +
                                   "'");
                }
                options.messageNumber = *number;
                break;
            }
            case OptionId::Timeout: {
                auto seconds = decimalIn(value, 0, kMaxTimeoutSeconds);
                if (!seconds) {
                    return failure("--timeout needs a number of seconds from 0 to " +
                                   std::to_string(kMaxTimeoutSeconds) + ", not '" +
                                   std::string(value) + "'");
                }
                // The cast cannot lose anything, as decimalIn has already limited the value to
                // 86400.
                options.timeoutSeconds = static_cast<int>(*seconds);
                break;
            }
            case OptionId::Tsv:
                options.tsv = true;
                break;
            case OptionId::Verbose:
                options.verbose = true;
                break;
            // List, DeleteMarked, Help and Version carry no value; being recorded as the action is
            // all they need.
            default:
                break;
        }
    }
    if (!action) {
        return failure(
            "one of --list, --headers, --preview, --delete-marked, --help and "
            "--version is needed");
    }
    options.action = *action;
    bool standsAlone = *action == CommandAction::Help || *action == CommandAction::Version;
    if (standsAlone && !onlyConfigDirBesideAction) {
        return failure(*action == CommandAction::Help ? "--help stands alone"
                                                      : "--version stands alone");
    }
    // Waits until the action is known, so --tsv may come before or after --list.
    if (options.tsv && *action != CommandAction::List)
        return failure("--tsv goes only with --list");
    return ParsedCommandLine{options, {}};
}

// Looks only for a sign of the command-line mode and validates nothing. "--list=x" therefore
// returns true, and parseCommandLine is what then refuses it.
bool isCommandLineInvocation(std::span<const std::string_view> arguments) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const KnownOption* known =
            arguments[i].starts_with("--") ? findOption(arguments[i]) : nullptr;
        // An unknown argument does not decide the matter; a later known option can still choose
        // the command line.
        if (known == nullptr) continue;
        if (known->id != OptionId::ConfigDir) return true;
        // Skipping the separate value keeps a directory named like an option from counting:
        // "--config-dir --list" returns false, as parseCommandLine would also take "--list" for
        // the directory. If no value follows, i passes the end and the loop stops.
        if (arguments[i].find('=') == std::string_view::npos) ++i;  // its value
    }
    return false;
}

// The view refers to a string literal and stays valid for the whole run. The default of 60 is
// written out in the text, so a change to kDefaultTimeoutSeconds has to be made here too. Doubled
// backslashes print as single ones.
std::string_view usageText() {
    return "Usage:\n"
           "  postvane [--config-dir DIR]        open the desktop window\n"
           "  postvane [--config-dir DIR] --list [--account A] [--tsv] [--timeout S] [--verbose]\n"
           "  postvane [--config-dir DIR] --headers N [--account A] [--timeout S]\n"
           "  postvane [--config-dir DIR] --preview N [--account A] [--timeout S]\n"
           "  postvane [--config-dir DIR] --delete-marked [--account A] [--timeout S] "
           "[--verbose]\n"
           "  postvane --help | --version\n"
           "\n"
           "  --list           list the messages waiting on the server, judged by the filters\n"
           "  --tsv            with --list: tab-separated lines (number, marked, bytes, size,\n"
           "                   date, sender, subject; \\\\ \\t \\r \\n escaped, other control\n"
           "                   bytes and DEL as \\xHH (lower-case hex), \\N for absent)\n"
           "  --headers N      print the header block of message N\n"
           "  --preview N      print the first body lines of message N\n"
           "  --delete-marked  delete every message the filters mark, then QUIT\n"
           "  --account A      an account index (from 0) or description; default: current\n"
           "  --timeout S      fail a network wait that sees nothing for S seconds, and a\n"
           "                   reply not complete S x 4 seconds after its command was sent\n"
           "                   (default 60; 0: no limit)\n"
           "  --verbose        progress of the connection on standard error\n"
           "  --config-dir DIR read the settings files from DIR\n"
           "\n"
           "A listing holds at most 16380 messages; past that it stops and says so on\n"
           "standard error. Exit status: 0 done, 1 bad command line, 2 settings problem,\n"
           "3 server not reached, 4 login refused, 5 server failure after login (a\n"
           "refused QUIT and a failed write to standard output included), 130 interrupted.\n";
}

}  // namespace postvane
