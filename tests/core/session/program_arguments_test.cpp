/*
 * Checks how the program's arguments are turned into a mode, its options or a one-line error, by
 * passing argument lists to readProgramArguments and comparing the result. Tables hold the
 * accepted forms, the refused forms and the choice between desktop and command line; the smaller
 * tests cover single options and the desktop's own arguments. words() puts the program name in
 * front of each list, and shown() prints the list when a check fails. Calls that name no modes
 * leave both open, while CommandLineOnly forces the command line, which the refusal tests need for
 * lists that would otherwise open the desktop.
 */
#include "core/session/program_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace postvane {
namespace {

// The program name followed by `list`, as the program receives its arguments.
std::vector<std::string_view> words(std::initializer_list<std::string_view> list) {
    // The result holds views, not copies. That suits the literals used here, which outlive the
    // tables below; a view of a temporary string would dangle once stored in one.
    std::vector<std::string_view> arguments = {"postvane"};
    arguments.insert(arguments.end(), list.begin(), list.end());
    return arguments;
}

// The arguments after the program name, each in brackets, for a failure message.
std::string shown(const std::vector<std::string_view>& arguments) {
    std::string text;
    // Starts at 1 to leave out the program name. The brackets make an empty argument visible:
    // "--headers" with an empty value is shown as [--headers][].
    for (std::size_t at = 1; at < arguments.size(); ++at) {
        text.append("[").append(arguments[at]).append("]");
    }
    return text;
}

// The rows fill these fields by position, so a field added or moved here changes the meaning of
// every row below.
struct AcceptedCase {
    std::vector<std::string_view> arguments;
    CommandAction action;
    // Unset means the option was not given, which is different from an empty value; the refused
    // table shows that an empty directory or account is an error.
    std::optional<std::string> configDirectory;
    std::optional<std::string> account;
    // Stays 0 for actions that take no message number. 0 cannot be mistaken for a real one, as
    // numbers are accepted from 1.
    long messageNumber;
    bool tsv;
    bool verbose;
    int timeoutSeconds;
};

// The rows mix the two ways of giving a value, "--timeout 5" and "--timeout=0", and put options
// before and after the action, since order must not matter. They also hold the outer limits:
// timeouts of 0 and 86400 and message number 2147483647 are accepted, while 86401 and 2147483648
// stand in the refused table. Rows without --timeout expect the default.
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
    {words({"--authorize", "--account", "Work", "--timeout", "30", "--verbose"}),
     CommandAction::Authorize,
     {},
     "Work",
     0,
     false,
     true,
     30},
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

TEST(CommandLineArguments, AcceptsEachFormOfTheOptions) {
    for (const AcceptedCase& c : kAccepted) {
        // Each of them chooses the command-line mode by itself, and reads the
        // same where it is the only mode.
        for (ProgramModes modes :
             {ProgramModes::DesktopAndCommandLine, ProgramModes::CommandLineOnly}) {
            ProgramArguments read = readProgramArguments(c.arguments, modes);
            // A wrong mode or an error ends the test, because the option fields compared below
            // would mean little then. `*read.error` is evaluated only when its assertion fails,
            // which is just when there is an error to print.
            ASSERT_EQ(read.mode, ProgramMode::CommandLine) << shown(c.arguments);
            ASSERT_FALSE(read.error) << shown(c.arguments) << ": " << *read.error;
            const CommandLineOptions& o = read.commandLine;
            EXPECT_EQ(o.action, c.action) << shown(c.arguments);
            EXPECT_EQ(o.configDirectory, c.configDirectory) << shown(c.arguments);
            EXPECT_EQ(o.account, c.account) << shown(c.arguments);
            EXPECT_EQ(o.messageNumber, c.messageNumber) << shown(c.arguments);
            EXPECT_EQ(o.tsv, c.tsv) << shown(c.arguments);
            EXPECT_EQ(o.verbose, c.verbose) << shown(c.arguments);
            EXPECT_EQ(o.timeoutSeconds, c.timeoutSeconds) << shown(c.arguments);
        }
    }
}

TEST(CommandLineArguments, DryRunGoesWithDeleteMarkedOnEitherSide) {
    // The second list puts an option and its value between the two, so the parser cannot rely on
    // them being neighbours, nor refuse --dry-run before it has seen the action.
    for (const auto& arguments : {words({"--delete-marked", "--dry-run"}),
                                  words({"--dry-run", "--account", "0", "--delete-marked"})}) {
        ProgramArguments read = readProgramArguments(arguments);
        ASSERT_EQ(read.mode, ProgramMode::CommandLine) << shown(arguments);
        ASSERT_FALSE(read.error) << shown(arguments) << ": " << *read.error;
        EXPECT_EQ(read.commandLine.action, CommandAction::DeleteMarked);
        EXPECT_TRUE(read.commandLine.dryRun);
    }
    // Without the option a deletion is a real one; this catches a flag that is simply set for
    // every --delete-marked.
    EXPECT_FALSE(readProgramArguments(words({"--delete-marked"})).commandLine.dryRun);
}

// Only a part of the message is compared, so the wording around it may change. The part still has
// to tell one reason from another.
struct RefusedCase {
    std::vector<std::string_view> arguments;
    std::string_view errorMentions;
};

// Where two reasons would fit, the row fixes which one is reported. "--list --list" is "given
// twice", not "only one of"; "--help --dry-run" is "stands alone", not "goes only with"; "--watch=
// --list" complains of the empty value before the second action. Modifiers without an action, such
// as "--tsv" alone, report that an action is needed. Numbers must be plain digits, so "+3", "3x",
// "1.5" and "15m" are refused, as are values one past a limit, such as 1441 minutes.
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
    {words({"--headers", "1", "--decode"}),
     "--decode goes only with --list, --new, --watch and --preview"},
    {words({"--delete-marked", "--decode"}), "--decode goes only with"},
    {words({"--list-accounts", "--decode"}), "--list-accounts stands alone"},
    {words({"--list", "--decode=yes"}), "takes no value"},
    {words({"--preview", "1", "--decode", "--decode"}), "given twice"},
    {words({"--dry-run"}), "is needed"},
    {words({"--list", "--dry-run"}), "--dry-run goes only with --delete-marked"},
    {words({"--headers", "2", "--dry-run"}), "--dry-run goes only with --delete-marked"},
    {words({"--delete-marked", "--dry-run", "--dry-run"}), "given twice"},
    {words({"--delete-marked", "--dry-run=yes"}), "takes no value"},
    {words({"--help", "--dry-run"}), "--help stands alone"},
    {words({"--watch"}), "--watch needs a value"},
    {words({"--watch", "0"}), "from 1 to 1440, not '0'"},
    {words({"--watch", "1441"}), "not '1441'"},
    {words({"--watch", "15m"}), "not '15m'"},
    {words({"--watch=", "--list"}), "not ''"},
    {words({"--watch", "5", "--list"}), "only one of"},
    {words({"--watch", "5", "--dry-run"}), "--dry-run goes only with"},
    {words({"--all-accounts"}), "is needed"},
    {words({"--list", "--all-accounts"}), "--all-accounts goes only with --watch"},
    {words({"--watch", "5", "--all-accounts", "--account", "1"}),
     "--all-accounts does not go with --account"},
    {words({"--watch", "5", "--all-accounts=yes"}), "takes no value"},
    {words({"--authorize", "--list"}), "only one of"},
    {words({"--authorize", "--tsv"}), "--tsv goes only with --list"},
    {words({"--authorize", "--dry-run"}), "--dry-run goes only with --delete-marked"},
    {words({"--authorize=google"}), "takes no value"},
};

