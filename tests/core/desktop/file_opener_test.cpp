/*
 * Runs a table of paths through fileOpenerArguments and compares the complete xdg-open argument
 * list that comes back.
 */
#include "core/desktop/file_opener.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace postvane {
namespace {

TEST(FileOpener, PassesOneAbsolutePathThatCannotReadAsAnOption) {
    const std::string here = std::filesystem::current_path().string();
    struct Case {
        std::string path;
        std::vector<std::string> arguments;
    };
    // A leading slash keeps --help from reading as an option, the spaces and the semicolon stay
    // inside one argument, and an empty path gives no arguments at all, not even the program.
    const std::vector<Case> cases = {
        {"/home/ann/.config/postvane/deletions.log",
         {"xdg-open", "/home/ann/.config/postvane/deletions.log"}},
        {"deletions.log", {"xdg-open", here + "/deletions.log"}},
        {"--help", {"xdg-open", here + "/--help"}},
        {"/a dir/with spaces; rm -rf x", {"xdg-open", "/a dir/with spaces; rm -rf x"}},
        {"/a/./b/../deletions.log", {"xdg-open", "/a/deletions.log"}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(fileOpenerArguments(c.path), c.arguments) << c.path;
}

}  // namespace
}  // namespace postvane
