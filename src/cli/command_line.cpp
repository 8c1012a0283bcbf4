#include "cli/command_line.h"

#include <algorithm>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/interrupt_signal.h"
#include "cli/learn_command.h"
#include "cli/message_table.h"
#include "cli/output_check.h"
#include "cli/terminal_host.h"
#include "cli/tsv_fields.h"
#include "core/filters/reason_text.h"
#include "core/headers/message_summary.h"
#include "core/headers/readable_preview.h"
#include "core/session/display_texts.h"
#include "core/session/mail_session.h"
#include "core/session/removal_texts.h"
#include "core/session/session_warnings.h"
#include "core/settings/memory.h"
#include "core/text/own_texts.h"
#include "core/text/text_table.h"

#ifndef POSTVANE_VERSION
#define POSTVANE_VERSION "unknown"
#endif

namespace postvane {
namespace {

constexpr std::string_view kProgramName = "postvane";

// Everything one run holds: the mail session, driven under a terminal
// display, whose cancel flag a Ctrl-C sets while the run lasts. A
// connection still open when the run ends is dropped without QUIT.
struct CommandRun {
    const CommandLineOptions& options;
    std::ostream& out;
    std::ostream& err;
    TerminalHost host;
    MailSession mail;
    // What the listing found (its client is held by `mail`).
    ListOutcome listing;

    CommandRun(const CommandLineOptions& o, std::ostream& output, std::ostream& errors)
        : options(o), out(output), err(errors), host(o.verbose ? &errors : nullptr) {
        forwardInterruptsTo(&mail.context().cancelFlag());
    }
    ~CommandRun() { forwardInterruptsTo(nullptr); }
    CommandRun(const CommandRun&) = delete;
    CommandRun& operator=(const CommandRun&) = delete;

    const MessageList& messages() const { return mail.messages(); }
    const std::string& accountsPath() const { return mail.accountsPath(); }

    // Writes "postvane: <text>" as one line to standard error and returns
    // `status`.
    ExitStatus fail(ExitStatus status, std::string_view text) {
        warn(text);
        return status;
    }
    // Writes "postvane: <text>" as one line to standard error.
    void warn(std::string_view text) {
        err << kProgramName << ": " << terminalSafeText(text) << '\n' << std::flush;
    }