// --watch takes its minutes and the modifiers of the listing, and one
// account or all of them.
TEST(CommandLineArguments, WatchTakesMinutesTheListingsOptionsAndAllAccounts) {
    struct Case {
        std::vector<std::string_view> arguments;
        int minutes;
        bool allAccounts;
        bool tsv;
    };
    // 1 and 1440 are the two ends of the range; 0 and 1441 are in the refused table. The second
    // row also passes --decode and --explain, for which the loop checks only that they are not
    // refused.
    const Case cases[] = {
        {words({"--watch", "15"}), 15, false, false},
        {words({"--watch=1", "--all-accounts", "--tsv", "--decode", "--explain"}), 1, true, true},
        {words({"--account", "Home", "--watch", "1440", "--timeout", "30"}), 1440, false, false},
    };
    for (const Case& c : cases) {
        ProgramArguments read = readProgramArguments(c.arguments);
        ASSERT_EQ(read.mode, ProgramMode::CommandLine) << shown(c.arguments);
        ASSERT_FALSE(read.error) << shown(c.arguments) << ": " << *read.error;
        EXPECT_EQ(read.commandLine.action, CommandAction::Watch) << shown(c.arguments);
        EXPECT_EQ(read.commandLine.watchMinutes, c.minutes) << shown(c.arguments);
        // All three rows compare this, so it also shows that --watch alone, or with --account,
        // does not turn on all accounts.
        EXPECT_EQ(read.commandLine.allAccounts, c.allAccounts) << shown(c.arguments);
        EXPECT_EQ(read.commandLine.tsv, c.tsv) << shown(c.arguments);
    }
}

