#pragma once

#include <functional>
#include <optional>
#include <string>

#include "core/filters/filter_set.h"
#include "core/filters/message_list.h"
#include "core/mail/pop3_client.h"
#include "core/settings/accounts_file.h"

namespace postvane {

// Entries of the text table that name the program's files.

// Suffix of the copy kept of an accounts file that could not be loaded.
inline constexpr std::string_view kAccountsBackupSuffix = ".bak";

// What the program holds for the whole run, shared by the desktop and the
// command-line modes. The names are those the program's commands use.
struct ApplicationState {
    postvane::Settings Settings = newSettings();
    std::string AccountsPath;
    postvane::FilterSet FilterSet = newFilterSet();
    std::string FiltersPath;
    std::string HelpPath;
    postvane::MessageList MessageList = newMessageList();
    // The logged-in connection between operations; none when not connected.
    std::optional<Pop3Client> Client;
    bool IsConnected = false;
    bool WinsockStarted = false;
    // The accounts file existed but did not load; it is kept as a backup
    // before the first save replaces it.
    bool accountsBackupPending = false;
};

// Starts the socket layer; true when it can be used. POSIX sockets need no
// start, so the real starter always succeeds; tests install a failing one.
using SocketLayerStarter = std::function<bool()>;
// Installs `starter` (an empty one restores the real one) and returns the one
// it replaces.
SocketLayerStarter setSocketLayerStarter(SocketLayerStarter starter);

// Starts the socket layer unless WinsockStarted is set, and sets the flag only
// when the start succeeded. A failure is silent.
void StartWinsock(ApplicationState& state);
// Clears WinsockStarted when it is set. Sockets are not touched.
void StopWinsock(ApplicationState& state);

// Sets AccountsPath and FiltersPath to the files of the settings directory:
// `chosenDirectory` (the --config-dir option) when given, else the one
// chooseSettingsDirectory picks for this process. Without any directory the
// bare file names are used (the working directory).
void setSettingsPaths(ApplicationState& state, const std::optional<std::string>& chosenDirectory);

// Sets HelpPath to the help file beside the program (just its name when the
// program's path is unknown).
void setHelpPath(ApplicationState& state);

// loadSettings from AccountsPath into Settings. When it fails although a file
// (of any kind) is at AccountsPath, remembers that the file must be kept
// before it is first replaced. Returns loadSettings' result (1 or 0).
int loadAccountsFile(ApplicationState& state);

// saveSettings of Settings to AccountsPath. The first save after a failed
// load first moves the unloadable file to AccountsPath + ".bak" (replacing an
// older backup), so that whatever it held is not lost; this happens once and
// silently. Returns saveSettings' result (1 or 0); on 0, `error` (when given)
// holds the reason as an errno value.
int saveAccountsFile(ApplicationState& state, int* error = nullptr);

// The account at currentAccount, or null when there is none at that index.
const Account* currentAccount(const ApplicationState& state);

}  // namespace postvane
