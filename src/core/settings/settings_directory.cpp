/*
 * Decides where the settings files live, from inputs that fromEnvironment gathers beforehand so
 * that the decision itself never reads the environment. findSettingsDirectory decides and only
 * looks at the disk; chooseSettingsDirectory calls it and then creates what is missing, so the two
 * cannot disagree about the order of preference.
 */
#include "core/settings/settings_directory.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/settings/program_path.h"

namespace postvane {
namespace {

constexpr auto kPrivateDirectoryPermissions = std::filesystem::perms::owner_all;

std::optional<std::string> environmentValue(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable gives nullopt and an empty one an empty string; userConfigDirectory passes
    // over both.
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

bool holdsAny(const std::string& directory, std::span<const std::string_view> fileNames) {
    // With an error_code, a missing or unreadable path counts as false instead of throwing, and
    // the search goes on to the next name.
    std::error_code ignored;
    for (std::string_view name : fileNames) {
        if (std::filesystem::is_regular_file(std::filesystem::path(directory) / name, ignored)) {
            return true;
        }
    }
    return false;
}

// Creates `directory` and its parents; new ones are readable by the owner only.
void createPrivateDirectory(const std::string& directory) {
    std::error_code error;
    // This follows symbolic links, so a link to a directory counts as existing and nothing behind
    // it is changed.
    if (std::filesystem::is_directory(directory, error)) return;
    std::filesystem::path made;
    for (const auto& part : std::filesystem::path(directory)) {
        made /= part;
        // True only when this call made the directory, so existing parents keep their permissions.
        // For /home/u/.config/postvane with .config present, only postvane is set to 0700. An
        // error does not end the loop or reach the caller.
        if (std::filesystem::create_directory(made, error)) {
            std::filesystem::permissions(made, kPrivateDirectoryPermissions,
                                         std::filesystem::perm_options::replace, error);
        }
    }
}

std::optional<std::string> userConfigDirectory(const SettingsLocation& location) {
    // The test for empty must come before front(), which is undefined on an empty string.
    if (location.xdgConfigHome && !location.xdgConfigHome->empty() &&
        location.xdgConfigHome->front() == '/') {
        return *location.xdgConfigHome;
    }
    if (location.home && !location.home->empty()) return *location.home + "/.config";
    return std::nullopt;
}

}  // namespace

SettingsLocation SettingsLocation::fromEnvironment(std::optional<std::string> chosenDirectory) {
    SettingsLocation location;
    location.chosenDirectory = std::move(chosenDirectory);
    // The qualification is needed: inside the struct the plain name would find the data member,
    // not the function.
    location.programDirectory = postvane::programDirectory();
    location.xdgConfigHome = environmentValue("XDG_CONFIG_HOME");
    location.home = environmentValue("HOME");
    return location;
}

std::optional<std::string> findSettingsDirectory(const SettingsLocation& location,
                                                 std::span<const std::string_view> fileNames) {
    if (location.chosenDirectory && !location.chosenDirectory->empty()) {
        return location.chosenDirectory;
    }
    if (location.programDirectory && holdsAny(*location.programDirectory, fileNames)) {
        return location.programDirectory;
    }
    const auto config = userConfigDirectory(location);
    if (!config) return location.programDirectory;
    return *config + "/" + std::string(kConfigFolderName);
}

std::optional<std::string> chooseSettingsDirectory(const SettingsLocation& location,
                                                   std::span<const std::string_view> fileNames) {
    std::optional<std::string> directory = findSettingsDirectory(location, fileNames);
    // The program's own directory exists already; only the other choices may
    // have to be made.
    if (directory && directory != location.programDirectory) createPrivateDirectory(*directory);
    return directory;
}

}  // namespace postvane
