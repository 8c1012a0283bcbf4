/*
 * Covers how the program finds files: beside its own executable first, then in directories under
 * its installation prefix. pathBesideFile, findDataFile and findProgramPart are given the
 * program's path and can be called directly. ProgramFilePath depends on where the running
 * executable lies, so its test copies a small probe program into a chosen directory, runs it there
 * and reads what it prints.
 */
#include "core/settings/program_path.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

// POSIX leaves the declaration of environ to the program. It is passed to posix_spawn so that the
// probe inherits this environment.
extern char** environ;

namespace postvane {
namespace {

TEST(PathBesideFile, JoinsTheFirstDirectoryWithTheSecondName) {
    struct Case {
        std::string_view source, file, path;
    };
    // The result is the first path up to and including its last slash, plus the part of the second
    // after its last slash. A source without a slash adds no directory, and an empty name leaves
    // just "/a/".
    const Case cases[] = {
        {"/opt/postvane/bin/postvane", "postvane.cnf", "/opt/postvane/bin/postvane.cnf"},
        {"/opt/postvane/bin/postvane", "dir/file.ext", "/opt/postvane/bin/file.ext"},
        {"/opt/postvane/", "/etc/other/help.html", "/opt/postvane/help.html"},
        {"/postvane", "filters.dat", "/filters.dat"},
        {"postvane", "filters.dat", "filters.dat"},
        {"/a/b", "", "/a/"},
    };
    for (auto [source, file, path] : cases) EXPECT_EQ(pathBesideFile(source, file), path) << file;
}

// Runs the probe program from `directory` and returns what it printed.
std::string runProbeFrom(const std::filesystem::path& directory, const char* name) {
    const auto probe = directory / "probe";
    // copy_file throws if the target exists, so this helper can be used only once for each
    // directory.
    std::filesystem::copy_file(POSTVANE_PROGRAM_PATH_PROBE, probe);
    int pipeEnds[2];
    EXPECT_EQ(::pipe(pipeEnds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the write end of the pipe, and the child closes the read
    // end, which it does not need.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    const std::string program = probe.string();
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(name), nullptr};
    pid_t child = 0;
    EXPECT_EQ(posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    std::string output;
    char chunk[512];
    // read returns 0 only when no write end is open any more, so the parent had to close its own
    // before this loop. Reading comes before waitpid, because a child blocked on a full pipe would
    // never exit.
    for (ssize_t n; (n = ::read(pipeEnds[0], chunk, sizeof chunk)) > 0;) output.append(chunk, n);
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The probe exits with 1 when it gets no path and with 2 for a wrong number of arguments, so 0
    // means that the output is a path.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return output;
}

TEST(ProgramFilePath, NamesAFileInTheProgramsOwnDirectoryHoweverLongItsPath) {
    test::TempDir dir;
    auto deep = dir.path();
    // Four names of 120 characters, each with a slash, add 484 characters to the path, while each
    // name stays below the usual limit of 255 for a single one.
    for (int i = 0; i < 4; ++i) deep /= std::string(120, static_cast<char>('a' + i));
    std::filesystem::create_directories(deep);
    ASSERT_GT(deep.string().size(), 480u);
    // The temporary directory may itself be reached through a link, so the expected path is
    // resolved before it is compared with the probe's output.
    const auto canonical = std::filesystem::canonical(deep).string();
    EXPECT_EQ(runProbeFrom(deep, "dir/file.ext"), canonical + "/file.ext\n");
    EXPECT_EQ(runProbeFrom(dir.path(), "postvane.cnf"),
              std::filesystem::canonical(dir.path()).string() + "/postvane.cnf\n");
}

TEST(ProgramFilePath, AgreesWithProgramDirectory) {
    const auto directory = programDirectory();
    ASSERT_TRUE(directory.has_value());
    EXPECT_EQ(ProgramFilePath("x/name.txt"), *directory + "/name.txt");
    EXPECT_TRUE(std::filesystem::is_directory(*directory));
}

TEST(FindDataFile, BesideTheProgramFirstThenInTheSharedDataDirectoryOfItsPrefix) {
    test::TempDir prefix;
    std::filesystem::create_directories(prefix.path() / "bin");
    std::filesystem::create_directories(prefix.path() / "share/postvane");
    // No file is created at this path: the search uses only its text to work out the directory and
    // the prefix.
    const std::string program = (prefix.path() / "bin/postvane").string();
    const std::string beside = (prefix.path() / "bin/help.html").string();
    const std::string shared = (prefix.path() / "share/postvane/help.html").string();

    EXPECT_EQ(findDataFile(program, "help.html"), std::nullopt);
    // A directory of that name is not the file.
    std::filesystem::create_directories(shared);
    EXPECT_EQ(findDataFile(program, "help.html"), std::nullopt);
    // The empty directory has to go before a file can be written under the same name.
    std::filesystem::remove(shared);

    test::writeFileBytes(shared, "shared");
    EXPECT_EQ(findDataFile(program, "help.html"), shared);
    // Only the last part of the requested name counts, so "elsewhere/" is ignored.
    EXPECT_EQ(findDataFile(program, "elsewhere/help.html"), shared);
    test::writeFileBytes(beside, "beside");
    // Both files exist now, and the one beside the program wins.
    EXPECT_EQ(findDataFile(program, "help.html"), beside);
    // A program without a directory above its own has no prefix to look in.
    EXPECT_EQ(findDataFile("postvane", "help.html"), std::nullopt);
}

TEST(FindProgramPart, BesideTheProgramFirstThenInTheLibraryDirectoryOfItsPrefix) {
    test::TempDir prefix;
    std::filesystem::create_directories(prefix.path() / "bin");
    std::filesystem::create_directories(prefix.path() / "lib/postvane/parts");
    std::filesystem::create_directories(prefix.path() / "share/postvane");
    const std::string program = (prefix.path() / "bin/postvane").string();
    const std::string beside = (prefix.path() / "bin/part.so").string();
    const std::string installed = (prefix.path() / "lib/postvane/parts/part.so").string();

    // The data directory is not where the program's parts are.
    test::writeFileBytes((prefix.path() / "share/postvane/part.so").string(), "data");
    // The part exists only under share/postvane at this point, so finding it would mean that the
    // wrong directory was searched.
    EXPECT_EQ(findProgramPart(program, "part.so"), std::nullopt);
    test::writeFileBytes(installed, "installed");
    EXPECT_EQ(findProgramPart(program, "elsewhere/part.so"), installed);
    test::writeFileBytes(beside, "beside");
    EXPECT_EQ(findProgramPart(program, "part.so"), beside);
    EXPECT_EQ(findProgramPart("postvane", "part.so"), std::nullopt);
}

}  // namespace
}  // namespace postvane
