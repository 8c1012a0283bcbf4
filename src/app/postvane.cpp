// The program entry: picks the mode from the command line. The command-line
// mode runs here, without Qt; the desktop program is a part of its own,
// loaded only once a window is to be shown (desktop_part.h).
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
#include "desktop_part.h"

namespace {

constexpr int kExitUsage = 2;
constexpr int kExitNoDisplay = 1;

}  // namespace

int main(int argc, char** argv) {
    using namespace postvane;
    installOutOfMemoryHandler();
    const ProgramArguments arguments =
        readProgramArguments(std::vector<std::string_view>(argv, argv + std::max(argc, 0)));
    // The command-line mode needs no display and no Qt.
    if (arguments.mode == ProgramMode::CommandLine) return runCommandLine(arguments);

    decipherTextTable();
    if (arguments.error) {
        std::fprintf(stderr, "postvane: %s\n%s", arguments.error->c_str(),
                     std::string(usageText()).c_str());
        return kExitUsage;
    }
    if (arguments.desktop.help) {
        std::fputs(std::string(usageText()).c_str(), stdout);
        return 0;
    }
    if (!displayAvailable()) {
        std::fputs(ownText(OwnText::NoDisplay), stderr);
        return kExitNoDisplay;
    }
    return runDesktopPart(argc, argv);
}
