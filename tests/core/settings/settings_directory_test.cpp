#include "core/settings/settings_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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
        location.directoryWritable = [this](const std::string&) { return programWritable; };
    }

    std::optional<std::string> choose() { return chooseSettingsDirectory(location, kFileNames); }

    test::TempDir dir;
    std::string program = dir.file("bin");
    bool programWritable = true;
    SettingsLocation location;
};

TEST_F(SettingsDirectoryTest, ChosenDirectoryOverridesAllAndIsCreated) {
    location.chosenDirectory = dir.file("chosen/deeper");
    EXPECT_EQ(choose(), dir.file("chosen/deeper"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("chosen/deeper")));
}

TEST_F(SettingsDirectoryTest, BesideTheProgramWhenWritableOrAlreadyHoldingTheFiles) {
    EXPECT_EQ(choose(), program);
    programWritable = false;
    test::writeFileBytes(program + "/filters.dat", "");
    EXPECT_EQ(choose(), program);
    EXPECT_FALSE(std::filesystem::exists(dir.file("home/.config")));
}

TEST_F(SettingsDirectoryTest, OtherwiseTheUsersConfigDirectoryCreatedPrivate) {
    programWritable = false;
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

TEST_F(SettingsDirectoryTest, MissingProgramDirectoryIsNotWritable) {
    location.directoryWritable = nullptr;  // the real check
    location.programDirectory = dir.file("gone");
    EXPECT_EQ(choose(), dir.file("home/.config/postvane"));
    location.programDirectory = program;
    EXPECT_EQ(choose(), program);
}

// A reader that must leave the disk alone gets the same answer in every
// case, and nothing is made on the way.
TEST_F(SettingsDirectoryTest, FindingTheDirectoryCreatesNothing) {
    programWritable = false;
    location.xdgConfigHome = dir.file("xdg");
    EXPECT_EQ(findSettingsDirectory(location, kFileNames), dir.file("xdg/postvane"));
    location.chosenDirectory = dir.file("chosen/deeper");
    EXPECT_EQ(findSettingsDirectory(location, kFileNames), dir.file("chosen/deeper"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("xdg")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("chosen")));
}

TEST_F(SettingsDirectoryTest, WithoutAHomeTheProgramDirectoryIsKept) {
    programWritable = false;
    location.home.reset();
    EXPECT_EQ(choose(), program);
    location.programDirectory.reset();
    EXPECT_EQ(choose(), std::nullopt);
}

}  // namespace
}  // namespace postvane
