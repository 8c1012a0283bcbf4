#include "core/settings/settings_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace postvane {
namespace {

constexpr std::string_view kFileNames[] = {"postvane.cnf", "filters.dat"};

class SettingsDirectoryTest : public ::testing::Test {
protected:
    SettingsDirectoryTest() {
        std::filesystem::create_directories(program);
        location.programDirectory = program;
        location.home = dir.file("home");
    }

    std::optional<std::string> choose() { return chooseSettingsDirectory(location, kFileNames); }

    test::TempDir dir;
    std::string program = dir.file("bin");
    SettingsLocation location;
};

TEST_F(SettingsDirectoryTest, ChosenDirectoryOverridesAllAndIsCreated) {
    test::writeFileBytes(program + "/postvane.cnf", "");
    location.chosenDirectory = dir.file("chosen/deeper");
    EXPECT_EQ(choose(), dir.file("chosen/deeper"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("chosen/deeper")));
}

// A portable copy: the program's directory already holds one of the files,
// whatever else the environment says.
TEST_F(SettingsDirectoryTest, BesideTheProgramOnlyWhenItAlreadyHoldsTheFiles) {
    location.xdgConfigHome = dir.file("xdg");
    for (std::string_view name : kFileNames) {
        const std::string file = program + "/" + std::string(name);
        test::writeFileBytes(file, "");
        EXPECT_EQ(choose(), program) << name;
        std::filesystem::remove(file);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("xdg")));
}

// The program installed in /usr/bin and run as root, started by ./run from
// build/, installed under ~/.local/bin: its directory is writable and holds
// no settings, and they go to the user's configuration directory all the
// same. A directory (not a file) of that name does not make a portable copy.
TEST_F(SettingsDirectoryTest, AWritableProgramDirectoryWithoutTheFilesIsNotUsed) {
    ASSERT_EQ(::access(program.c_str(), W_OK), 0);
    std::filesystem::create_directory(program + "/filters.dat");
    EXPECT_EQ(choose(), dir.file("home/.config/postvane"));
}

TEST_F(SettingsDirectoryTest, OtherwiseTheUsersConfigDirectoryCreatedPrivate) {
    struct Case {
        std::optional<std::string> xdg;
        std::string expected;
    };
    const Case cases[] = {
        {dir.file("xdg"), dir.file("xdg/postvane")},
        {std::nullopt, dir.file("home/.config/postvane")},
        {"", dir.file("home/.config/postvane")},
        {"relative/config", dir.file("home/.config/postvane")},
    };
    for (const Case& c : cases) {
        location.xdgConfigHome = c.xdg;
        EXPECT_EQ(choose(), c.expected);
        struct stat status {};
        ASSERT_EQ(::stat(c.expected.c_str(), &status), 0) << c.expected;
        EXPECT_EQ(status.st_mode & 0777, 0700u);
    }
}

TEST_F(SettingsDirectoryTest, MissingProgramDirectoryHoldsNothing) {
    location.programDirectory = dir.file("gone");
    EXPECT_EQ(choose(), dir.file("home/.config/postvane"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("gone")));
}

// A reader that must leave the disk alone gets the same answer in every
// case, and nothing is made on the way.
TEST_F(SettingsDirectoryTest, FindingTheDirectoryCreatesNothing) {
    location.xdgConfigHome = dir.file("xdg");
    EXPECT_EQ(findSettingsDirectory(location, kFileNames), dir.file("xdg/postvane"));
    location.chosenDirectory = dir.file("chosen/deeper");
    EXPECT_EQ(findSettingsDirectory(location, kFileNames), dir.file("chosen/deeper"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("xdg")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("chosen")));
}

TEST_F(SettingsDirectoryTest, WithoutAHomeTheProgramDirectoryIsKept) {
    location.home.reset();
    EXPECT_EQ(choose(), program);
    location.programDirectory.reset();
    EXPECT_EQ(choose(), std::nullopt);
}

}  // namespace
}  // namespace postvane
