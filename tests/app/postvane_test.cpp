// The shipped program in a terminal without a desktop session: the command
// line runs in full before anything would need a display, and without a
// command-line option the program says that it has no display to show the
// window on.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cli_fixture.h"
#include "cli/cli_process.h"
#include "core/session/program_arguments.h"
#include "support/pop3_transcript.h"
#include "support/scripted_peer.h"
#include "support/temp_dir.h"

namespace postvane {
namespace {

using test::accountFor;
using test::C;
using test::CliLaunch;
using test::CliResult;
using test::CliSettings;
using test::joined;
using test::PeerStep;
using test::runCli;
using test::S;
using test::ScriptedPeer;

constexpr std::string_view kNoDisplay =
    "postvane: no display to show the window on ($DISPLAY and $WAYLAND_DISPLAY are empty).\n"
    "Start it from a desktop session, or under xvfb-run.\n";

// The shipped program run with `arguments` where no display was ever set:
// none of the variables by which a window could find one reaches it.
CliResult runWithoutDisplay(std::vector<std::string> arguments) {
    CliLaunch launch;
    launch.arguments = std::move(arguments);
    launch.program = POSTVANE_PROGRAM_PATH;
    launch.wrapper = {"/usr/bin/env",    "-u", "DISPLAY",        "-u",
                      "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM"};
    return runCli(launch);
}

// A mailbox of two messages listed, then QUIT.
std::vector<PeerStep> twoMessagesListed() {
    return test::then(
        {test::loginAndStat(2, 2300, {.password = "s3cret!", .passReply = "+OK logged in\r\n"}),
         test::listed(1, 300, "From: alice@example.org\r\nSubject: Lunch\r\n"),
         test::listed(2, 2000, "From: carol@example.net\r\nSubject: Minutes\r\n"), test::quit()});
}

TEST(ProgramWithoutDisplay, ListPrintsTheTableAsTheCommandLineProgramDoes) {
    ScriptedPeer peer(twoMessagesListed());
    CliSettings settings({accountFor(peer.address(), "bob", "s3cret!")});
    CliResult shipped = runWithoutDisplay(joined(settings.configArguments(), {"--list"}));
    EXPECT_EQ(shipped.exitStatus, 0) << shipped.err;
    EXPECT_EQ(shipped.err, "");
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure() << peer.received();
    // A heading and one line per message, in the mailbox's order.
    ASSERT_EQ(std::count(shipped.out.begin(), shipped.out.end(), '\n'), 3) << shipped.out;
    EXPECT_EQ(shipped.out.rfind("Delete", 0), 0u) << shipped.out;
    const std::size_t alice = shipped.out.find("alice@example.org");
    const std::size_t carol = shipped.out.find("carol@example.net");
    ASSERT_NE(alice, std::string::npos) << shipped.out;
    EXPECT_NE(shipped.out.find("Lunch", alice), std::string::npos) << shipped.out;
    EXPECT_NE(carol, std::string::npos) << shipped.out;
    EXPECT_LT(alice, carol) << shipped.out;

    // Byte for byte what the command-line program alone prints.
    ScriptedPeer again(twoMessagesListed());
    CliSettings sameSettings({accountFor(again.address(), "bob", "s3cret!")});
    CliResult alone = runCli(joined(sameSettings.configArguments(), {"--list"}));
    EXPECT_EQ(alone.exitStatus, 0) << alone.err;
    EXPECT_EQ(shipped.out, alone.out);
    EXPECT_TRUE(again.playedToTheEnd()) << again.failure();
}

// Qt and the desktop part are loaded only for a window: a command-line run
// pays for neither. The loader's own account of what it loaded shows it.
TEST(ProgramWithoutDisplay, CommandLineRunLoadsNoQt) {
    ScriptedPeer peer(twoMessagesListed());
    CliSettings settings({accountFor(peer.address(), "bob", "s3cret!")});
    CliLaunch launch;
    launch.arguments = joined(settings.configArguments(), {"--list"});
    launch.program = POSTVANE_PROGRAM_PATH;
    launch.environment = {"LD_DEBUG=files"};
    CliResult result = runCli(launch);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
    // The account of the loader is there (the C library at least) ...
    EXPECT_NE(result.err.find("file=libc.so"), std::string::npos) << result.err;
    // ... and names neither Qt nor the desktop part.
    EXPECT_EQ(result.err.find("libQt6"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("postvane-desktop"), std::string::npos) << result.err;
}

// The libraries the core opens on first use are loaded by the runs that
// use them and by no other: a listing over a plain connection with USER and
// PASS shows the headers alone and takes its password from the accounts
// file; a preview decodes a body with GMime. The
// loader's account of each run names every library it loaded, a linked one
// or one opened later.
TEST(ProgramWithoutDisplay, LibrariesOpenedOnFirstUseAreLoadedOnlyWhenUsed) {
    const std::string lines =
        "--b\r\nContent-Type: text/plain; charset=utf-8\r\n"
        "Content-Transfer-Encoding: quoted-printable\r\n\r\nGr=C3=BC=C3=9Fe\r\n--b\r\n";
    const struct {
        std::vector<std::string> arguments;
        std::vector<PeerStep> conversation;
        std::string out;  // the start of what it prints
        std::vector<std::string_view> loaded, notLoaded;
    } runs[] = {
        {{"--list"},
         twoMessagesListed(),
         "Delete",
         {"libc.so", "libglib-2.0.so"},
         {"libsecret-1.so", "libgmime-3.0.so", "libgio-2.0.so", "libgobject-2.0.so", "libssl.so",
          "libcrypto.so", "libcurl.so", "libjson-glib-1.0.so"}},
        {{"--preview", "2", "--decode"},
         test::then(
             {test::loginAndStat(2, 2300, {.password = "s3cret!", .passReply = "+OK in\r\n"}),
              test::Transcript{C("LIST 2\r\n"), S("+OK 2 900\r\n"), C("TOP 2 6\r\n"),
                               S("+OK\r\nContent-Type: multipart/alternative; boundary=b\r\n\r\n" +
                                 lines + ".\r\n")},
              test::quit()}),
         "Grüße\n",
         {"libgmime-3.0.so"},
         {"libsecret-1.so", "libssl.so"}},
    };
    for (const auto& run : runs) {
        ScriptedPeer peer(run.conversation);
        CliSettings settings({accountFor(peer.address(), "bob", "s3cret!")}, 0,
                             /*displayLines=*/6);
        CliLaunch launch;
        launch.arguments = joined(settings.configArguments(), run.arguments);
        launch.program = POSTVANE_PROGRAM_PATH;
        launch.environment = {"LD_DEBUG=files"};
        CliResult result = runCli(launch);
        const std::string& name = run.arguments[0];
        EXPECT_EQ(result.exitStatus, 0) << name << ": " << result.err;
        EXPECT_EQ(result.out.rfind(run.out, 0), 0u) << name << ": " << result.out;
        EXPECT_TRUE(peer.playedToTheEnd()) << name << ": " << peer.failure();
        for (const std::string_view library : run.loaded) {
            EXPECT_NE(result.err.find("file=" + std::string(library)), std::string::npos)
                << name << " did not load " << library;
        }
        for (const std::string_view library : run.notLoaded) {
            EXPECT_EQ(result.err.find("file=" + std::string(library)), std::string::npos)
                << name << " loaded " << library;
        }
    }
}

// A copy of the program without its desktop part beside it or under its
// prefix says where it looked, once a display is there, and shows nothing.
TEST(ProgramWithoutDisplay, WithoutItsDesktopPartTheProgramSaysWhereItLooked) {
    test::TempDir prefix;
    std::filesystem::create_directories(prefix.path() / "bin");
    const std::filesystem::path copy = prefix.path() / "bin/postvane";
    std::filesystem::copy_file(POSTVANE_PROGRAM_PATH, copy);
    CliLaunch launch;
    launch.program = copy.string();
    launch.environment = {"QT_QPA_PLATFORM=offscreen"};
    CliResult result = runCli(launch);
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    EXPECT_EQ(result.err,
              "postvane: the desktop part postvane-desktop.so is neither beside the program nor "
              "in ../lib/postvane/parts/\n");
    EXPECT_EQ(result.out, "");
}

TEST(ProgramWithoutDisplay, HelpAndVersionNeedNoDisplay) {
    // --help is the command line's, -h the desktop's: both print the usage.
    for (const char* help : {"--help", "-h"}) {
        CliResult result = runWithoutDisplay({help});
        EXPECT_EQ(result.exitStatus, 0) << help << ": " << result.err;
        EXPECT_EQ(result.out, usageText()) << help;
        EXPECT_EQ(result.err, "") << help;
    }
    CliResult version = runWithoutDisplay({"--version"});
    EXPECT_EQ(version.exitStatus, 0) << version.err;
    EXPECT_EQ(version.out.rfind("postvane ", 0), 0u) << version.out;
    // The version, then where the help file was found.
    const std::size_t firstLineEnd = version.out.find('\n');
    ASSERT_NE(firstLineEnd, std::string::npos) << version.out;
    EXPECT_EQ(version.out.compare(firstLineEnd + 1, 11, "help file: "), 0) << version.out;
    EXPECT_EQ(version.out.find('\n', firstLineEnd + 1), version.out.size() - 1) << version.out;
}

TEST(ProgramWithoutDisplay, RefusedArgumentsSayWhyAndExitWithoutADisplay) {
    struct Refusal {
        std::vector<std::string> arguments;
        int exitStatus;
        std::string err;
    };
    const Refusal refusals[] = {
        // The command line refuses in one line.
        {{"--list", "--bogus"}, 1, "postvane: unknown argument '--bogus' (see postvane --help)\n"},
        {{"--preview", "zero"},
         1,
         "postvane: --preview needs a message number from 1, not 'zero' (see postvane --help)\n"},
        {{"--help", "--verbose"}, 1, "postvane: --help stands alone (see postvane --help)\n"},
        // The desktop adds the usage to its line.
        {{"--colour"}, 2, "postvane: unknown option --colour\n" + std::string(usageText())},
        {{"--config-dir"},
         2,
         "postvane: --config-dir needs a directory\n" + std::string(usageText())},
    };
    for (const Refusal& refusal : refusals) {
        CliResult result = runWithoutDisplay(refusal.arguments);
        EXPECT_EQ(result.exitStatus, refusal.exitStatus) << refusal.arguments[0];
        EXPECT_EQ(result.err, refusal.err) << refusal.arguments[0];
        EXPECT_EQ(result.out, "") << refusal.arguments[0];
    }
}

TEST(ProgramWithoutDisplay, WithoutACommandLineOptionItSaysThereIsNoDisplay) {
    test::TempDir settings;
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{},
          std::vector<std::string>{"--config-dir", settings.path().string()}}) {
        CliResult result = runWithoutDisplay(arguments);
        EXPECT_EQ(result.exitStatus, 1) << arguments.size();
        EXPECT_EQ(result.err, kNoDisplay) << arguments.size();
        EXPECT_EQ(result.out, "") << arguments.size();
    }
    // It stopped before the settings: nothing was made in their directory.
    EXPECT_TRUE(std::filesystem::is_empty(settings.path()));
}

}  // namespace
}  // namespace postvane
