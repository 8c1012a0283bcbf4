#include "core/watch/background_check.h"

#include "core/session/account_extensions.h"
#include "core/text/own_texts.h"
#include "core/watch/check_note.h"
#include "core/watch/watch_settings.h"

namespace postvane {
namespace {

// The index of the account with the stable id `account`, if there is one.
std::optional<int> indexOfAccount(const MailSession& session, CheckScheduler::AccountId account) {
    const ItemList<Account>& accounts = session.settings().accounts;
    for (int index = 0; index < accounts.itemCount(); ++index) {
        if (accounts.itemAt(index)->id == account) return index;
    }
    return std::nullopt;
}

// Reads the settings files again and makes the watched account current; on
// failure the report says why.
bool prepare(MailSession& session, CheckReport& report) {
    session.drop();  // a check starts on a connection of its own
    if (session.loadAccounts() != 1) {
        report.failureNote = ownText(OwnText::AccountsUnreadable, {session.accountsPath()});
        return false;
    }
    session.loadFilters();
    session.loadExtensions();
    const std::optional<int> index = indexOfAccount(session, report.account);
    if (!index || !session.selectAccount(*index)) {
        report.accountGone = true;
        report.end = CheckEnd::Stopped;
        return false;
    }
    report.accountName = session.account()->description;
    const std::vector<UnknownSetting> unknown = session.unknownSettingsOf(*session.account());
    if (!unknown.empty()) {
        report.failureNote = unknownSettingText(session.extensionsPath(), unknown.front());
        return false;
    }
    return true;
}

void takeMessages(const MessageList& messages, CheckReport& report) {
    if (!report.news.known) return;
    for (const MessageSummary& summary : messages) {
        if (!summary.isNew) continue;
        if (summary.mark != DeletionMark::Unmarked) {
            ++report.newMarked;
            continue;
        }
        report.newKept.push_back({summary, shownSender(summary), shownSubject(summary)});
    }
}

// The sweep: deletes what the filters marked in this listing (nothing else
// is marked in a listing no one has touched), then QUIT commits it. False
// when the connection failed on the way (nothing is deleted then).
bool sweep(MailSession& session, OperationHost& host, CheckReport& report) {
    const int timeout = session.context().waitTimeoutSeconds();
    const DeletionOutcome deletion = session.deleteMarked(host);
    if (deletion.cancelled) {
        report.end = CheckEnd::Stopped;
        return false;
    }
    if (deletion.dropped) {
        report.failureNote =
            connectionFailureNote(deletion.failure, ownText(OwnText::WhileDeleting), timeout);
        return false;
    }
    const SessionQuit ended = session.quit(host);
    report.logError = ended.logError;
    if (!ended.accepted) {
        report.failureNote =
            connectionFailureNote(ended.failure, ownText(OwnText::WhileQuitting), timeout);
        return false;
    }
    report.swept = deletion.deleted;
    report.sweepRefused = deletion.refused;
    return true;
}

}  // namespace

CheckReport runBackgroundCheck(MailSession& session, CheckScheduler::AccountId account,
                               OperationHost& host) {
    CheckReport report;
    report.account = account;
    if (!prepare(session, report)) return report;
    const bool sweepOn = readWatchSettings(session.extensions(), *session.account()).settings.sweep;
    std::optional<ListOutcome> listing = session.connectAndList(host, SeenRule::CheckIsSeen);
    if (!listing || listing->result == ListResult::Cancelled) {
        session.drop();
        report.end = CheckEnd::Stopped;
        return report;
    }
    if (listing->result != ListResult::Listed) {
        report.failureNote = listingFailureNote(*listing, session.context().waitTimeoutSeconds());
        return report;
    }
    report.loginDelay = std::chrono::seconds(session.loginDelaySeconds());
    report.news = listing->end.news;
    takeMessages(session.messages(), report);
    if (!session.connected()) {  // an empty mailbox has had its QUIT
        report.end = CheckEnd::Worked;
        return report;
    }
    if (sweepOn && countMarked(session.messages()) > 0) {
        if (!sweep(session, host, report)) {
            session.drop();
            return report;
        }
    } else {
        session.quit(host);  // listing worked: a refused QUIT loses nothing
    }
    report.end = CheckEnd::Worked;
    return report;
}

}  // namespace postvane
