#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/filters/filter_set.h"
#include "core/settings/accounts_file.h"
#include "core/text/text_entries.h"
#include "support/pop3_transcript.h"
#include "support/scripted_peer.h"
#include "support/temp_dir.h"

namespace postvane::test {

// A settings directory for one run of the command line: the accounts file
// (under the name the program uses) holds the given accounts, and a filters
// file is written only when asked for.
class CliSettings {
public:
    // `displayLines` is the number of body lines --preview fetches.
    explicit CliSettings(const std::vector<Account>& accounts, int currentAccount = 0,
                         int displayLines = 0, std::int32_t maxMessages = kDefaultMaxMessages);

    // Writes the filters file as the desktop saves it.
    void writeFilters(const FilterSet& filters) const;

    std::string directory() const { return dir_.path().string(); }
    std::string accountsPath() const;
    // The arguments "--config-dir <directory>".
    std::vector<std::string> configArguments() const { return {"--config-dir", directory()}; }

private:
    TempDir dir_;
};

// An account for `host` ("address:port") with the given login.
Account accountFor(std::string host, std::string userName, std::string password,
                   std::string description = "test");

// Writes the extension store of `settings` holding only the secret keys of
// `account`: the source's name and, when given, the command, written as the
// store keeps a value (`\\` stands for one backslash).
void writeSecretKeys(const CliSettings& settings, const Account& account, std::string_view source,
                     std::string_view command = {});

// The conversation of user bob listing an empty mailbox with `password`,
// up to QUIT.
std::vector<PeerStep> emptyListingWith(const std::string& password);

// `first` followed by `rest`.
std::vector<std::string> joined(std::vector<std::string> first,
                                const std::vector<std::string>& rest);

// The text of table entry `number` as a std::string.
std::string entryText(Text entry);

// True when `part` occurs in `text`: what the program printed.
bool contains(const std::string& text, std::string_view part);

}  // namespace postvane::test