    // `status`, or ServerFailed with its line when standard output did not
    // take everything written to it.
    ExitStatus checkedOutput(ExitStatus status) {
        if (std::optional<std::string> reason = outputFailure(out)) {
            return fail(ExitStatus::ServerFailed, ownText(OwnText::CannotWriteOutput, {*reason}));
        }
        return status;
    }
};

// Reads the accounts file (it must exist and hold an account) and the filters
// file (without one every filter is off, as on the desktop) from the settings
// directory: --config-dir as given, else the program's usual choice. Nothing
// is created: this mode makes nothing.
std::optional<ExitStatus> loadConfiguration(CommandRun& run) {
    if (!run.mail.findSettingsPaths(run.options.configDirectory)) {
        return run.fail(ExitStatus::SettingsProblem, ownText(OwnText::NoSettingsDirectory));
    }
    if (run.mail.loadAccounts() != 1) {
        return run.fail(ExitStatus::SettingsProblem,
                        ownText(OwnText::AccountsUnreadable, {run.accountsPath()}));
    }
    if (run.mail.settings().accounts.itemCount() == 0) {
        return run.fail(ExitStatus::SettingsProblem,
                        ownText(OwnText::NoAccounts, {run.accountsPath()}));
    }
    run.mail.loadFilters();
    // The run goes on with the defaults, but not without a word: a setting
    // lost with the file (a keyring account's source) changes the sign-in.
    if (run.mail.loadExtensions() == StoreLoad::Damaged) {
        run.warn(damagedStoreText(run.mail.extensionsPath()));
    }
    return std::nullopt;
}

// Makes the account --account names current (without it, the current one
// stays); on failure the exit status, with its line written.
std::optional<ExitStatus> chooseAccount(CommandRun& run) {
    const std::optional<std::string>& wanted = run.options.account;
    if ((!wanted || run.mail.chooseAccount(*wanted)) && run.mail.account() != nullptr) {
        return std::nullopt;
    }
    const int count = run.mail.settings().accounts.itemCount();
    return run.fail(
        ExitStatus::SettingsProblem,
        ownText(OwnText::NoSuchAccount, {wanted.value_or(""), run.accountsPath(),
                                         std::to_string(count), std::to_string(count - 1)}));
}

// Refuses to connect with an account whose settings hold a value this
// program does not know, one line each: read as a default, it would sign in
// some other way than the user meant.
std::optional<ExitStatus> refuseUnknownSettings(CommandRun& run) {
    const std::vector<UnknownSetting> unknown = run.mail.unknownSettingsOf(*run.mail.account());
    if (unknown.empty()) return std::nullopt;
    for (const UnknownSetting& setting : unknown) {
        run.warn(unknownSettingText(run.mail.extensionsPath(), setting));
    }
    return ExitStatus::SettingsProblem;
}

// The learned scores of a listing come from the store, read and never
// written here; a store that cannot be read is told and leaves no scores.
void openLearnedForReading(CommandRun& run) {
    if (run.options.action == CommandAction::Headers ||
        run.options.action == CommandAction::Preview)
        return;
    std::string reason;
    const LearnedOpen opened = run.mail.openLearned(LearnedAccess::ReadOnly, &reason);
    if (std::optional<std::string> note =
            learnedOpenNote(opened, run.mail.learnedStorePath(), reason))
        run.warn(*note);
}

std::string reasonSuffix(NetFailure failure) {
    if (failure == NetFailure::None || failure == NetFailure::Cancelled) return {};
    return ownText(OwnText::Parenthesized, {"", netFailureText(failure)});
}

// The line for a connection that could not be made (`unreachable`) or a
// login that failed. The box gives the reasons on lines of its own; the line
// gives them in parentheses. A login the server could not take just now is
// refused all the same (exit status 4), with a line that says so; one that
// broke before the sign-in is a server failure (exit status 5).
template <typename Outcome>
ExitStatus loginFailure(CommandRun& run, bool unreachable, const Outcome& outcome) {
    if (unreachable) {
        return run.fail(ExitStatus::ServerUnreachable,
                        textEntry(Text::ConnectFailed) + reasonSuffix(outcome.failure));
    }
    std::string line = loginRefusalText(outcome.refusal);
    if (!outcome.serverReason.empty()) {
        line = ownText(OwnText::Parenthesized, {line, outcome.serverReason});
    }
    // Nothing was refused when the server broke off before the sign-in: a
    // script must not take it for a wrong password.
    const ExitStatus status = outcome.refusal == LoginRefusal::BrokeBeforeSignIn
                                  ? ExitStatus::ServerFailed
                                  : ExitStatus::LoginRefused;
    return run.fail(status, line + reasonSuffix(outcome.failure));
}

// The line for a secret that could not be had, or for one (or a user name)
// that cannot be sent: not a refused login, since the server was never
// asked.
ExitStatus secretFailure(CommandRun& run, const std::string& failure, bool unsendable) {
    if (unsendable) {
        return run.fail(ExitStatus::SecretUnavailable, ownText(OwnText::NothingSent, {failure}));
    }
    return run.fail(ExitStatus::SecretUnavailable,
                    ownText(OwnText::PasswordNotObtained, {failure}));
}

// The line for a failure after login while doing `what`; `failure` is the
// connection's (None when the server refused a command).
ExitStatus serverFailure(CommandRun& run, std::string_view what, NetFailure failure) {
    std::string text;
    if (failure == NetFailure::TimedOut) {
        text = ownText(OwnText::ServerSilent, {std::to_string(run.options.timeoutSeconds), what});
    } else if (failure == NetFailure::ReplyTimedOut) {
        text = ownText(OwnText::ReplyTooSlow,
                       {std::to_string(run.options.timeoutSeconds * kReplyTimeFactor), what});
    } else if (failure != NetFailure::None) {
        text = ownText(OwnText::ConnectionBrokeWhile, {what}) + reasonSuffix(failure);
    } else {
        text = ownText(OwnText::CommandRefusedWhile, {what});
    }
    return run.fail(ExitStatus::ServerFailed, text);
}

// The line of a run that had nothing to connect to.
ExitStatus notStarted(CommandRun& run) {
    return run.fail(ExitStatus::SettingsProblem, ownText(OwnText::NoAccountToConnect));
}

// Ends the run after Ctrl-C: the connection goes without QUIT, so nothing
// deleted over it is committed. Before a connection was made (while the
// password was obtained, for one) there was nothing to drop, and the line
// must not claim otherwise.
ExitStatus interrupted(CommandRun& run) {
    run.mail.drop();
    if (!run.host.reachedServer()) {
        return run.fail(ExitStatus::Interrupted, ownText(OwnText::InterruptedBeforeServer));
    }
    return run.fail(ExitStatus::Interrupted, ownText(OwnText::InterruptedDropped));
}

// How many messages the listing would have held but for the list's limit.
long unlistedCount(const CommandRun& run) {
    return run.listing.end.unlisted;
}

// Tells the user of each listed message whose header was too long to keep
// whole: its row shows, and the filters judged, only the part that fitted.
void noteCutHeaders(CommandRun& run) {
    for (const MessageSummary& summary : run.messages()) {
        if (!summary.headerCut) continue;
        run.err << kProgramName << ": "
                << ownText(OwnText::CutHeaderNote,
                           {std::to_string(summary.number), ownText(OwnText::HeaderTooLong),
                            std::to_string(summary.headerText.value_or(std::string()).size())})
                << '\n'
                << std::flush;
    }
}

// Tells the user that the list's limit cut the listing short.
void noteListLimit(CommandRun& run) {
    if (unlistedCount(run) == 0) return;
    run.err << kProgramName << ": "
            << listLimitNote(kMaxListItems, kMaxListItems + unlistedCount(run)) << '\n'
            << std::flush;
}

// The last line of a readable report when the listing was cut short.
std::string unjudgedLine(const CommandRun& run) {
    const long left = unlistedCount(run);
    if (left == 0) return {};
    return ownText(OwnText::UnjudgedLine, {std::to_string(left), std::to_string(kMaxListItems)});
}

// Logs in and lists the messages. On failure the exit status, with its line
// written.
std::optional<ExitStatus> listMessages(CommandRun& run, SeenRule rule = SeenRule::ListingIsSeen) {
    std::optional<ListOutcome> listing = run.mail.connectAndList(run.host, rule);
    if (interruptRequested()) return interrupted(run);
    if (!listing) return notStarted(run);
    run.listing = std::move(*listing);
    switch (run.listing.result) {
        case ListResult::Listed:
            noteCutHeaders(run);
            noteListLimit(run);
            return std::nullopt;
        case ListResult::SecretUnavailable:
            return secretFailure(run, run.listing.secretFailure, run.listing.secretUnsendable);
        case ListResult::ConnectFailed:
        case ListResult::LoginFailed:
            return loginFailure(run, run.listing.result == ListResult::ConnectFailed, run.listing);
        default:
            return serverFailure(run, ownText(OwnText::WhileListing), run.listing.failure);
    }
}

// Ends the connection with QUIT. Not accepted when it was interrupted, the
// connection failed on the way or the server refused it: then the server has
// not carried out the deletions.
SessionQuit quit(CommandRun& run) {
    SessionQuit outcome = run.mail.quit(run.host);
    if (interruptRequested()) outcome.accepted = false;
    return outcome;
}

// Tells the user why the listing can say less than usual about what is
// new. That a server has no unique ids at all is how many servers are, and
// is said only with --verbose.
void noteNews(CommandRun& run) {
    const News& news = run.listing.end.news;
    const Account* account = run.mail.account();
    const std::string seenPath = account != nullptr ? run.mail.seenIdsPathOf(*account) : "";
    for (const NewsNote note : news.notes) {
        if (note == NewsNote::NoUniqueIds && !run.options.verbose) continue;
        run.warn(newsNoteText(note, seenPath));
    }
    if (news.saveFailure) run.warn(saveFailedText(seenPath, *news.saveFailure));
}

// The summaries the run prints: every listed one, or with --new those that
// are new.
std::vector<const MessageSummary*> shownMessages(const CommandRun& run) {
    std::vector<const MessageSummary*> shown;
    for (const MessageSummary& summary : run.messages()) {
        if (run.options.action != CommandAction::ListNew || summary.isNew)
            shown.push_back(&summary);
    }
    return shown;
}

void writeTsvLines(CommandRun& run, const std::vector<const MessageSummary*>& shown) {
    const TsvText text = run.options.decode ? TsvText::Decoded : TsvText::Raw;
    for (const MessageSummary* summary : shown) {
        // The eighth field only when asked for: scripts count on seven.
        std::string line = run.options.explain
                               ? withTsvField(tsvLine(*summary, text), reasonText(*summary))
                               : tsvLine(*summary, text);
        if (run.options.score) {
            line = withTsvField(
                line, summary->learned ? std::to_string(summary->learned->score) : std::string());
        }
        run.out << line;
    }
}

// --list and --new: the listing (under --new without making anything seen),
// QUIT, then the lines.
ExitStatus runList(CommandRun& run) {
    const bool onlyNew = run.options.action == CommandAction::ListNew;
    if (std::optional<ExitStatus> failed =
            listMessages(run, onlyNew ? SeenRule::OnlyAsking : SeenRule::ListingIsSeen)) {
        return *failed;
    }
    noteNews(run);
    if (!quit(run).accepted && interruptRequested()) return interrupted(run);
    const std::vector<const MessageSummary*> shown = shownMessages(run);
    if (run.options.tsv) {
        writeTsvLines(run, shown);
    } else if (shown.empty()) {
        run.out << (onlyNew ? std::string(ownText(OwnText::NoNewMessages))
                            : std::string(textEntry(Text::NoMessages)))
                << '\n';
    } else {
        const ReasonColumn reasons =
            run.options.explain ? ReasonColumn::With : ReasonColumn::Without;
        const NewColumn news = run.listing.end.news.known ? NewColumn::With : NewColumn::Without;
        run.out << messageTable(shown, reasons, news) << unjudgedLine(run);
    }
    return run.checkedOutput(ExitStatus::Success);
}

// Prints the readable text of a fetched preview, a line end after it; says
// on standard error when the lines hold no text to read.
ExitStatus printReadable(CommandRun& run, const FetchOutcome& fetched) {
    const ReadablePreview readable = readablePreview(
        fetched.previewHeaders, fetched.summary->bodyPreview.value_or(std::string()));
    if (readable.source == PreviewSource::Nothing) {
        run.err << kProgramName << ": "
                << ownText(OwnText::NothingToRead, {std::to_string(run.options.messageNumber)})
                << '\n';
    }
    if (!readable.text.empty()) run.out << readable.text << '\n';
    return run.checkedOutput(ExitStatus::Success);
}

// Fetches message N alone (its header text, or its preview), ends with QUIT
// and prints the server's bytes as they came, or with --decode the readable
// text of the preview.
ExitStatus runMessage(CommandRun& run, MessagePart part) {
    const long wanted = run.options.messageNumber;
    std::optional<FetchOutcome> fetched = run.mail.fetchMessage(run.host, wanted, part);
    if (interruptRequested()) return interrupted(run);
    if (!fetched) return notStarted(run);
    switch (fetched->result) {
        case FetchResult::Fetched:
            break;
        case FetchResult::SecretUnavailable:
            return secretFailure(run, fetched->secretFailure, fetched->secretUnsendable);
        case FetchResult::ConnectFailed:
        case FetchResult::LoginFailed:
            return loginFailure(run, fetched->result == FetchResult::ConnectFailed, *fetched);
        case FetchResult::NoSuchMessage:
            return run.fail(ExitStatus::ServerFailed,
                            ownText(OwnText::NoSuchMessage, {std::to_string(wanted)}));
        case FetchResult::PreviewFailed:
            return serverFailure(run, ownText(OwnText::WhileFetching, {std::to_string(wanted)}),
                                 fetched->failure);
        case FetchResult::Cancelled:
            return interrupted(run);
        default:
            return serverFailure(run, ownText(OwnText::WhileListing), fetched->failure);
    }
    if (!quit(run).accepted && interruptRequested()) return interrupted(run);
    const MessageSummary& summary = *fetched->summary;
    if (part == MessagePart::Preview && run.options.decode) {
        return printReadable(run, *fetched);
    }
    const std::string& text =
        (part == MessagePart::Headers ? summary.headerText : summary.bodyPreview)
            .value_or(std::string());
    run.out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return run.checkedOutput(ExitStatus::Success);
}

// What is printed of a message that was deleted: its sender and subject as
// the table shows them, decoded.
struct DeletedLine {
    std::int32_t number;
    std::string sender;
    std::string subject;
};

// The line printed for a message that was (or, on a dry run, would be)
// deleted.
void writeDeletedLine(CommandRun& run, const DeletedLine& line) {
    run.out << line.number << "  " << terminalSafeText(line.sender) << "  "
            << terminalSafeText(line.subject) << '\n';
}

// --delete-marked --dry-run: the lines --delete-marked would print, between
// a first and a last line that say nothing was deleted; no DELE is sent.
ExitStatus reportDryRun(CommandRun& run, const std::vector<DeletedLine>& marked) {
    if (!quit(run).accepted && interruptRequested()) return interrupted(run);
    run.out << ownText(OwnText::DryRunFirstLine);
    for (const DeletedLine& line : marked) writeDeletedLine(run, line);
    run.out << ownText(OwnText::DryRunLastLine, {std::to_string(marked.size())})
            << unjudgedLine(run);
    return run.checkedOutput(ExitStatus::Success);
}

ExitStatus runDeleteMarked(CommandRun& run) {
    // It shows only what it deletes: the messages it keeps are not seen.
    if (std::optional<ExitStatus> failed = listMessages(run, SeenRule::OnlyAsking)) {
        return *failed;
    }
    std::vector<DeletedLine> marked;
    for (const MessageSummary& summary : run.messages()) {
        if (summary.mark == DeletionMark::MarkedForDeletion) {
            marked.push_back({summary.number, shownSender(summary), shownSubject(summary)});
        }
    }
    if (run.options.dryRun) return reportDryRun(run, marked);
    DeletionOutcome deletion;
    if (!marked.empty()) {
        deletion = run.mail.deleteMarked(run.host);
        if (deletion.cancelled || interruptRequested()) return interrupted(run);
        // Nothing the server accepted will be deleted: no line names it.
        if (deletion.dropped) {
            return serverFailure(run, ownText(OwnText::WhileDeleting), deletion.failure);
        }
    }
    std::vector<DeletedLine> deleted;
    for (DeletedLine& line : marked) {
        if (std::find(deletion.accepted.begin(), deletion.accepted.end(), line.number) !=
            deletion.accepted.end()) {
            deleted.push_back(std::move(line));
        }
    }
    // What QUIT will commit is on record first: when it cannot be written the
    // connection goes without QUIT, so nothing is deleted unreported.
    for (const DeletedLine& line : deleted) writeDeletedLine(run, line);
    if (run.checkedOutput(ExitStatus::Success) != ExitStatus::Success) {
        run.mail.drop();
        return ExitStatus::ServerFailed;
    }
    const bool pending = run.mail.deletionsPending();
    const SessionQuit ended = quit(run);
    // The log is a second record beside standard output: its failure is told
    // but changes neither the deletions nor the exit status.
    if (ended.logError != 0) {
        run.warn(deletionLogFailedText(run.mail.deletionLogPath(), ended.logError));
    }
    if (!ended.accepted) {
        if (interruptRequested()) return interrupted(run);
        if (pending) {
            return serverFailure(run, ownText(OwnText::WhileQuitting), ended.failure);
        }
    }
    run.out << ownText(OwnText::DeletedLine, {std::to_string(deletion.deleted)})
            << unjudgedLine(run);
    if (run.checkedOutput(ExitStatus::Success) != ExitStatus::Success) {
        return ExitStatus::ServerFailed;
    }
    if (deletion.refused > 0) {
        return run.fail(ExitStatus::ServerFailed,
                        ownText(OwnText::DeletionsRefused, {std::to_string(deletion.refused)}));
    }
    return ExitStatus::Success;
}

}  // namespace

ExitStatus runCommandLine(const CommandLineOptions& options, std::ostream& out, std::ostream& err,
                          const std::optional<std::string>& resolverServers) {
    CommandRun run(options, out, err);
    run.mail.context().setResolverServers(resolverServers);
    if (options.action == CommandAction::Help) {
        out << usageText();
        return run.checkedOutput(ExitStatus::Success);
    }
    if (options.action == CommandAction::Version) {
        // Where the help file was found says whether an install is whole.
        const std::optional<std::string> help = installedHelpFile();
        out << kProgramName << ' ' << POSTVANE_VERSION << '\n'
            << ownText(OwnText::HelpFileFound,
                       {help ? terminalSafeText(*help) : ownText(OwnText::HelpFileNotFound)})
            << '\n';
        return run.checkedOutput(ExitStatus::Success);
    }
    if (options.action == CommandAction::LearnJunk || options.action == CommandAction::LearnGood)
        return runLearnCommand(options, run.mail, out, err);
    if (std::optional<ExitStatus> failed = loadConfiguration(run)) return *failed;
    if (options.action == CommandAction::ListAccounts) {
        // For shell completion and scripts: one line per account, in the
        // order --account counts them.
        int index = 0;
        for (const Account& account : run.mail.settings().accounts) {
            run.out << index++ << '\t' << escapeTsvField(account.description) << '\n';
        }
        return run.checkedOutput(ExitStatus::Success);
    }
    if (std::optional<ExitStatus> failed = chooseAccount(run)) return *failed;
    if (std::optional<ExitStatus> failed = refuseUnknownSettings(run)) return *failed;
    run.mail.context().setWaitTimeoutSeconds(options.timeoutSeconds);
    openLearnedForReading(run);
    switch (options.action) {
        case CommandAction::List:
        case CommandAction::ListNew:
            return runList(run);
        case CommandAction::Headers:
            return runMessage(run, MessagePart::Headers);
        case CommandAction::Preview:
            return runMessage(run, MessagePart::Preview);
        case CommandAction::DeleteMarked:
            return runDeleteMarked(run);
        default:
            return ExitStatus::BadCommandLine;
    }
}

int runCommandLine(const ProgramArguments& arguments,
                   const std::optional<std::string>& resolverServers) {
    installOutOfMemoryHandler();
    if (arguments.error) {
        std::cerr << kProgramName << ": " << terminalSafeText(*arguments.error) << " (see "
                  << kProgramName << " --help)\n";
        return static_cast<int>(ExitStatus::BadCommandLine);
    }
    installInterruptHandler();
    return static_cast<int>(
        runCommandLine(arguments.commandLine, std::cout, std::cerr, resolverServers));
}

}  // namespace postvane
