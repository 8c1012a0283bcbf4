#include "cli/watch_loop.h"

#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cli/interrupt_signal.h"
#include "cli/interruptible_sleep.h"
#include "cli/message_table.h"
#include "cli/output_check.h"
#include "cli/tsv_fields.h"
#include "core/filters/reason_text.h"
#include "core/session/display_texts.h"
#include "core/session/removal_texts.h"
#include "core/text/own_texts.h"
#include "core/watch/background_check.h"
#include "core/watch/check_scheduler.h"
#include "core/watch/quiet_host.h"

namespace postvane {
namespace {

using std::chrono::milliseconds;
constexpr milliseconds kRealMinute{60'000};

milliseconds watchMinute() {
    const char* value = std::getenv(kWatchMinuteVariable);
    if (value == nullptr) return kRealMinute;
    const long parsed = std::strtol(value, nullptr, 10);
    return parsed >= 1 ? milliseconds(parsed) : kRealMinute;
}

// The scheduler's clock: the steady clock, sped up when a minute is made
// shorter (kWatchMinuteVariable), so that the pacing rules hold unchanged.
class WatchPace {
public:
    explicit WatchPace(milliseconds minute) : minute_(minute), start_(WatchClock::now()) {}
    WatchTime now() const {
        const auto real = std::chrono::duration_cast<milliseconds>(WatchClock::now() - start_);
        return start_ + real * kRealMinute.count() / minute_.count();
    }
    // The real time to sleep for `paced` of the scheduler's time, rounded up.
    milliseconds real(milliseconds paced) const {
        return milliseconds((paced.count() * minute_.count() + kRealMinute.count() - 1) /
                            kRealMinute.count());
    }

private:
    milliseconds minute_;
    WatchTime start_;
};

struct WatchRun {
    MailSession& session;
    const CommandLineOptions& options;
    std::ostream& out;
    std::ostream& err;
    CheckScheduler scheduler;
    // The notes about an account's news already told: each is said once.
    std::set<std::pair<CheckScheduler::AccountId, NewsNote>> toldNotes;

    void warn(std::string_view text) const {
        err << "postvane: " << terminalSafeText(text) << '\n' << std::flush;
    }
};

// The index of `account` in the accounts as the last check read them.
std::string indexOf(const WatchRun& run, CheckScheduler::AccountId account) {
    const ItemList<Account>& accounts = run.session.settings().accounts;
    for (int index = 0; index < accounts.itemCount(); ++index) {
        if (accounts.itemAt(index)->id == account) return std::to_string(index);
    }
    return "?";
}

void printTsv(WatchRun& run, const CheckReport& report) {
    const TsvText text = run.options.decode ? TsvText::Decoded : TsvText::Raw;
    const std::string index = indexOf(run, report.account);
    for (const CheckedMessage& message : report.newKept) {
        std::string line = tsvLine(message.summary, text);
        if (run.options.explain) line = withTsvField(std::move(line), reasonText(message.summary));
        if (run.options.allAccounts) line = withTsvField(std::move(line), index);
        run.out << line;
    }
}

// The rows of the --list table for the new kept messages, without its
// heading line.
void printTable(WatchRun& run, const CheckReport& report) {
    std::vector<const MessageSummary*> shown;
    for (const CheckedMessage& message : report.newKept) shown.push_back(&message.summary);
    const ReasonColumn reasons = run.options.explain ? ReasonColumn::With : ReasonColumn::Without;
    const std::string table = messageTable(shown, reasons, NewColumn::Without);
    const std::string index = indexOf(run, report.account);
    std::size_t at = table.find('\n');
    while (at != std::string::npos && at + 1 < table.size()) {
        const std::size_t end = table.find('\n', at + 1);
        if (run.options.allAccounts) run.out << index << "  ";
        run.out << table.substr(at + 1, end == std::string::npos ? end : end - at);
        at = end;
    }
}

// What a check has to say on standard error: its failure, the news notes
// not told before (NoUniqueIds only with --verbose), a failed save, what the
// sweep deleted (with --verbose) and a deletion log it could not write.
void tellNotes(WatchRun& run, const CheckReport& report) {
    const std::string prefix = run.options.allAccounts ? "[" + report.accountName + "] " : "";
    if (report.failureNote) run.warn(prefix + *report.failureNote);
    const Account* account = run.session.account();
    const std::string seenPath = account != nullptr ? run.session.seenIdsPathOf(*account) : "";
    for (const NewsNote note : report.news.notes) {
        if (note == NewsNote::NoUniqueIds && !run.options.verbose) continue;
        if (!run.toldNotes.insert({report.account, note}).second) continue;
        run.warn(prefix + newsNoteText(note, seenPath));
    }
    if (report.news.saveFailure)
        run.warn(prefix + saveFailedText(seenPath, *report.news.saveFailure));
    if (report.swept > 0 && run.options.verbose) {
        std::string line = ownText(OwnText::DeletedLine, {std::to_string(report.swept)});
        if (!line.empty() && line.back() == '\n') line.pop_back();
        run.warn(prefix + line);
    }
    if (report.logError != 0) {
        run.warn(prefix + deletionLogFailedText(run.session.deletionLogPath(), report.logError));
    }
}

// Runs the check that is due and tells what it found. False when standard
// output stopped taking the lines.
bool checkOne(WatchRun& run, CheckScheduler::AccountId account, const WatchPace& pace,
              QuietHost& host) {
    run.scheduler.checkStarted(account);
    const CheckReport report = runBackgroundCheck(run.session, account, host);
    run.scheduler.checkEnded(account, report.end, pace.now());
    if (report.loginDelay) run.scheduler.setLoginDelay(account, *report.loginDelay);
    if (report.accountGone) run.scheduler.unwatch(account);
    if (interruptRequested()) return true;
    tellNotes(run, report);
    if (run.options.tsv) {
        printTsv(run, report);
    } else {
        printTable(run, report);
    }
    run.out << std::flush;
    return !outputFailure(run.out);
}

// The accounts to watch: every one with --all-accounts, else the chosen one.
void watchAccounts(WatchRun& run, WatchTime first) {
    const auto minutes = std::chrono::minutes(run.options.watchMinutes);
    if (!run.options.allAccounts) {
        run.scheduler.watch(run.session.account()->id, minutes, first);
        return;
    }
    for (const Account& account : run.session.settings().accounts) {
        run.scheduler.watch(account.id, minutes, first);
    }
}

}  // namespace

ExitStatus runWatch(MailSession& session, const CommandLineOptions& options, std::ostream& out,
                    std::ostream& err) {
    WatchRun run{session, options, out, err, {}, {}};
    const WatchPace pace(watchMinute());
    QuietHost host;
    watchAccounts(run, pace.now());
    while (!interruptRequested()) {
        if (run.scheduler.accounts().empty()) {
            run.warn(ownText(OwnText::NoAccounts, {session.accountsPath()}));
            return ExitStatus::SettingsProblem;
        }
        if (const std::optional<CheckScheduler::AccountId> due = run.scheduler.due(pace.now())) {
            if (!checkOne(run, *due, pace, host)) {
                run.warn(ownText(OwnText::CannotWriteOutput, {*outputFailure(out)}));
                return ExitStatus::ServerFailed;
            }
            continue;
        }
        const std::optional<milliseconds> wait = run.scheduler.untilNextWake(pace.now());
        if (wait && !sleepUnlessInterrupted(pace.real(*wait))) break;
    }
    session.drop();
    return ExitStatus::Interrupted;
}

}  // namespace postvane
