// The desktop part: the desktop program with its one main window, loaded by
// the program entry (postvane.cpp) once it has found a display. It holds a
// core of its own, so it makes its own start: the out-of-memory handler, the
// text table and the arguments, read again from the program's own.
#include <QApplication>
#include <QSessionManager>
#include <algorithm>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/session/program_arguments.h"
#include "core/settings/memory.h"
#include "core/text/text_table.h"
#include "desktop_part.h"
#include "gui/platform/termination_signals.h"
#include "gui/window/main_window.h"
#include "gui/window/toolbar_icons.h"

// The one name the part shows the program; everything else in it is hidden.
extern "C" __attribute__((visibility("default"))) int postvane_run_desktop(int argc, char** argv) {
    using namespace postvane;
    installOutOfMemoryHandler();
    decipherTextTable();
    const ProgramArguments arguments =
        readProgramArguments(std::vector<std::string_view>(argv, argv + std::max(argc, 0)));
    const DesktopOptions& commandLine = arguments.desktop;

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

// The program calls the part through this type.
static_assert(std::is_same_v<decltype(&postvane_run_desktop), postvane::DesktopEntry>);
