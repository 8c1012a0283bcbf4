/*
 * Turns a web address or a local path into an argument list and starts the program it names. Both
 * openers build the list, return false when it is empty, then hand it to the installed starter or,
 * without one, to QProcess.
 */
#include "gui/platform/browser.h"

#include <QProcess>
#include <QStringList>
#include <cstdlib>
#include <optional>
#include <utility>

#include "core/desktop/browser_command.h"
#include "core/desktop/file_opener.h"
#include "gui/platform/qt_text.h"

namespace postvane {

namespace {

ProgramStarter& installedStarter() {
    static ProgramStarter starter;
    return starter;
}

// Needs at least one argument, which both callers check, because front() on an empty list is
// undefined.
bool startDetached(const std::vector<std::string>& arguments) {
    QStringList rest;
    for (std::size_t i = 1; i < arguments.size(); ++i) rest << decodeText(arguments[i]);
    return QProcess::startDetached(decodeText(arguments.front()), rest);
}

}  // namespace

ProgramStarter setProgramStarter(ProgramStarter starter) {
    return std::exchange(installedStarter(), std::move(starter));
}

bool OpenWebPage(std::string_view address) {
    // An unset variable is passed on as nullopt, so it stays distinct from one that is set but
    // empty.
    const char* variable = std::getenv("BROWSER");
    const std::string commandTemplate = browserCommandTemplate(
        variable != nullptr ? std::optional<std::string>(variable) : std::nullopt);
    const std::vector<std::string> arguments = browserArguments(commandTemplate, address);
    if (arguments.empty()) return false;
    if (ProgramStarter starter = installedStarter()) return starter(arguments);
    return startDetached(arguments);
}

bool OpenLocalFile(std::string_view path) {
    const std::vector<std::string> arguments = fileOpenerArguments(path);
    if (arguments.empty()) return false;
    if (ProgramStarter starter = installedStarter()) return starter(arguments);
    return startDetached(arguments);
}

}  // namespace postvane