// --new is an action of its own that takes the modifiers of --list.
TEST(CommandLineArguments, NewTakesTheOptionsOfTheListing) {
    ProgramArguments read =
        readProgramArguments(words({"--new", "--tsv", "--decode", "--explain", "--verbose"}));
    ASSERT_FALSE(read.error) << *read.error;
    EXPECT_EQ(read.mode, ProgramMode::CommandLine);
    EXPECT_EQ(read.commandLine.action, CommandAction::ListNew);
    // The three flags are joined in one check, so a failure here does not say which of them was
    // lost.
    EXPECT_TRUE(read.commandLine.tsv && read.commandLine.decode && read.commandLine.explain);
    ProgramArguments both = readProgramArguments(words({"--new", "--list"}));
    // The error is dereferenced in the next check, so a missing one has to end the test here.
    ASSERT_TRUE(both.error);
    EXPECT_NE(both.error->find("one of"), std::string::npos) << *both.error;
    ProgramArguments dry = readProgramArguments(words({"--new", "--dry-run"}));
    ASSERT_TRUE(dry.error);
    EXPECT_NE(dry.error->find("--dry-run goes only with"), std::string::npos) << *dry.error;
}

TEST(CommandLineArguments, DecodeGoesWithTheListAndThePreview) {
    // --decode is tried after and before the action, and with an action that takes a number: in
    // "--preview 3 --decode" the 3 belongs to --preview and the flag is still seen.
    const std::vector<std::vector<std::string_view>> accepted = {
        words({"--list", "--tsv", "--decode"}),
        words({"--decode", "--list"}),
        words({"--preview", "3", "--decode"}),
    };
    for (const auto& arguments : accepted) {
        ProgramArguments read = readProgramArguments(arguments);
        EXPECT_EQ(read.mode, ProgramMode::CommandLine) << shown(arguments);
        EXPECT_FALSE(read.error) << shown(arguments) << ": " << read.error.value_or("");
        EXPECT_TRUE(read.commandLine.decode) << shown(arguments);
    }
    // A preview on its own leaves decoding off, so the flag comes from the option and not from the
    // action.
    EXPECT_FALSE(readProgramArguments(words({"--preview", "3"})).commandLine.decode);
}

TEST(CommandLineArguments, RefusesWithAReasonThatNamesTheFault) {
    for (const RefusedCase& c : kRefused) {
        // The command line has to be the only mode here. With both open, an empty list would
        // choose the desktop, as the table of modes shows, and there would be no refusal to look
        // at.
        ProgramArguments read = readProgramArguments(c.arguments, ProgramModes::CommandLineOnly);
        EXPECT_EQ(read.mode, ProgramMode::CommandLine) << shown(c.arguments);
        // An accepted list ends the whole test, so the rows after it are not tried until it is
        // mended; a wrong message only fails its own row.
        ASSERT_TRUE(read.error) << shown(c.arguments);
        EXPECT_NE(read.error->find(c.errorMentions), std::string::npos)
            << shown(c.arguments) << ": " << *read.error;
        // Each reason has to stay on one line, whatever argument it quotes.
        EXPECT_EQ(read.error->find('\n'), std::string::npos) << shown(c.arguments);
    }
}

TEST(CommandLineArguments, ExplainGoesWithTheListInBothFormats) {
    // The same flag is read with and without --tsv, and once ahead of the action, to show that it
    // neither needs nor changes the output format.
    for (auto [arguments, tsv] : {std::pair{words({"--list", "--explain"}), false},
                                  std::pair{words({"--explain", "--tsv", "--list"}), true}}) {
        ProgramArguments read = readProgramArguments(arguments, ProgramModes::CommandLineOnly);
        ASSERT_FALSE(read.error) << shown(arguments) << ": " << *read.error;
        EXPECT_TRUE(read.commandLine.explain) << shown(arguments);
        EXPECT_EQ(read.commandLine.tsv, tsv) << shown(arguments);
    }
    // Guards the default: a plain listing explains nothing unless asked.
    EXPECT_FALSE(readProgramArguments(words({"--list"})).commandLine.explain);
    // Only the command line knows it, so it chooses that mode.
    EXPECT_EQ(readProgramArguments(words({"--explain"})).mode, ProgramMode::CommandLine);
    // Covers the refusals for --explain apart from the large table: a wrong action, a value it
    // does not take, a repeat, and an action that stands alone. As there, the command line is made
    // the only mode and just a part of the message is compared.
    for (auto [arguments, mentions] :
         {std::pair{words({"--delete-marked", "--explain"}), "--explain goes only with --list"},
          std::pair{words({"--headers", "1", "--explain"}), "--explain goes only with --list"},
          std::pair{words({"--list", "--explain=yes"}), "takes no value"},
          std::pair{words({"--list", "--explain", "--explain"}), "given twice"},
          std::pair{words({"--help", "--explain"}), "--help stands alone"}}) {
        ProgramArguments read = readProgramArguments(arguments, ProgramModes::CommandLineOnly);
        ASSERT_TRUE(read.error) << shown(arguments);
        EXPECT_NE(read.error->find(mentions), std::string::npos) << *read.error;
    }
}

