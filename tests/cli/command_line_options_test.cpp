/*
 * Feeds vectors of argument words to the command-line parser and to the check that picks
 * command-line mode, and compares the results with three tables. An accepted line is compared
 * field by field, a refused one by a fragment of its error, and the mode check by a plain yes or
 * no. Each table has one test that loops over its rows and joins the words into a label, so that a
 * failure names the row. The rows share no state and can be added or reordered freely.
 */
#include "cli/command_line_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace postvane {
namespace {

// Copies the views out of the list, whose backing array ends with the calling expression. The text
// behind them must outlive the tables, which holds because the rows pass string literals.
std::vector<std::string_view> words(std::initializer_list<std::string_view> list) {
    return std::vector<std::string_view>(list);
}

struct AcceptedCase {
    std::vector<std::string_view> arguments;
    CommandAction action;
    // An empty optional stands for an option that was not given, which the comparison keeps apart
    // from an option given with an empty value.
    std::optional<std::string> configDirectory;
    std::optional<std::string> account;
    // Stays 0 for the actions that take no message number.
    long messageNumber;
    bool tsv;
    bool verbose;
    int timeoutSeconds;
};

// Both spellings, `--name value` and `--name=value`, are covered, with options before and after
// the action. Two rows sit on the upper limits: message 2147483647 and a time-out of 86400 are
// accepted here, while kRefused holds 2147483648 and 86401. A time-out of 0 is kept as 0 and not
// replaced by the default.
const std::vector<AcceptedCase> kAccepted = {
    {words({"--list"}), CommandAction::List, {}, {}, 0, false, false, kDefaultTimeoutSeconds},
    {words({"--config-dir", "/c", "--list", "--account", "2", "--tsv", "--timeout", "5",
            "--verbose"}),
     CommandAction::List, "/c", "2", 0, true, true, 5},
    {words({"--list", "--account=Work mail", "--config-dir=/d", "--timeout=0"}),
     CommandAction::List, "/d", "Work mail", 0, false, false, 0},
    {words({"--headers", "7", "--account", "Home"}),
     CommandAction::Headers,
     {},
     "Home",
     7,
     false,
     false,
     kDefaultTimeoutSeconds},
    {words({"--preview=2147483647"}),
     CommandAction::Preview,
     {},
     {},
     2147483647,
     false,
     false,
     kDefaultTimeoutSeconds},
    {words({"--delete-marked", "--verbose", "--timeout", "86400"}),
     CommandAction::DeleteMarked,
     {},
     {},
     0,
     false,
     true,
     86400},
    {words({"--help"}), CommandAction::Help, {}, {}, 0, false, false, kDefaultTimeoutSeconds},
    {words({"--config-dir", "/c", "--version"}),
     CommandAction::Version,
     "/c",
     {},
     0,
     false,
     false,
     kDefaultTimeoutSeconds},
    // A value may look like an option.
    {words({"--account", "--list", "--list"}),
     CommandAction::List,
     {},
     "--list",
     0,
     false,
     false,
     kDefaultTimeoutSeconds},
};

TEST(ParseCommandLine, AcceptsEachFormOfTheOptions) {
    for (const AcceptedCase& c : kAccepted) {
        std::string shown;
        for (std::string_view word : c.arguments) shown += std::string(word) + " ";
        ParsedCommandLine parsed = parseCommandLine(c.arguments);
        // Must be an ASSERT, since the next line dereferences the optional. A refused row
        // therefore ends the test and the rows after it are not tried.
        ASSERT_TRUE(parsed.options) << shown << ": " << parsed.error;
        const CommandLineOptions& o = *parsed.options;
        EXPECT_EQ(o.action, c.action) << shown;
        EXPECT_EQ(o.configDirectory, c.configDirectory) << shown;
        EXPECT_EQ(o.account, c.account) << shown;
        EXPECT_EQ(o.messageNumber, c.messageNumber) << shown;
        EXPECT_EQ(o.tsv, c.tsv) << shown;
        EXPECT_EQ(o.verbose, c.verbose) << shown;
        EXPECT_EQ(o.timeoutSeconds, c.timeoutSeconds) << shown;
    }
}

struct RefusedCase {
    std::vector<std::string_view> arguments;
    // Only a fragment, so the rest of the wording may change without touching the table.
    std::string_view errorMentions;
};

// Some rows fix which complaint wins: `--help --list` is two actions and gets "only one of", while
// `--help --verbose` gets "stands alone". A missing value and an empty one also differ:
// `--headers` at the end "needs a value", but `--headers ""` has one, which is quoted back as ''.
const std::vector<RefusedCase> kRefused = {
    {words({}), "is needed"},
    {words({"--tsv"}), "is needed"},
    {words({"--list", "--delete-marked"}), "only one of"},
    {words({"--list", "--list"}), "given twice"},
    {words({"--list", "--tsv", "--tsv"}), "given twice"},
    {words({"--list", "--bogus"}), "unknown argument '--bogus'"},
    {words({"--list", "extra"}), "unknown argument 'extra'"},
    {words({"-l"}), "unknown argument '-l'"},
    {words({"--list=yes"}), "takes no value"},
    {words({"--headers"}), "needs a value"},
    {words({"--list", "--account"}), "needs a value"},
    {words({"--list", "--account="}), "--account needs"},
    {words({"--list", "--config-dir="}), "--config-dir needs"},
    {words({"--headers", "0"}), "from 1, not '0'"},
    {words({"--headers", "-3"}), "not '-3'"},
    {words({"--preview", "+3"}), "not '+3'"},
    {words({"--preview", "3x"}), "not '3x'"},
    {words({"--preview", "2147483648"}), "not '2147483648'"},
    {words({"--headers", ""}), "not ''"},
    {words({"--list", "--timeout", "86401"}), "--timeout needs"},
    {words({"--list", "--timeout", "-1"}), "--timeout needs"},
    {words({"--list", "--timeout", "1.5"}), "--timeout needs"},
    {words({"--headers", "1", "--tsv"}), "--tsv goes only with --list"},
    {words({"--delete-marked", "--tsv"}), "--tsv goes only with --list"},
    {words({"--help", "--list"}), "only one of"},
    {words({"--help", "--verbose"}), "--help stands alone"},
    {words({"--version", "--account", "0"}), "--version stands alone"},
    {words({"--list-accounts", "--account", "0"}), "--list-accounts stands alone"},
    {words({"--list-accounts", "--list"}), "only one of"},
};

TEST(ParseCommandLine, RefusesWithAReasonThatNamesTheFault) {
    for (const RefusedCase& c : kRefused) {
        std::string shown;
        // Brackets keep an empty word visible: `--headers` with an empty value is shown as
        // [--headers][].
        for (std::string_view word : c.arguments) shown += "[" + std::string(word) + "]";
        ParsedCommandLine parsed = parseCommandLine(c.arguments);
        EXPECT_FALSE(parsed.options) << shown;
        EXPECT_NE(parsed.error.find(c.errorMentions), std::string::npos)
            << shown << ": " << parsed.error;
        // The program's errors are expected to fill exactly one line, so the parser's text may not
        // bring a line break of its own.
        EXPECT_EQ(parsed.error.find('\n'), std::string::npos) << shown;
    }
}

struct ModeCase {
    std::vector<std::string_view> arguments;
    bool commandLine;
};

// The value after `--config-dir` has to be skipped in the search, or a directory named like an
// action would switch the mode. A faulty line still counts as this mode when it holds one of its
// options, so that the parser gets to explain the fault; a word such as `-platform` does not.
const std::vector<ModeCase> kModes = {
    {words({}), false},
    {words({"--config-dir", "/c"}), false},
    {words({"--config-dir=/c"}), false},
    {words({"--config-dir", "--list"}), false},  // a directory called "--list"
    {words({"-platform", "offscreen"}), false},
    {words({"--list"}), true},
    {words({"--config-dir", "/c", "--delete-marked"}), true},
    {words({"--headers=3"}), true},
    {words({"--tsv"}), true},  // incomplete, but only this mode can say so
    {words({"--help"}), true},
    {words({"--version"}), true},
    {words({"--config-dir", "/c", "--list-accounts"}), true},
};

TEST(IsCommandLineInvocation, OnlyOptionsOfThisModeChooseIt) {
    for (const ModeCase& c : kModes) {
        std::string shown;
        for (std::string_view word : c.arguments) shown += "[" + std::string(word) + "]";
        EXPECT_EQ(isCommandLineInvocation(c.arguments), c.commandLine) << shown;
    }
}

}  // namespace
}  // namespace postvane
