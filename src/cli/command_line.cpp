#include "cli/command_line.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/interrupt_signal.h"
#include "cli/message_table.h"
#include "cli/output_check.h"
#include "cli/terminal_host.h"
#include "cli/tsv_fields.h"
#include "core/filters/filters_file.h"
#include "core/mail/host_cache.h"
#include "core/mail/wait_control.h"
#include "core/session/operations.h"
#include "core/session/session_warnings.h"
#include "core/settings/accounts_file.h"
#include "core/settings/memory.h"
#include "core/settings/settings_directory.h"
#include "core/text/text_table.h"

#ifndef POSTVANE_VERSION
#define POSTVANE_VERSION "unknown"
#endif

namespace postvane {
namespace {

// Entries of the text table that name the settings files and the empty
// mailbox.

constexpr std::string_view kProgramName = "postvane";

// Everything one run holds. The connection, when still open, is dropped
// without QUIT when the run ends.
struct Session {
    const CommandLineOptions& options;
    std::ostream& out;
    std::ostream& err;
    Settings settings = newSettings();
    FilterSet filters = newFilterSet();
    MessageList messages = newMessageList();
    TerminalHost host;
    std::string accountsPath;
    const Account* account = nullptr;
    std::optional<Pop3Client> client;
    // What the listing found; its client is moved to `client`.
    ListOutcome listing;

    Session(const CommandLineOptions& o, std::ostream& output, std::ostream& errors)
        : options(o), out(output), err(errors), host(o.verbose ? &errors : nullptr) {}
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Writes "postvane: <text>" as one line to standard error and returns
    // `status`.
    ExitStatus fail(ExitStatus status, std::string_view text) {
        err << kProgramName << ": " << terminalSafeText(text) << '\n' << std::flush;
        return status;
    }