// Holds the mode expected when both are open; `commandLine` false stands for the desktop.
struct ModeCase {
    std::vector<std::string_view> arguments;
    bool commandLine;
};

// --config-dir belongs to both modes and so decides nothing by itself. Its value is skipped when
// looking for options, which is why "--config-dir --list" still opens the desktop, while
// "--config-dir /c --delete-marked" does not. "-platform offscreen" is unknown to the command line
// and leaves the desktop chosen.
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

TEST(ProgramArguments, OnlyOptionsOfTheCommandLineChooseIt) {
    for (const ModeCase& c : kModes) {
        // Only the mode is compared, not the error, so incomplete lists such as "--tsv" alone can
        // be rows too.
        EXPECT_EQ(readProgramArguments(c.arguments).mode,
                  c.commandLine ? ProgramMode::CommandLine : ProgramMode::Desktop)
            << shown(c.arguments);
        // Where the command line is the only mode, it is chosen whatever comes.
        EXPECT_EQ(readProgramArguments(c.arguments, ProgramModes::CommandLineOnly).mode,
                  ProgramMode::CommandLine)
            << shown(c.arguments);
    }
}

TEST(DesktopArguments, TakesTheConfigDirectoryInBothFormsAndPassesTheRestOn) {
    // The directory contains a space but arrives as one argument, and has to come out whole.
    ProgramArguments spaced =
        readProgramArguments(words({"--config-dir", "/tmp/a b", "-style", "x"}));
    EXPECT_EQ(spaced.mode, ProgramMode::Desktop);
    EXPECT_FALSE(spaced.error);
    EXPECT_EQ(spaced.desktop.configDirectory, "/tmp/a b");
    // The option and its value are both taken out, while the program name stays first and the
    // other arguments keep their order. Leaving "/tmp/a b" behind would pass on a stray argument.
    EXPECT_EQ(spaced.desktop.passedOn, (std::vector<std::string>{"postvane", "-style", "x"}));
    ProgramArguments joined = readProgramArguments(words({"--config-dir=/tmp/c"}));
    EXPECT_EQ(joined.desktop.configDirectory, "/tmp/c");
    // With no option the directory is unset, not an empty text, so the two can be told apart.
    EXPECT_FALSE(readProgramArguments(words({})).desktop.configDirectory);
}

TEST(DesktopArguments, HelpAndMistakes) {
    // --help is the command line's; -h is the desktop's, which has no other
    // single-dash option of its own.
    ProgramArguments help = readProgramArguments(words({"--help"}));
    EXPECT_EQ(help.mode, ProgramMode::CommandLine);
    EXPECT_EQ(help.commandLine.action, CommandAction::Help);
    ProgramArguments shortHelp = readProgramArguments(words({"-h"}));
    EXPECT_EQ(shortHelp.mode, ProgramMode::Desktop);
    EXPECT_TRUE(shortHelp.desktop.help);
    EXPECT_FALSE(shortHelp.error);

    // Unlike the refused rows of the command line, these compare the whole message, so any change
    // of wording has to be made here as well.
    struct Mistake {
        std::vector<std::string_view> arguments;
        std::string_view error;
    };
    // A directory can be missing in three ways: nothing follows the option, nothing follows the
    // "=", or the next argument is empty. All three give the same message. "--colour" is refused
    // for its two dashes, whereas an unknown "-style" is passed on, as the test above shows.
    const Mistake mistakes[] = {
        {words({"--config-dir"}), "--config-dir needs a directory"},
        {words({"--config-dir="}), "--config-dir needs a directory"},
        {words({"--config-dir", ""}), "--config-dir needs a directory"},
        {words({"--colour"}), "unknown option --colour"},
    };
    for (const Mistake& mistake : mistakes) {
        // Both modes are open here, so these lists also show that a mistake does not move the
        // program from the desktop to the command line.
        ProgramArguments read = readProgramArguments(mistake.arguments);
        EXPECT_EQ(read.mode, ProgramMode::Desktop) << shown(mistake.arguments);
        EXPECT_EQ(read.error, mistake.error) << shown(mistake.arguments);
    }
    // The one usage text, shared with the terminal mode, names the window mode too.
    EXPECT_NE(usageText().find("postvane [--config-dir DIR]        open the desktop window"),
              std::string::npos);
}

}  // namespace
}  // namespace postvane
