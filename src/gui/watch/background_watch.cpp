#include "gui/watch/background_watch.h"

#include <QCoreApplication>
#include <algorithm>
#include <utility>
#include <vector>

#include "core/session/program_arguments.h"
#include "core/text/own_texts.h"
#include "core/watch/quiet_host.h"
#include "core/watch/watch_settings.h"
#include "gui/platform/qt_text.h"

namespace postvane {
namespace {

// Hands the window its pending events while a check waits on the server,
// so that the window stays live; a round never blocks.
void pumpWindowEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents, kCheckPumpMs);
}

}  // namespace

BackgroundWatch::BackgroundWatch(MailSession& user,
                                 const std::optional<std::string>& configDirectory,
                                 QDBusConnection bus, QObject* parent, Clock clock)
    : QObject(parent),
      user_(user),
      clock_(clock ? std::move(clock) : Clock([] { return WatchClock::now(); })),
      checks_(std::make_unique<MailSession>()),
      notifier_(std::move(bus)) {
    checks_->chooseSettingsPaths(configDirectory);
    // Nobody waits at a Cancel button for a check: a server that falls
    // silent fails it, as it fails the command line's listing.
    checks_->context().setWaitTimeoutSeconds(kDefaultTimeoutSeconds);
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::VeryCoarseTimer);
    connect(&timer_, &QTimer::timeout, this, &BackgroundWatch::wake);
    connect(&notifier_, &DesktopNotifier::failed, this, &BackgroundWatch::note);
    connect(&notifier_, &DesktopNotifier::openRequested, this,
            &BackgroundWatch::openAccountRequested);
    connect(&tray_, &WatchTray::openWindowRequested, this, &BackgroundWatch::openWindowRequested);
    connect(&tray_, &WatchTray::checkNowRequested, this, &BackgroundWatch::checkNow);
    connect(&tray_, &WatchTray::quitRequested, this, &BackgroundWatch::quitRequested);
}

BackgroundWatch::~BackgroundWatch() = default;

bool BackgroundWatch::anyWatched(const MailSession& user) {
    for (const Account& account : user.settings().accounts) {
        if (readWatchSettings(user.extensions(), account).settings.backgroundChecks) return true;
    }
    return false;
}

void BackgroundWatch::reload() {
    const WatchTime now = clock_();
    std::set<CheckScheduler::AccountId> wanted;
    for (const Account& account : user_.settings().accounts) {
        const WatchSettings settings = readWatchSettings(user_.extensions(), account).settings;
        if (!settings.backgroundChecks || account.id == 0) continue;
        const CheckScheduler::AccountId id = account.id;
        wanted.insert(id);
        names_[id] = account.description;
        const std::chrono::minutes interval{settings.checkMinutes};
        const std::optional<CheckScheduler::AccountState> known = scheduler_.state(id);
        if (known && known->interval == interval) continue;
        scheduler_.watch(id, interval, now + (known ? interval : kFirstCheckDelay));
    }
    for (const CheckScheduler::AccountId id : scheduler_.accounts()) {
        if (wanted.contains(id)) continue;
        scheduler_.unwatch(id);
        names_.erase(id);
        unlisted_.erase(id);
        failing_.erase(id);
    }
    tray_.setWanted(active());
    updateTray();
    armTimer();
}

void BackgroundWatch::armTimer() {
    const std::optional<std::chrono::milliseconds> wait = scheduler_.untilNextWake(clock_());
    if (!wait) {
        timer_.stop();
        return;
    }
    timer_.start(*wait);
}

void BackgroundWatch::wake() {
    if (const std::optional<CheckScheduler::AccountId> account = scheduler_.due(clock_())) {
        runCheck(*account);
    }
    armTimer();
}

void BackgroundWatch::runCheck(CheckScheduler::AccountId account) {
    scheduler_.checkStarted(account);
    QuietHost host(pumpWindowEvents);
    CheckReport report = runBackgroundCheck(*checks_, account, host);
    // Cancelled from here (the user wanted the server, or the run ends): a
    // wait that broke off on it is no failure of the server's.
    if (checks_->context().cancelRequested() && report.end == CheckEnd::Failed) {
        report.end = CheckEnd::Stopped;
        report.failureNote.reset();
    }
    checks_->context().setCancelRequested(false);
    scheduler_.checkEnded(account, report.end, clock_());
    takeReport(report);
    emit checked(account);
    // A command of the user's that waited for the check runs now, after the
    // check's stack is gone.
    if (std::function<void()> command = std::exchange(deferred_, nullptr)) {
        QTimer::singleShot(0, this, std::move(command));
    }
}

void BackgroundWatch::takeReport(const CheckReport& report) {
    if (report.accountGone) {
        scheduler_.unwatch(report.account);
        return;
    }
    if (report.loginDelay) scheduler_.setLoginDelay(report.account, *report.loginDelay);
    if (report.end == CheckEnd::Failed) {
        failing_.insert(report.account);
        const std::string why = report.failureNote.value_or(std::string());
        emit note(uiText(OwnText::WatchFailedNote, {report.accountName, why}));
        return;
    }
    if (report.end == CheckEnd::Worked && failing_.erase(report.account) > 0 && failing_.empty()) {
        emit note(QString());
    }
    tellNews(report);
}

void BackgroundWatch::tellNews(const CheckReport& report) {
    if (report.newKept.empty()) return;
    unlisted_[report.account] += static_cast<int>(report.newKept.size());
    updateTray();
    CheckNews news;
    // A lone watched account needs no name.
    if (scheduler_.accounts().size() > 1) news.account = report.accountName;
    for (const CheckedMessage& message : report.newKept) {
        news.newKept.push_back({message.sender, message.subject});
    }
    // The swept are among the marked: what is left marked is what the sweep
    // did not delete (or all of them, with the sweep off).
    news.junkSwept = report.swept;
    news.junkMarked = std::max(0, report.newMarked - report.swept);
    notifier_.show(news, report.account);
}

void BackgroundWatch::updateTray() {
    std::vector<TrayCount> counts;
    for (const CheckScheduler::AccountId id : scheduler_.accounts()) {
        counts.push_back({names_[id], unlisted_[id]});
    }
    tray_.setCounts(counts);
}

bool BackgroundWatch::deferWhileChecking(std::function<void()> command) {
    if (!checkRunning()) return false;
    checks_->context().setCancelRequested(true);
    deferred_ = std::move(command);
    return true;
}

void BackgroundWatch::cancelCheck() {
    if (checkRunning()) checks_->context().setCancelRequested(true);
}

void BackgroundWatch::userConnectionOpening(int accountId) {
    if (userConnection_) return;
    userConnection_ = true;
    const bool watched = scheduler_.watching(accountId);
    scheduler_.userConnectionOpened(watched ? std::optional<CheckScheduler::AccountId>(accountId)
                                            : std::nullopt);
    // The user is listing the account: what the checks told of is seen now.
    if (watched && unlisted_[accountId] != 0) {
        unlisted_[accountId] = 0;
        updateTray();
    }
    timer_.stop();
}

void BackgroundWatch::userConnectionClosed() {
    if (!userConnection_) return;
    userConnection_ = false;
    scheduler_.userConnectionClosed(clock_());
    armTimer();
}

void BackgroundWatch::checkNow() {
    const WatchTime now = clock_();
    for (const CheckScheduler::AccountId id : scheduler_.accounts()) scheduler_.checkSoon(id, now);
    armTimer();
}

}  // namespace postvane
