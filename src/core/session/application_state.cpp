/*
 * Locates the help file under the name the text table gives; helpFileLocation falls back to a path
 * that may not exist, so its result is fit for showing but does not prove there is a file.
 */
#include "core/session/application_state.h"

#include <string_view>

#include "core/settings/program_path.h"
#include "core/text/text_table.h"

namespace postvane {

std::optional<std::string> installedHelpFile() {
    const std::optional<std::string> program = programPath();
    if (!program) return std::nullopt;
    return findDataFile(*program, textEntry(Text::HelpFileName));
}

std::string helpFileLocation() {
    if (std::optional<std::string> found = installedHelpFile()) return *found;
    std::optional<std::string> path = ProgramFilePath(textEntry(Text::HelpFileName));
    return path ? *path : std::string(textEntry(Text::HelpFileName));
}

}  // namespace postvane
