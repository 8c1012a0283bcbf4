#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace postvane {

// One Notify call as the server received it.
struct RecordedNotification {
    QString appName;
    uint replacesId = 0;
    QString appIcon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int expireTimeout = 0;
};

// A desktop notification service of the tests' own: it takes the name
// org.freedesktop.Notifications on its own connection to the session bus
// (a private one: see postvane_add_keyring_test's BUS_ONLY), records every
// call, and answers as its mode says.
class RecordingNotificationServer : public QDBusVirtualObject {
public:
    enum class Mode {
        Answer,  // ids from 1 up; a Notify that replaces an id gets it back
        Refuse,  // every call gets an error
        Silent,  // no call gets an answer
    };

    explicit RecordingNotificationServer(Mode mode = Mode::Answer,
                                         QStringList capabilities = {"body", "body-markup",
                                                                     "actions"});
    ~RecordingNotificationServer() override;

    void setMode(Mode mode) { mode_ = mode; }
    // Whether the name and the object were taken on the bus.
    bool registered() const { return registered_; }
    const QList<RecordedNotification>& notifications() const { return notifications_; }
    // The names of the methods called, in order (Notify, GetCapabilities, ...).
    const QStringList& calls() const { return calls_; }
    // Sends the signal of a click on action `key` of notification `id`.
    void invokeAction(uint id, const QString& key);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    void answerNotify(const QDBusMessage& message);

    Mode mode_;
    QStringList capabilities_;
    QDBusConnection bus_;
    bool registered_ = false;
    uint lastId_ = 0;
    QList<RecordedNotification> notifications_;
    QStringList calls_;
    QList<QDBusMessage> unanswered_;
};

}  // namespace postvane
