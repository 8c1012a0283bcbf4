#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "core/session/mail_session.h"
#include "core/watch/background_check.h"
#include "core/watch/check_scheduler.h"
#include "gui/watch/desktop_notifier.h"
#include "gui/watch/watch_tray.h"

namespace postvane {

// How long after the start (or after the checks were turned on) an account's
// first background check comes: the user's own first look goes first.
inline constexpr std::chrono::minutes kFirstCheckDelay{1};
// How long one round of a check's event pump may take, in milliseconds.
inline constexpr int kCheckPumpMs = 10;

// The window's background checks. A single-shot Qt timer wakes the core
// scheduler when its next check is due; each check runs on a mail session
// of its own (the settings files of the user's, read again by the check)
// under a quiet display: no dialog, no question, no focus taken. Between
// checks nothing runs. What a check found goes to the tray (the counts) and
// to one notification; a failure to one quiet note for the status bar.
//
// A check never overlaps the user's connection: while the user's is open
// nothing is due, and a command of the user's that needs the server while a
// check runs cancels the check and runs as soon as the check has returned
// (deferWhileChecking).
class BackgroundWatch : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<WatchTime()>;

    // Checks the accounts of `user` (its settings and extension store say
    // which) with files in `configDirectory` as `user` has them. `bus` is the
    // notification's session bus; `clock` is the steady clock unless a test
    // gives its own.
    BackgroundWatch(MailSession& user, const std::optional<std::string>& configDirectory,
                    QDBusConnection bus, QObject* parent = nullptr, Clock clock = {});
    ~BackgroundWatch() override;

    // Whether any account of `user` has background checks on.
    static bool anyWatched(const MailSession& user);

    // Takes up which accounts are watched, and how often, from the user's
    // settings (after they were loaded or a dialog changed them). An account
    // newly watched has its first check kFirstCheckDelay from now.
    void reload();
    // Some account is watched.
    bool active() const { return !scheduler_.accounts().empty(); }
    // Closing the window leaves the program running in the tray.
    bool keepsRunningWhenClosed() const { return active() && tray_.available(); }
    bool checkRunning() const { return scheduler_.checkRunning(); }

    // While a check runs: cancels it, keeps `command` to run once the check
    // has returned, and gives true. Otherwise false; nothing is kept.
    bool deferWhileChecking(std::function<void()> command);
    // Cancels a check that runs (the program is ending).
    void cancelCheck();

    // The user's own connection to the account with the id `accountId`
    // begins (from the listing on) / is closed. Its news count as seen.
    void userConnectionOpening(int accountId);
    void userConnectionClosed();

    // Every watched account is checked as soon as its server allows.
    void checkNow();

    WatchTray& tray() { return tray_; }
    DesktopNotifier& notifier() { return notifier_; }
    const CheckScheduler& scheduler() const { return scheduler_; }

signals:
    // One line for the status bar: why a check failed, or why no
    // notification could be shown; an empty one when the checks work again.
    void note(const QString& text);
    // The user asked for the window on an account (the notification) or
    // for the window as it is (the tray).
    void openAccountRequested(int accountId);
    void openWindowRequested();
    void quitRequested();
    // A check of `accountId` has ended, whatever it found (its news and
    // notes were given before).
    void checked(int accountId);

private:
    void wake();
    void armTimer();
    void runCheck(CheckScheduler::AccountId account);
    void takeReport(const CheckReport& report);
    void tellNews(const CheckReport& report);
    void updateTray();

    MailSession& user_;
    Clock clock_;
    std::unique_ptr<MailSession> checks_;
    CheckScheduler scheduler_;
    QTimer timer_;
    DesktopNotifier notifier_;
    WatchTray tray_;
    // The watched accounts' descriptions and new kept messages not yet
    // listed by the user.
    std::map<CheckScheduler::AccountId, std::string> names_;
    std::map<CheckScheduler::AccountId, int> unlisted_;
    std::set<CheckScheduler::AccountId> failing_;
    std::function<void()> deferred_;
    bool userConnection_ = false;
};

}  // namespace postvane
