/*
 * Turns the program's argument list into either command-line options or desktop options, with an
 * error text when the arguments cannot be used. A first scan decides the mode, then one of two
 * readers walks the arguments again and fills the matching half of the result. Scan and readers
 * share one option table and one rule for finding a value, so they agree on which arguments are
 * values and which are options. In the readers and their helpers an empty optional means success
 * and a text means refusal; options read before a refusal stay set in the result.
 */
#include "core/session/program_arguments.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <limits>

#include "core/text/own_texts.h"

namespace postvane {
namespace {

// The order here is free: the check for repeated options counts by position in kOptions, not by
// these values.
enum class OptionId {
    ConfigDir,
    Account,
    List,
    ListNew,
    Headers,
    Preview,
    DeleteMarked,
    ListAccounts,
    Authorize,
    Tsv,
    Explain,
    Decode,
    Timeout,
    Verbose,
    DryRun,
    Help,
    Version,
    Watch,
    AllAccounts,
    LearnJunk,
    LearnGood,
    Score,
};

// `name` holds the leading dashes and is compared whole, so abbreviations such as "--verb" are not
// recognised.
struct KnownOption {
    std::string_view name;
    OptionId id;
    bool takesValue;
};

// A new row needs the count raised, and its id handled further down: in actionOf for an action, in
// takeValue for a value, or in the flag lines of readCommandLine.
constexpr std::array<KnownOption, 22> kOptions = {{
    {"--config-dir", OptionId::ConfigDir, true},
    {"--account", OptionId::Account, true},
    {"--list", OptionId::List, false},
    {"--new", OptionId::ListNew, false},
    {"--headers", OptionId::Headers, true},
    {"--preview", OptionId::Preview, true},
    {"--delete-marked", OptionId::DeleteMarked, false},
    {"--list-accounts", OptionId::ListAccounts, false},
    {"--authorize", OptionId::Authorize, false},
    {"--tsv", OptionId::Tsv, false},
    {"--explain", OptionId::Explain, false},
    {"--decode", OptionId::Decode, false},
    {"--timeout", OptionId::Timeout, true},
    {"--verbose", OptionId::Verbose, false},
    {"--dry-run", OptionId::DryRun, false},
    {"--help", OptionId::Help, false},
    {"--version", OptionId::Version, false},
    {"--watch", OptionId::Watch, true},
    {"--all-accounts", OptionId::AllAccounts, false},
    {"--learn-junk", OptionId::LearnJunk, true},
    {"--learn-good", OptionId::LearnGood, true},
    {"--score", OptionId::Score, false},
}};

// The option an argument names ("--name" or "--name=value"), or null.
const KnownOption* findOption(std::string_view argument) {
    // Single-dash arguments are never found, so the command line refuses "-h" as unknown while the
    // desktop reader tests for it itself.
    if (!argument.starts_with("--")) return nullptr;
    // Without an '=' the search gives npos and the whole argument is the name; "--timeout=30" and
    // "--timeout=" both give "--timeout".
    std::string_view name = argument.substr(0, argument.find('='));
    for (const KnownOption& known : kOptions) {
        // Points into the constant table, so it stays valid, and readCommandLine can subtract the
        // table's start to get the row.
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
    // Splits at the first '=' only: "--config-dir=a=b" gives "a=b". "--config-dir=" gives an empty
    // value, not none, so callers have to test for empty themselves.
    if (equals != std::string_view::npos) return argument.substr(equals + 1);
    // Moving the caller's index keeps its loop from reading the value as an option: in "--account
    // --list" the account is "--list" and no listing is asked for.
    if (at + 1 < arguments.size()) return arguments[++at];
    return std::nullopt;
}

// True when one of the arguments after the program name is an option only the
// command-line mode knows.
bool choosesCommandLine(std::span<const std::string_view> arguments) {
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const KnownOption* known = findOption(arguments[at]);
        // Arguments outside the table do not settle the mode; a known option after them still can.
        if (known == nullptr) continue;
        if (known->id != OptionId::ConfigDir) return true;
        // Only the step over the value matters here: "--config-dir --list" stays in desktop mode
        // with "--list" as the directory. A missing value is reported later by readDesktop.
        optionValue(arguments, at);
    }
    return false;
}

// A decimal number of digits only within [low, high], or none.
std::optional<long> decimalIn(std::string_view text, long low, long high) {
    long value = 0;
    // from_chars would accept a leading minus sign, so the first character must be a digit.
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Parsing stops at the first non-digit, so "12x" is caught by `end`; a number too large for
    // long is caught by `error`.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (value < low || value > high) return std::nullopt;
    return value;
}

// None marks an option that only modifies an action. readCommandLine relies on this both to allow
// a single action and to notice options beside one that stands alone.
std::optional<CommandAction> actionOf(OptionId id) {
    switch (id) {
        case OptionId::List:
            return CommandAction::List;
        case OptionId::ListNew:
            return CommandAction::ListNew;
        case OptionId::Headers:
            return CommandAction::Headers;
        case OptionId::Preview:
            return CommandAction::Preview;
        case OptionId::DeleteMarked:
            return CommandAction::DeleteMarked;
        case OptionId::ListAccounts:
            return CommandAction::ListAccounts;
        case OptionId::Authorize:
            return CommandAction::Authorize;
        case OptionId::Help:
            return CommandAction::Help;
        case OptionId::Version:
            return CommandAction::Version;
        case OptionId::Watch:
            return CommandAction::Watch;
        case OptionId::LearnJunk:
            return CommandAction::LearnJunk;
        case OptionId::LearnGood:
            return CommandAction::LearnGood;
        default:
            return std::nullopt;
    }
}

// Sets the value of a value-taking option other than an action on `options`;
// the reason on failure.
std::optional<std::string> takeValue(const KnownOption& known, std::string_view value,
                                     CommandLineOptions& options) {
    // Called for every option. Actions that carry a value, such as --headers, store it here too;
    // flags arrive with an empty value and fall through to the default.
    switch (known.id) {
        case OptionId::ConfigDir:
            if (value.empty()) return std::string(ownText(OwnText::ArgNeedsDirectory));
            options.configDirectory = std::string(value);
            return std::nullopt;
        case OptionId::Account:
            if (value.empty()) return std::string(ownText(OwnText::ArgNeedsAccount));
            options.account = std::string(value);
            return std::nullopt;
        case OptionId::Headers:
        case OptionId::Preview: {
            // "0" is refused and 2147483647 is the highest number taken. --headers and --preview
            // can share messageNumber because only one action is allowed per run.
            auto number = decimalIn(value, 1, std::numeric_limits<std::int32_t>::max());
            if (!number) {
                return ownText(OwnText::ArgNeedsMessageNumber, {known.name, value});
            }
            options.messageNumber = *number;
            return std::nullopt;
        }
        case OptionId::Timeout: {
            auto seconds = decimalIn(value, 0, kMaxTimeoutSeconds);
            if (!seconds) {
                return ownText(OwnText::ArgNeedsTimeout,
                               {std::to_string(kMaxTimeoutSeconds), value});
            }
            options.timeoutSeconds = static_cast<int>(*seconds);
            return std::nullopt;
        }
        case OptionId::Watch: {
            auto minutes = decimalIn(value, kMinWatchMinutes, kMaxWatchMinutes);
            if (!minutes) {
                return ownText(OwnText::ArgNeedsMinutes, {std::to_string(kMaxWatchMinutes), value});
            }
            options.watchMinutes = static_cast<int>(*minutes);
            return std::nullopt;
        }
        case OptionId::LearnJunk:
        case OptionId::LearnGood:
            if (value.empty()) return ownText(OwnText::ArgNeedsValue, {known.name});
            // One field serves both learning options; the action tells which of them was given.
            options.learnPath = std::string(value);
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

// Why the options read do not go together with `action`, or nothing when
// they do; `onlyConfigDir` says no option but --config-dir came beside it.
std::optional<std::string> refusedCombination(CommandAction action, bool onlyConfigDir,
                                              const CommandLineOptions& options) {
    const bool learning = action == CommandAction::LearnJunk || action == CommandAction::LearnGood;
    bool standsAlone = action == CommandAction::Help || action == CommandAction::Version ||
                       action == CommandAction::ListAccounts || learning;
    // Tested first, so "--list-accounts --tsv" is told that the action stands alone, not that
    // --tsv belongs to a listing.
    if (standsAlone && !onlyConfigDir) {
        return ownText(OwnText::ArgStandsAlone,
                       {action == CommandAction::Help        ? "--help"
                        : action == CommandAction::Version   ? "--version"
                        : action == CommandAction::LearnJunk ? "--learn-junk"
                        : action == CommandAction::LearnGood ? "--learn-good"
                                                             : "--list-accounts"});
    }
    // With the --tsv test below, this confines --score to listings as well: "--preview 3 --score
    // --tsv" passes here and is refused there.
    if (options.score && !options.tsv) return ownText(OwnText::ArgOnlyWith, {"--score", "--tsv"});
    // --watch prints the lines of --list as messages come.
    const bool listing = action == CommandAction::List || action == CommandAction::ListNew ||
                         action == CommandAction::Watch;
    if (options.tsv && !listing) {
        return ownText(OwnText::ArgOnlyWith, {"--tsv", "--list, --new or --watch"});
    }
    if (options.explain && !listing) {
        return ownText(OwnText::ArgOnlyWith, {"--explain", "--list, --new or --watch"});
    }
    if (options.allAccounts && action != CommandAction::Watch) {
        return ownText(OwnText::ArgOnlyWith, {"--all-accounts", "--watch"});
    }
    // Reached with --all-accounts only when the action is --watch, since the test above has
    // refused the rest.
    if (options.allAccounts && options.account) {
        return ownText(OwnText::ArgNotWith, {"--all-accounts", "--account"});
    }
    // The table of --list is decoded already, so --decode changes nothing
    // there; --headers stays the bytes the server sent.
    if (options.decode && !listing && action != CommandAction::Preview)
        return std::string(ownText(OwnText::ArgDecodeOnlyWith));
    if (options.dryRun && action != CommandAction::DeleteMarked) {
        return ownText(OwnText::ArgOnlyWith, {"--dry-run", "--delete-marked"});
    }
    // --account, --timeout and --verbose have no test of their own against the action, so they
    // pass with any action that does not stand alone.
    return std::nullopt;
}

// The command-line options from the arguments after the program name, or the
// reason they are not ones this mode takes.
std::optional<std::string> readCommandLine(std::span<const std::string_view> arguments,
                                           CommandLineOptions& options) {
    std::optional<CommandAction> action;
    // One entry per table row, so "--timeout 5 --timeout=6" counts as a repeat although the
    // spellings differ.
    std::array<bool, kOptions.size()> seen{};
    bool onlyConfigDirBesideAction = true;
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        std::string_view argument = arguments[at];
        const KnownOption* known = findOption(argument);
        if (known == nullptr) return ownText(OwnText::ArgUnknown, {argument});
        auto index = static_cast<std::size_t>(known - kOptions.data());
        // Comes before the test for a second action, so "--list --list" is reported as a repeat
        // and "--list --new" as two actions.
        if (seen[index]) return ownText(OwnText::ArgTwice, {known->name});
        seen[index] = true;

        std::string_view value;
        if (!known->takesValue) {
            // Even an empty value is refused, as in "--list=".
            if (argument.find('=') != std::string_view::npos) {
                return ownText(OwnText::ArgTakesNoValue, {known->name});
            }
        } else if (std::optional<std::string_view> given = optionValue(arguments, at)) {
            value = *given;
        } else {
            return ownText(OwnText::ArgNeedsValue, {known->name});
        }

        if (std::optional<CommandAction> named = actionOf(known->id)) {
            if (action) {
                return std::string(ownText(OwnText::ArgOneAction));
            }
            action = named;
        } else if (known->id != OptionId::ConfigDir) {
            onlyConfigDirBesideAction = false;
        }

        // Follows the action test, so "--list --headers x" is refused for its two actions before
        // the bad number is looked at.
        if (std::optional<std::string> refused = takeValue(*known, value, options)) return refused;
        // takeValue leaves flags alone, so each one is set here.
        if (known->id == OptionId::Tsv) options.tsv = true;
        if (known->id == OptionId::Explain) options.explain = true;
        if (known->id == OptionId::Decode) options.decode = true;
        if (known->id == OptionId::Verbose) options.verbose = true;
        if (known->id == OptionId::DryRun) options.dryRun = true;
        if (known->id == OptionId::AllAccounts) options.allAccounts = true;
        if (known->id == OptionId::Score) options.score = true;
    }
    if (!action) {
        return std::string(ownText(OwnText::ArgNoAction));
    }
    options.action = *action;
    // Combinations can be judged only after the last argument, because order is free: "--tsv
    // --list" is as good as "--list --tsv".
    return refusedCombination(*action, onlyConfigDirBesideAction, options);
}

// The desktop's options from all the arguments, the program name first, or
// the reason they cannot be used.
std::optional<std::string> readDesktop(std::span<const std::string_view> arguments,
                                       DesktopOptions& desktop) {
    // The program name stays first in passedOn, followed by the arguments not consumed here, in
    // their order.
    if (!arguments.empty()) desktop.passedOn.emplace_back(arguments.front());
    for (std::size_t at = 1; at < arguments.size(); ++at) {
        std::string_view argument = arguments[at];
        const KnownOption* known = findOption(argument);
        // "--help" does not arrive here as an option, because it selects command-line mode.
        // Reading goes on after "-h", so a later bad argument still gives an error.
        if (argument == "-h") {
            desktop.help = true;
        } else if (known != nullptr && known->id == OptionId::ConfigDir) {
            // A missing and an empty directory get the same message. Repeats are not refused here:
            // the last --config-dir wins.
            std::optional<std::string_view> value = optionValue(arguments, at);
            if (!value || value->empty()) return std::string(ownText(OwnText::ArgNeedsDirectory));
            desktop.configDirectory = std::string(*value);
        } else if (argument.starts_with("--")) {
            return ownText(OwnText::ArgUnknownOption, {argument});
        } else {
            desktop.passedOn.emplace_back(argument);
        }
    }
    return std::nullopt;
}

// A variable that is set but empty counts as not set.
bool setInEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

}  // namespace

ProgramArguments readProgramArguments(std::span<const std::string_view> arguments,
                                      ProgramModes modes) {
    ProgramArguments result;
    // subspan(1) on an empty span is undefined, hence the test; an empty list is read as having no
    // arguments.
    std::span<const std::string_view> afterName =
        arguments.empty() ? arguments : arguments.subspan(1);
    if (modes == ProgramModes::CommandLineOnly || choosesCommandLine(afterName)) {
        // The mode is set even when reading fails, so the caller can tell which reader the error
        // came from.
        result.mode = ProgramMode::CommandLine;
        result.error = readCommandLine(afterName, result.commandLine);
    } else {
        result.mode = ProgramMode::Desktop;
        result.error = readDesktop(arguments, result.desktop);
    }
    return result;
}

std::string_view usageText() {
    return ownText(OwnText::UsageText);
}

// Looks only at the environment and opens no display. Any value of QT_QPA_PLATFORM, Qt's choice of
// platform plugin, is enough, even without an X11 or Wayland display.
bool displayAvailable() {
    return setInEnvironment("QT_QPA_PLATFORM") || setInEnvironment("DISPLAY") ||
           setInEnvironment("WAYLAND_DISPLAY");
}

}  // namespace postvane
