#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace postvane {

// Name of the folder under the user's configuration directory.
inline constexpr std::string_view kConfigFolderName = "postvane";

// What the choice of the settings directory depends on; fromEnvironment()
// fills it from the running process, tests fill it by hand.
struct SettingsLocation {
    // A directory the user named (the --config-dir option); overrides all.
    std::optional<std::string> chosenDirectory;
    // The directory of the program file.
    std::optional<std::string> programDirectory;
    // $XDG_CONFIG_HOME and $HOME as the environment has them.
    std::optional<std::string> xdgConfigHome;
    std::optional<std::string> home;

    static SettingsLocation fromEnvironment(std::optional<std::string> chosenDirectory);
};

// The directory the settings files `fileNames` live in:
// 1. the chosen directory, when one was given;
// 2. else the program's directory, when it already holds one of the files
//    (a portable copy: a writable directory alone is not enough, or root
//    would write into /usr/bin and ./run into build/);
// 3. else $XDG_CONFIG_HOME/postvane, or ~/.config/postvane when
//    XDG_CONFIG_HOME is unset, empty or relative.
// Directories of cases 1 and 3 are created (mode 0700) when missing; a failure
// to create one is left for the load and save to report. Without a home the
// program's directory is used after all; none when that is unknown too.
std::optional<std::string> chooseSettingsDirectory(const SettingsLocation& location,
                                                   std::span<const std::string_view> fileNames);

// The same choice for a reader that must leave the disk as it is (the command
// line): nothing is created, so the directory may not exist.
std::optional<std::string> findSettingsDirectory(const SettingsLocation& location,
                                                 std::span<const std::string_view> fileNames);

}  // namespace postvane
