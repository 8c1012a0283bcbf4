// The bash completion of data/postvane.bash-completion, run by bash with the
// bash-completion framework on the built program: options from its usage
// text, accounts from --list-accounts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli_fixture.h"
#include "cli/cli_process.h"

namespace postvane {
namespace {

using test::accountFor;
using test::CliProcess;
using test::CliResult;
using test::CliSettings;

// What the completion offers for the command line `words`, the last of them
// being the word under the cursor; one offer per line.
std::string offers(const std::vector<std::string>& words) {
    const std::string complete =
        "source \"$1\" && source \"$2\" && shift 2 && COMP_WORDS=(\"$@\") && "
        "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) && COMP_LINE=\"$*\" && "
        "COMP_POINT=${#COMP_LINE} && { _postvane; true; } && "
        "{ [ ${#COMPREPLY[@]} -eq 0 ] || printf '%s\\n' \"${COMPREPLY[@]}\"; }";
    std::vector<std::string> arguments = {"-c",
                                          complete,
                                          "bash",
                                          POSTVANE_BASH_COMPLETION_FRAMEWORK,
                                          POSTVANE_BASH_COMPLETION,
                                          test::cliProgramPath()};
    arguments.insert(arguments.end(), words.begin(), words.end());
    CliProcess bash("/bin/bash", arguments, {});
    CliResult result = bash.finish();
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    return result.out;
}

TEST(BashCompletion, OffersTheOptionsOfTheUsageText) {
    EXPECT_EQ(offers({"--li"}), "--list\n--list-accounts\n");
    EXPECT_EQ(offers({"--delete"}), "--delete-marked\n");
    EXPECT_EQ(offers({"--exp"}), "--explain\n");
    EXPECT_EQ(offers({"--ne"}), "--new\n");
    EXPECT_EQ(offers({"--list", "--tsv", "--de"}), "--decode\n--delete-marked\n");
    EXPECT_EQ(offers({"--delete-marked", "--dr"}), "--dry-run\n");
    EXPECT_EQ(offers({"--nothing-like-this"}), "");
}

TEST(BashCompletion, OffersTheAccountsOfTheChosenSettingsDirectory) {
    CliSettings settings({accountFor("127.0.0.1:1", "bob", "x", "Home"),
                          accountFor("127.0.0.1:1", "bob", "x", "Work Mail"),
                          accountFor("127.0.0.1:1", "bob", "x", "$HOME")});
    const std::string dir = settings.directory();
    EXPECT_EQ(offers({"--list", "--config-dir", dir, "--account", ""}),
              "0\nHome\n1\nWork\\ Mail\n2\n\\$HOME\n");
    EXPECT_EQ(offers({"--config-dir=" + dir, "--list", "--account", "W"}), "Work\\ Mail\n");
    EXPECT_EQ(offers({"--config-dir", dir, "--list", "--account=W"}), "Work\\ Mail\n");
    // No accounts file there: nothing to offer, and no error shown.
    test::TempDir empty;
    EXPECT_EQ(offers({"--config-dir", empty.path().string(), "--account", ""}), "");
}

}  // namespace
}  // namespace postvane
