#include "core/session/application_state.h"

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <string_view>
#include <utility>

#include "core/settings/program_path.h"
#include "core/settings/settings_directory.h"
#include "core/text/text_table.h"

namespace postvane {
namespace {

SocketLayerStarter& socketLayerStarter() {
    static SocketLayerStarter starter;
    return starter;
}

std::string pathIn(const std::optional<std::string>& directory, std::string_view name) {
    if (!directory || directory->empty()) return std::string(name);
    std::string path = *directory;
    if (path.back() != '/') path += '/';
    path += name;
    return path;
}

bool somethingAt(const std::string& path) {
    struct stat status {};
    return lstat(path.c_str(), &status) == 0;
}

}  // namespace

SocketLayerStarter setSocketLayerStarter(SocketLayerStarter starter) {
    return std::exchange(socketLayerStarter(), std::move(starter));
}

void StartWinsock(ApplicationState& state) {
    if (state.WinsockStarted) return;
    const SocketLayerStarter& starter = socketLayerStarter();
    if (!starter || starter()) state.WinsockStarted = true;
}

void StopWinsock(ApplicationState& state) {
    if (state.WinsockStarted) state.WinsockStarted = false;
}

void setSettingsPaths(ApplicationState& state, const std::optional<std::string>& chosenDirectory) {
    const std::array<std::string_view, 2> names = {textEntry(Text::AccountsFileName),
                                                   textEntry(Text::FiltersFileName)};
    std::optional<std::string> directory =
        chooseSettingsDirectory(SettingsLocation::fromEnvironment(chosenDirectory), names);
    state.AccountsPath = pathIn(directory, names[0]);
    state.FiltersPath = pathIn(directory, names[1]);
}

void setHelpPath(ApplicationState& state) {
    std::optional<std::string> path = ProgramFilePath(textEntry(Text::HelpFileName));
    state.HelpPath = path ? *path : std::string(textEntry(Text::HelpFileName));
}

int loadAccountsFile(ApplicationState& state) {
    int loaded = loadSettings(state.AccountsPath, state.Settings);
    if (loaded != 1 && somethingAt(state.AccountsPath)) state.accountsBackupPending = true;
    return loaded;
}

int saveAccountsFile(ApplicationState& state, int* error) {
    if (state.accountsBackupPending) {
        state.accountsBackupPending = false;
        const std::string backup = state.AccountsPath + std::string(kAccountsBackupSuffix);
        std::rename(state.AccountsPath.c_str(), backup.c_str());
    }
    return saveSettings(state.AccountsPath, state.Settings, error);
}

const Account* currentAccount(const ApplicationState& state) {
    return state.Settings.accounts.itemAt(state.Settings.currentAccount);
}

}  // namespace postvane
