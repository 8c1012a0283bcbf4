#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <chrono>
#include <optional>
#include <utility>

#include "core/desktop/notification_text.h"

class QDBusPendingCallWatcher;

namespace postvane {

// How long the notification service may take to answer one call before the
// notifier gives up on it (the check that asked never waits for it at all).
inline constexpr std::chrono::milliseconds kNotificationAnswerLimit{5000};

// Tells the desktop's notification service (org.freedesktop.Notifications on
// the session bus) what a background check found: one notification at a
// time, each replacing the one before (its replaces_id is the id of the last
// answer) rather than stacking, and its default action (a click on it) asks
// for the window on the account it told of.
//
// Every call is asynchronous: show() returns at once whatever the service
// does. A bus that cannot be reached, a service that is missing, refuses or
// does not answer within the limit gives one `failed` note; the notes stop
// until a notification gets through again.
class DesktopNotifier : public QObject {
    Q_OBJECT
public:
    explicit DesktopNotifier(QDBusConnection bus, QObject* parent = nullptr,
                             std::chrono::milliseconds answerLimit = kNotificationAnswerLimit);

    // Sends the notification of `news` (notificationText), telling of the
    // account with the id `accountId`; nothing when it holds nothing new.
    // While the service's capabilities are still asked, only the latest news
    // waits for the answer.
    void show(const CheckNews& news, int accountId);

signals:
    // The service showed a notification with `id`.
    void shown(uint id);
    // The user clicked the notification of `accountId`'s news.
    void openRequested(int accountId);
    // Why no notification could be shown (one note until one is shown).
    void failed(const QString& note);

private slots:
    void actionInvoked(uint id, const QString& action);
    void notificationClosed(uint id, uint reason);

private:
    void askCapabilities();
    void capabilitiesAnswered(QDBusPendingCallWatcher* call);
    void sendNotification(const CheckNews& news, int accountId);
    void notificationAnswered(QDBusPendingCallWatcher* call, int accountId);
    void noteFailure(const QString& reason);

    QDBusConnection bus_;
    int answerLimit_;
    // Whether the service draws the body's markup; unknown until it says.
    std::optional<bool> markup_;
    bool askingCapabilities_ = false;
    std::optional<std::pair<CheckNews, int>> waiting_;
    // The last notification the service showed, and whose news it told.
    uint shownId_ = 0;
    int shownAccount_ = 0;
    bool failing_ = false;
};

}  // namespace postvane
