// The program entry: picks the mode from the command line, then runs the
// desktop program with its one main window.
#include <QApplication>
#include <QSessionManager>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/command_line_options.h"
#include "core/session/desktop_arguments.h"
#include "core/settings/memory.h"
#include "core/text/text_table.h"
#include "gui/platform/termination_signals.h"
#include "gui/window/main.h"
#include "gui/window/toolbar_icons.h"

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitNoDisplay = 1;

}  // namespace

int main(int argc, char** argv) {
    using namespace postvane;
    // The command-line mode is chosen here, before any Qt object exists, so
    // that it runs without a display.
    if (isCommandLineInvocation(argc, argv)) return runCommandLine(argc, argv);

    installOutOfMemoryHandler();
    decipherTextTable();

    const DesktopArguments commandLine =
        parseDesktopArguments(std::vector<std::string>(argv, argv + argc));
    if (commandLine.error) {
        std::fprintf(stderr, "postvane: %s\n%s", commandLine.error->c_str(),
                     std::string(usageText()).c_str());
        return kExitUsage;
    }
    if (commandLine.help) {
        std::fputs(std::string(usageText()).c_str(), stdout);
        return 0;
    }

    if (!displayAvailable()) {
        std::fputs(
            "postvane: no display to show the window on ($DISPLAY and $WAYLAND_DISPLAY are "
            "empty).\nStart it from a desktop session, or under xvfb-run.\n",
            stderr);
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
