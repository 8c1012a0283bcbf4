// The program entry: picks the mode from the command line, then runs the
// desktop program with its one main window.
#include <QApplication>
#include <QSessionManager>
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "core/session/program_arguments.h"
#include "core/settings/memory.h"
#include "core/text/own_texts.h"
#include "core/text/text_table.h"
#include "gui/platform/termination_signals.h"
#include "gui/window/main_window.h"
#include "gui/window/toolbar_icons.h"

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitNoDisplay = 1;

}  // namespace

int main(int argc, char** argv) {
    using namespace postvane;
    installOutOfMemoryHandler();
    const ProgramArguments arguments =
        readProgramArguments(std::vector<std::string_view>(argv, argv + std::max(argc, 0)));
    // The command-line mode runs before any Qt object exists, so that it
    // needs no display.
    if (arguments.mode == ProgramMode::CommandLine) return runCommandLine(arguments);

    decipherTextTable();
    if (arguments.error) {
        std::fprintf(stderr, "postvane: %s\n%s", arguments.error->c_str(),
                     std::string(usageText()).c_str());
        return kExitUsage;
    }
    const DesktopOptions& commandLine = arguments.desktop;
    if (commandLine.help) {
        std::fputs(std::string(usageText()).c_str(), stdout);
        return 0;
    }

    if (!displayAvailable()) {
        std::fputs(ownText(OwnText::NoDisplay), stderr);
        return kExitNoDisplay;
    }

    // Qt reads its own options (-platform, -style, ...) from what is left.
    std::vector<std::string> passedOn = commandLine.passedOn;
    std::vector<char*> qtArguments;
    qtArguments.reserve(passedOn.size() + 1);
    for (std::string& argument : passedOn) qtArguments.push_back(argument.data());
    qtArguments.push_back(nullptr);
    int qtArgumentCount = static_cast<int>(passedOn.size());

    QApplication application(qtArgumentCount, qtArguments.data());
    QApplication::setApplicationName("Postvane");
    QApplication::setDesktopFileName("postvane");
    QApplication::setWindowIcon(programIcon());

    TFMain FMain(StartOptions{commandLine.configDirectory});
    // Logging out, shutting down and the signals a service manager or a
    // closing terminal sends end the run as the user would not: saved, but
    // without QUIT.
    TerminationSignals terminationSignals([&FMain](int) { FMain.endWithoutQuit(); });
#if QT_CONFIG(sessionmanager)
    QObject::connect(&application, &QGuiApplication::commitDataRequest, &FMain,
                     [&FMain](QSessionManager&) { FMain.endWithoutQuit(); });
#endif
    FMain.show();
    QApplication::exec();
    return FMain.finishRun();
}
