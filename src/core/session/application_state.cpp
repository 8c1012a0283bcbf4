#include "core/session/application_state.h"

#include <string_view>

#include "core/settings/program_path.h"
#include "core/text/text_table.h"

namespace postvane {

StoreSave saveExtensions(ApplicationState& state) {
    return state.Extensions.save(state.ExtensionsPath);
}

std::optional<std::string> installedHelpFile() {
    const std::optional<std::string> program = programPath();
    if (!program) return std::nullopt;
    return findDataFile(*program, textEntry(Text::HelpFileName));
}

void setHelpPath(ApplicationState& state) {
    if (std::optional<std::string> found = installedHelpFile()) {
        state.HelpPath = *found;
        return;
    }
    std::optional<std::string> path = ProgramFilePath(textEntry(Text::HelpFileName));
    state.HelpPath = path ? *path : std::string(textEntry(Text::HelpFileName));
}

}  // namespace postvane
