/*
 * Checks how parseCommandLine sorts arguments: the configuration directory is taken out, help is
 * flagged, mistakes set `error`, and what is left is passed on.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace postvane {
namespace {

TEST(CommandLine, TakesTheConfigDirectoryInBothFormsAndPassesTheRestOn) {
    CommandLine spaced = parseCommandLine({"postvane", "--config-dir", "/tmp/a b", "-style", "x"});
    EXPECT_FALSE(spaced.error);
    EXPECT_EQ(spaced.configDirectory, "/tmp/a b");
    // The program name stays first, and the unknown single-dash option keeps its value; the option
    // taken out leaves no trace.
    EXPECT_EQ(spaced.passedOn, (std::vector<std::string>{"postvane", "-style", "x"}));
    CommandLine joined = parseCommandLine({"postvane", "--config-dir=/tmp/c"});
    EXPECT_EQ(joined.configDirectory, "/tmp/c");
    EXPECT_FALSE(parseCommandLine({"postvane"}).configDirectory);
}

TEST(CommandLine, HelpAndMistakes) {
    EXPECT_TRUE(parseCommandLine({"postvane", "--help"}).help);
    EXPECT_TRUE(parseCommandLine({"postvane", "-h"}).help);
    for (const std::vector<std::string>& wrong :
         {std::vector<std::string>{"postvane", "--config-dir"},
          std::vector<std::string>{"postvane", "--config-dir="},
          std::vector<std::string>{"postvane", "--config-dir", ""},
          std::vector<std::string>{"postvane", "--colour"}}) {
        // A missing directory, an empty one in either form and an unknown double-dash option are
        // all errors.
        EXPECT_TRUE(parseCommandLine(wrong).error) << wrong.back();
    }
    EXPECT_NE(usageText("postvane").find("--config-dir DIR"), std::string::npos);
}

}  // namespace
}  // namespace postvane
