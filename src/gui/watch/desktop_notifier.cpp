/*
 * Turns the news of a check into calls on the desktop's notification service, and the service's
 * signals back into Qt signals. News that comes while it is unknown whether the service draws body
 * markup is held and a capabilities query is sent; the answer releases the news, and from then on
 * news goes straight out. The id the service returns is kept, so that the next notification
 * replaces that one and click and close signals can be matched to it. Errors of either call end in
 * noteFailure, which stays silent after the first until a notification gets through.
 */
#include "gui/watch/desktop_notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

#include "core/text/own_texts.h"
#include "gui/platform/qt_text.h"

namespace postvane {
namespace {

// The names the freedesktop notification service answers to.
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kDefaultAction = QStringLiteral("default");
const QString kBodyMarkup = QStringLiteral("body-markup");
// The service's own choice of how long a notification stays.
constexpr int kServerExpiry = -1;
// The type matters: Qt sends an unsigned char as a D-Bus byte, which is what the urgency hint has
// to be; an int would go out as a 32-bit integer.
constexpr unsigned char kUrgencyNormal = 1;

// The desktop entry and icon of the program (data/postvane.desktop).
const QString kProgramName = QStringLiteral("postvane");

QVariantMap notificationHints() {
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), kProgramName);
    hints.insert(QStringLiteral("category"), QStringLiteral("email.arrived"));
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(kUrgencyNormal));
    return hints;
}

// Why a call failed, as the note says it: a timeout in plain words, any
// other error in the bus's own.
QString failureReason(const QDBusError& error) {
    if (error.type() == QDBusError::NoReply || error.type() == QDBusError::Timeout) {
        return uiText(OwnText::NotifyNoAnswer);
    }
    // A bus error can come without a message; its name is then all there is to tell.
    return error.message().isEmpty() ? error.name() : error.message();
}

}  // namespace

DesktopNotifier::DesktopNotifier(QDBusConnection bus, QObject* parent,
                                 std::chrono::milliseconds answerLimit)
    : QObject(parent), bus_(std::move(bus)), answerLimit_(static_cast<int>(answerLimit.count())) {
    // Nothing is emitted here, since no slot can be connected to failed yet; show() looks at the
    // bus again and reports it once there is news.
    if (!bus_.isConnected()) return;
    bus_.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                 SLOT(actionInvoked(uint, QString)));
    bus_.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                 SLOT(notificationClosed(uint, uint)));
}

void DesktopNotifier::show(const CheckNews& news, int accountId) {
    if (news.newKept.empty()) return;
    if (!bus_.isConnected()) {
        noteFailure(uiText(OwnText::NotifyNoBus));
        return;
    }
    // This asks whether the answer is known, not whether it is yes: a service without markup holds
    // false here and is not queried again.
    if (markup_) {
        sendNotification(news, accountId);
        return;
    }
    waiting_.emplace(news, accountId);
    askCapabilities();
}

void DesktopNotifier::askCapabilities() {
    // A query already under way will release whatever waiting_ holds when it is answered, so the
    // news just stored there needs no second call.
    if (askingCapabilities_) return;
    askingCapabilities_ = true;
    const QDBusMessage message =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, "GetCapabilities");
    auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(message, answerLimit_), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, &DesktopNotifier::capabilitiesAnswered);
}

void DesktopNotifier::capabilitiesAnswered(QDBusPendingCallWatcher* call) {
    call->deleteLater();
    askingCapabilities_ = false;
    const QDBusPendingReply<QStringList> reply = *call;
    // Emptied before the outcome is looked at: on an error the held news is dropped, and markup_
    // stays unset, which is what makes the next show() ask again.
    std::optional<std::pair<CheckNews, int>> waiting = std::exchange(waiting_, std::nullopt);
    if (reply.isError()) {
        // Asked again with the next news: the service may have started since.
        noteFailure(failureReason(reply.error()));
        return;
    }
    markup_ = reply.value().contains(kBodyMarkup);
    if (waiting) sendNotification(waiting->first, waiting->second);
}

void DesktopNotifier::sendNotification(const CheckNews& news, int accountId) {
    const std::optional<NotificationText> text = notificationText(news, markup_.value_or(false));
    if (!text) return;
    QDBusMessage message =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // Order and types must match the service's Notify method: program name, id to replace, icon,
    // summary, body, actions, hints, expiry. A shownId_ of 0 replaces nothing and gives a new
    // notification. The actions are pairs of key and label, and the key comes back in
    // actionInvoked.
    message << QStringLiteral("Postvane") << shownId_ << kProgramName << decodeText(text->summary)
            << decodeText(text->body)
            << QStringList{kDefaultAction, uiText(OwnText::NotifyOpenAction)} << notificationHints()
            << kServerExpiry;
    // The reply holds only the notification's id, so the account travels in the lambda, by value.
    auto* call = new QDBusPendingCallWatcher(bus_.asyncCall(message, answerLimit_), this);
    connect(call, &QDBusPendingCallWatcher::finished, this,
            [this, accountId](QDBusPendingCallWatcher* answered) {
                notificationAnswered(answered, accountId);
            });
}

void DesktopNotifier::notificationAnswered(QDBusPendingCallWatcher* call, int accountId) {
    call->deleteLater();
    const QDBusPendingReply<uint> reply = *call;
    if (reply.isError()) {
        noteFailure(failureReason(reply.error()));
        return;
    }
    // Only this ends the silence of noteFailure; an answered capabilities query does not. Id and
    // account change together, so that a click opens the account whose news is on show.
    failing_ = false;
    shownId_ = reply.value();
    shownAccount_ = accountId;
    emit shown(shownId_);
}

void DesktopNotifier::noteFailure(const QString& reason) {
    if (failing_) return;
    failing_ = true;
    emit failed(uiText(OwnText::NotifyFailed, {encodeText(reason)}));
}

void DesktopNotifier::actionInvoked(uint id, const QString& action) {
    // The signal reaches every listener; other programs' ids are theirs.
    if (id == 0 || id != shownId_ || action != kDefaultAction) return;
    emit openRequested(shownAccount_);
}

// Only the current id counts: with 7 on show, the closing of 5 changes nothing, and the next news
// still replaces 7.
void DesktopNotifier::notificationClosed(uint id, uint /*reason*/) {
    // Nothing is left to replace: the next news is a notification of its own.
    if (id != 0 && id == shownId_) shownId_ = 0;
}

}  // namespace postvane