    // `status`, or ServerFailed with its line when standard output did not
    // take everything written to it.
    ExitStatus checkedOutput(ExitStatus status) {
        if (std::optional<std::string> reason = outputFailure(out)) {
            return fail(ExitStatus::ServerFailed, "cannot write standard output: " + *reason);
        }
        return status;
    }
};

// The directory of the settings files: --config-dir as given (it is not
// created: this mode makes nothing), else the program's usual choice.
std::optional<std::string> settingsDirectory(const CommandLineOptions& options) {
    if (options.configDirectory) return options.configDirectory;
    const std::array<std::string_view, 2> names = {textEntry(Text::AccountsFileName),
                                                   textEntry(Text::FiltersFileName)};
    return findSettingsDirectory(SettingsLocation::fromEnvironment(std::nullopt), names);
}

// Reads the accounts file (it must exist and hold an account) and the filters
// file (without one every filter is off, as on the desktop).
std::optional<ExitStatus> loadConfiguration(Session& session) {
    std::optional<std::string> directory = settingsDirectory(session.options);
    if (!directory) {
        return session.fail(ExitStatus::SettingsProblem,
                            "no settings directory: neither the program's directory nor a home "
                            "directory is known");
    }
    session.accountsPath = *directory + "/" + textEntry(Text::AccountsFileName);
    if (loadSettings(session.accountsPath, session.settings) != 1) {
        return session.fail(ExitStatus::SettingsProblem,
                            "cannot read the accounts file " + session.accountsPath +
                                " (missing, unreadable or not an accounts file)");
    }
    if (session.settings.accounts.itemCount() == 0) {
        return session.fail(ExitStatus::SettingsProblem,
                            "no accounts in the accounts file " + session.accountsPath);
    }
    loadFilters(session.filters, *directory + "/" + textEntry(Text::FiltersFileName));
    return std::nullopt;
}

// The account --account names: an index when it is a number below the
// account count, else the first account with that description; without
// --account, the current one.
const Account* chooseAccount(const Settings& settings, const std::optional<std::string>& wanted) {
    if (!wanted) return settings.accounts.itemAt(settings.currentAccount);
    int index = -1;
    auto [end, error] = std::from_chars(wanted->data(), wanted->data() + wanted->size(), index);
    if (error == std::errc() && end == wanted->data() + wanted->size() && index >= 0 &&
        wanted->front() != '-' && index < settings.accounts.itemCount()) {
        return settings.accounts.itemAt(index);
    }
    for (const Account& account : settings.accounts) {
        if (account.description == *wanted) return &account;
    }
    return nullptr;
}

std::string reasonSuffix(NetFailure failure) {
    if (failure == NetFailure::None || failure == NetFailure::Cancelled) return {};
    return std::string(" (") + netFailureText(failure) + ")";
}

// The line for a failure after login while doing `what`; `failure` is the
// connection's (None when the server refused a command).
ExitStatus serverFailure(Session& session, std::string_view what, NetFailure failure) {
    std::string text;
    if (failure == NetFailure::TimedOut) {
        text = "the server sent nothing for " + std::to_string(session.options.timeoutSeconds) +
               " seconds while " + std::string(what) + " (timed out)";
    } else if (failure == NetFailure::ReplyTimedOut) {
        text = "the server did not complete a reply within " +
               std::to_string(session.options.timeoutSeconds * kReplyTimeFactor) +
               " seconds while " + std::string(what) + " (timed out)";
    } else if (failure != NetFailure::None) {
        text =
            "the connection to the server broke while " + std::string(what) + reasonSuffix(failure);
    } else {
        text = "the server refused a command while " + std::string(what);
    }
    return session.fail(ExitStatus::ServerFailed, text);
}

// Ends the run after Ctrl-C: the connection goes without QUIT, so nothing
// deleted over it is committed.
ExitStatus interrupted(Session& session) {
    session.client.reset();
    return session.fail(ExitStatus::Interrupted,
                        "interrupted; the connection was dropped without QUIT");
}

// How many messages the listing would have held but for the list's limit.
long unlistedCount(const Session& session) {
    if (!session.listing.listFull) return 0;
    const long wanted = std::min<long>(session.listing.messageCount, session.settings.maxMessages);
    return std::max<long>(wanted - kMaxListItems, 0);
}

// Tells the user that the list's limit cut the listing short.
void noteListLimit(Session& session) {
    if (unlistedCount(session) == 0) return;
    session.err << kProgramName << ": "
                << listLimitNote(kMaxListItems, kMaxListItems + unlistedCount(session)) << '\n'
                << std::flush;
}

// The last line of a readable report when the listing was cut short.
std::string unjudgedLine(const Session& session) {
    const long left = unlistedCount(session);
    if (left == 0) return {};
    return std::to_string(left) + " more message(s) after message " +
           std::to_string(kMaxListItems) + " were not listed and not judged.\n";
}

// Logs in and lists the messages as the list operation does. On failure the
// exit status, with its line written.
std::optional<ExitStatus> listMessages(Session& session) {
    session.listing = listOperation(session.host, *session.account, session.messages,
                                    session.settings, session.filters);
    session.client = std::move(session.listing.client);
    session.listing.client.reset();
    if (interruptRequested()) return interrupted(session);
    if (session.client) {
        noteListLimit(session);
        return std::nullopt;
    }
    // The box gives the reason on lines of its own; the line written here
    // gives it in parentheses.
    const ListOutcome& listing = session.listing;
    const std::string reason = reasonSuffix(listing.failure);
    switch (listing.result) {
        case ListResult::ConnectFailed:
            return session.fail(ExitStatus::ServerUnreachable,
                                textEntry(Text::ConnectFailed) + reason);
        case ListResult::LoginFailed:
            return session.fail(ExitStatus::LoginRefused, textEntry(Text::LoginFailed) + reason);
        default:
            return serverFailure(session, "listing the messages", listing.failure);
    }
}

// Ends the connection with QUIT. Not accepted when it was interrupted, the
// connection failed on the way or the server refused it: then the server has
// not carried out the deletions.
QuitOutcome quit(Session& session) {
    QuitOutcome outcome = quitOperation(session.host, *std::exchange(session.client, std::nullopt));
    if (interruptRequested()) outcome.accepted = false;
    return outcome;
}

ExitStatus runList(Session& session) {
    if (std::optional<ExitStatus> failed = listMessages(session)) return *failed;
    if (!quit(session).accepted && interruptRequested()) return interrupted(session);
    if (session.options.tsv) {
        for (const MessageSummary& summary : session.messages) session.out << tsvLine(summary);
    } else if (session.messages.itemCount() == 0) {
        session.out << textEntry(Text::NoMessages) << '\n';
    } else {
        session.out << messageTable(session.messages) << unjudgedLine(session);
    }
    return session.checkedOutput(ExitStatus::Success);
}

// Lists messages 1 to N (never beyond maxMessages) and returns summary N, or
// null with the exit status in `status`.
MessageSummary* listUpTo(Session& session, std::optional<ExitStatus>& status) {
    const long wanted = session.options.messageNumber;
    const std::int32_t limit = session.settings.maxMessages;
    // Only in memory: this mode never writes the settings.
    session.settings.maxMessages = static_cast<std::int32_t>(std::min<long>(limit, wanted));
    status = listMessages(session);
    if (status) return nullptr;
    for (MessageSummary& summary : session.messages) {
        if (summary.number == wanted) return &summary;
    }
    session.client.reset();
    if (session.listing.listFull && wanted > kMaxListItems) {
        status = session.fail(ExitStatus::ServerFailed, "message " + std::to_string(wanted) +
                                                            " lies beyond what the list holds (" +
                                                            std::to_string(kMaxListItems) +
                                                            " messages)");
    } else if (wanted > limit) {
        status =
            session.fail(ExitStatus::ServerFailed, "message " + std::to_string(wanted) +
                                                       " lies beyond the Max Messages setting (" +
                                                       std::to_string(limit) + ")");
    } else {
        status = session.fail(ExitStatus::ServerFailed,
                              "there is no message " + std::to_string(wanted) + " on the server");
    }
    return nullptr;
}

ExitStatus runHeaders(Session& session) {
    std::optional<ExitStatus> status;
    MessageSummary* summary = listUpTo(session, status);
    if (summary == nullptr) return *status;
    if (!quit(session).accepted && interruptRequested()) return interrupted(session);
    const std::string& text = summary->headerText.value_or(std::string());
    session.out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return session.checkedOutput(ExitStatus::Success);
}

ExitStatus runPreview(Session& session) {
    std::optional<ExitStatus> status;
    MessageSummary* summary = listUpTo(session, status);
    if (summary == nullptr) return *status;
    const OperationOutcome fetched =
        retrieveOperation(session.host, *session.client, *summary, session.settings);
    if (fetched.cancelled || interruptRequested()) return interrupted(session);
    if (!summary->bodyPreview) {
        session.client.reset();
        return serverFailure(session,
                             "fetching message " + std::to_string(session.options.messageNumber),
                             fetched.failure);
    }
    if (!quit(session).accepted && interruptRequested()) return interrupted(session);
    const std::string& text = *summary->bodyPreview;
    session.out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return session.checkedOutput(ExitStatus::Success);
}

// What is printed of a message that was deleted.
struct DeletedLine {
    std::int32_t number;
    std::string sender;
    std::string subject;
};

ExitStatus runDeleteMarked(Session& session) {
    if (std::optional<ExitStatus> failed = listMessages(session)) return *failed;
    std::vector<DeletedLine> marked;
    for (const MessageSummary& summary : session.messages) {
        if (summary.mark == DeletionMark::MarkedForDeletion) {
            marked.push_back(
                {summary.number, summary.sender.value_or(""), summary.subject.value_or("")});
        }
    }
    if (!marked.empty()) {
        const OperationOutcome outcome =
            deleteOperation(session.host, *session.client, session.messages);
        if (outcome.cancelled || interruptRequested()) return interrupted(session);
    }
    // What deleteOperation took out of the list is what the server accepted.
    std::vector<DeletedLine> deleted;
    for (DeletedLine& line : marked) {
        bool stillListed = std::any_of(
            session.messages.begin(), session.messages.end(),
            [&](const MessageSummary& summary) { return summary.number == line.number; });
        if (!stillListed) deleted.push_back(std::move(line));
    }
    const std::size_t refused = marked.size() - deleted.size();
    // What QUIT will commit is on record first: when it cannot be written the
    // connection goes without QUIT, so nothing is deleted unreported.
    for (const DeletedLine& line : deleted) {
        session.out << line.number << "  " << terminalSafeText(line.sender) << "  "
                    << terminalSafeText(line.subject) << '\n';
    }
    if (session.checkedOutput(ExitStatus::Success) != ExitStatus::Success) {
        session.client.reset();
        return ExitStatus::ServerFailed;
    }
    if (const QuitOutcome ended = quit(session); !ended.accepted) {
        if (interruptRequested()) return interrupted(session);
        if (!deleted.empty()) {
            return serverFailure(session,
                                 "ending the connection with QUIT; the deletions may "
                                 "not have been made",
                                 ended.failure);
        }
    }
    session.out << deleted.size() << " message(s) deleted.\n" << unjudgedLine(session);
    if (session.checkedOutput(ExitStatus::Success) != ExitStatus::Success) {
        return ExitStatus::ServerFailed;
    }
    if (refused > 0) {
        return session.fail(
            ExitStatus::ServerFailed,
            "the server refused to delete " + std::to_string(refused) + " marked message(s)");
    }
    return ExitStatus::Success;
}

}  // namespace

ExitStatus runCommandLine(const CommandLineOptions& options, std::ostream& out, std::ostream& err) {
    Session session(options, out, err);
    if (options.action == CommandAction::Help) {
        out << usageText();
        return session.checkedOutput(ExitStatus::Success);
    }
    if (options.action == CommandAction::Version) {
        out << kProgramName << ' ' << POSTVANE_VERSION << '\n';
        return session.checkedOutput(ExitStatus::Success);
    }
    if (std::optional<ExitStatus> failed = loadConfiguration(session)) return *failed;
    session.account = chooseAccount(session.settings, options.account);
    if (session.account == nullptr) {
        const int count = session.settings.accounts.itemCount();
        return session.fail(ExitStatus::SettingsProblem,
                            "no account '" + options.account.value_or("") + "' in " +
                                session.accountsPath + " (it holds " + std::to_string(count) +
                                " account(s), indexes 0 to " + std::to_string(count - 1) + ")");
    }
    createHostCache(kHostCacheCapacity);
    setWaitTimeoutSeconds(options.timeoutSeconds);
    switch (options.action) {
        case CommandAction::List:
            return runList(session);
        case CommandAction::Headers:
            return runHeaders(session);
        case CommandAction::Preview:
            return runPreview(session);
        case CommandAction::DeleteMarked:
            return runDeleteMarked(session);
        default:
            return ExitStatus::BadCommandLine;
    }
}

int runCommandLine(const ProgramArguments& arguments) {
    installOutOfMemoryHandler();
    if (arguments.error) {
        std::cerr << kProgramName << ": " << terminalSafeText(*arguments.error) << " (see "
                  << kProgramName << " --help)\n";
        return static_cast<int>(ExitStatus::BadCommandLine);
    }
    installInterruptHandler();
    return static_cast<int>(runCommandLine(arguments.commandLine, std::cout, std::cerr));
}

}  // namespace postvane
