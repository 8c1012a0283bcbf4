#pragma once

#include <optional>
#include <string>

#include "core/filters/filter_set.h"
#include "core/filters/message_list.h"
#include "core/settings/accounts_file.h"
#include "core/settings/extension_store.h"

namespace postvane {

// Suffix of the copy kept of an accounts file that could not be loaded.
inline constexpr std::string_view kAccountsBackupSuffix = ".bak";

// What the mail session of a run holds (MailSession, which keeps it to
// itself), whichever front end drives it.
struct ApplicationState {
    postvane::Settings Settings = newSettings();
    std::string AccountsPath;
    postvane::FilterSet FilterSet = newFilterSet();
    std::string FiltersPath;
    // The settings beyond the accounts and filters files (postvane.ini).
    ExtensionStore Extensions;
    std::string ExtensionsPath;
    postvane::MessageList MessageList = newMessageList();
};

// The help file where findDataFile finds it for the running program, or none
// when it is not there.
std::optional<std::string> installedHelpFile();

// installedHelpFile(); when the file is not found, where it would be beside
// the program (just its name when the program's path is unknown).
std::string helpFileLocation();

}  // namespace postvane
