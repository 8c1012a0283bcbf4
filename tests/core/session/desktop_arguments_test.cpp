/*
 * Checks how the window mode's command line is split into the config directory, a help request, an
 * error and the arguments passed on. The option and its value are taken out of passedOn, while the
 * program name stays first in it.
 */
#include "core/session/desktop_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/command_line_options.h"

namespace postvane {
namespace {

TEST(DesktopArguments, TakesTheConfigDirectoryInBothFormsAndPassesTheRestOn) {
    DesktopArguments spaced =
        parseDesktopArguments({"postvane", "--config-dir", "/tmp/a b", "-style", "x"});
    EXPECT_FALSE(spaced.error);
    EXPECT_EQ(spaced.configDirectory, "/tmp/a b");
    EXPECT_EQ(spaced.passedOn, (std::vector<std::string>{"postvane", "-style", "x"}));
    DesktopArguments joined = parseDesktopArguments({"postvane", "--config-dir=/tmp/c"});
    EXPECT_EQ(joined.configDirectory, "/tmp/c");
    EXPECT_FALSE(parseDesktopArguments({"postvane"}).configDirectory);
}

TEST(DesktopArguments, HelpAndMistakes) {
    EXPECT_TRUE(parseDesktopArguments({"postvane", "--help"}).help);
    EXPECT_TRUE(parseDesktopArguments({"postvane", "-h"}).help);
    // The directory is missing in the first three cases: no argument follows, nothing stands after
    // the equals sign, or the argument is empty. The last is an unknown option with two dashes,
    // refused here although "-style" with one dash is passed on above.
    for (const std::vector<std::string>& wrong :
         {std::vector<std::string>{"postvane", "--config-dir"},
          std::vector<std::string>{"postvane", "--config-dir="},
          std::vector<std::string>{"postvane", "--config-dir", ""},
          std::vector<std::string>{"postvane", "--colour"}}) {
        EXPECT_TRUE(parseDesktopArguments(wrong).error) << wrong.back();
    }
    // The one usage text, shared with the terminal mode, names the window mode too.
    EXPECT_NE(usageText().find("postvane [--config-dir DIR]        open the desktop window"),
              std::string::npos);
}

}  // namespace
}  // namespace postvane
