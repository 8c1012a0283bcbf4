#pragma once

#include <optional>
#include <string>

#include "core/filters/filter_set.h"
#include "core/filters/message_list.h"
#include "core/mail/pop3_client.h"
#include "core/settings/accounts_file.h"
#include "core/settings/extension_store.h"

namespace postvane {

// Suffix of the copy kept of an accounts file that could not be loaded.
inline constexpr std::string_view kAccountsBackupSuffix = ".bak";

// What the mail session of a run holds (MailSession), whichever front end
// drives it. The names are those the window's commands use.
struct ApplicationState {
    postvane::Settings Settings = newSettings();
    std::string AccountsPath;
    postvane::FilterSet FilterSet = newFilterSet();
    std::string FiltersPath;
    // The settings beyond the accounts and filters files (postvane.ini).
    ExtensionStore Extensions;
    std::string ExtensionsPath;
    std::string HelpPath;
    postvane::MessageList MessageList = newMessageList();
    // The logged-in connection between operations; none when not connected.
    // Holding one is what "connected" means (MailSession::connected).
    std::optional<Pop3Client> Client;
};

// Saves Extensions to ExtensionsPath (ExtensionStore::save). The window
// calls it when a dialog's OK changed a key; the command line never does.
StoreSave saveExtensions(ApplicationState& state);

// The help file where findDataFile finds it for the running program, or none
// when it is not there.
std::optional<std::string> installedHelpFile();

// Sets HelpPath to installedHelpFile(); when the file is not found, to where
// it would be beside the program (just its name when the program's path is
// unknown).
void setHelpPath(ApplicationState& state);

}  // namespace postvane
