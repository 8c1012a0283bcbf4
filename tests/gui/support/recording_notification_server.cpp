/*
 * Plays the desktop's notification service on the session bus, so a client under test talks to it
 * over real D-Bus. handleMessage notes each call on the interface, then the mode decides whether
 * to hold it, refuse it or answer it. Notify is passed on to answerNotify, which stores the
 * arguments and returns an id. invokeAction sends a signal the other way, whatever the mode.
 */
#include "gui/support/recording_notification_server.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <utility>

namespace postvane {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kConnectionName = QStringLiteral("recording-notification-server");

// The hints arrive as a{sv}: the values are still wrapped.
QVariantMap hintsOf(const QVariant& argument) {
    QVariantMap hints;
    if (argument.canConvert<QDBusArgument>()) {
        argument.value<QDBusArgument>() >> hints;
    } else {
        hints = argument.toMap();
    }
    return hints;
}

}  // namespace

RecordingNotificationServer::RecordingNotificationServer(Mode mode, QStringList capabilities)
    : mode_(mode),
      capabilities_(std::move(capabilities)),
      bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnectionName)) {
    // The object goes up before the name, so a client that finds the service also finds the
    // object. A failure stops the chain and leaves registered_ false.
    registered_ = bus_.isConnected() &&
                  bus_.registerVirtualObject(kPath, this, QDBusConnection::SingleNode) &&
                  bus_.registerService(kService);
}

RecordingNotificationServer::~RecordingNotificationServer() {
    bus_.unregisterService(kService);
    bus_.unregisterObject(kPath);
    // QtDBus keeps the connection under its fixed name; without this the next server would get the
    // old one back.
    QDBusConnection::disconnectFromBus(kConnectionName);
}

QString RecordingNotificationServer::introspect(const QString& /*path*/) const {
    return QStringLiteral("<interface name=\"org.freedesktop.Notifications\"/>");
}

bool RecordingNotificationServer::handleMessage(const QDBusMessage& message,
                                                const QDBusConnection& connection) {
    if (message.interface() != kInterface) return false;
    // Noted before the mode is looked at, so refused and silent calls are listed too.
    calls_.append(message.member());
    if (mode_ == Mode::Silent) {
        unanswered_.append(message);
        return true;
    }
    if (mode_ == Mode::Refuse) {
        connection.send(message.createErrorReply(QDBusError::AccessDenied,
                                                 QStringLiteral("notifications are off")));
        return true;
    }
    if (message.member() == QLatin1String("Notify")) {
        answerNotify(message);
    } else if (message.member() == QLatin1String("GetCapabilities")) {
        connection.send(message.createReply(QVariant(capabilities_)));
    } else {
        connection.send(message.createErrorReply(QDBusError::UnknownMethod, message.member()));
    }
    return true;
}

void RecordingNotificationServer::answerNotify(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    constexpr qsizetype kNotifyArguments = 8;
    if (arguments.size() != kNotifyArguments) {
        bus_.send(message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("arguments")));
        return;
    }
    RecordedNotification call;
    call.appName = arguments[0].toString();
    call.replacesId = arguments[1].toUInt();
    call.appIcon = arguments[2].toString();
    call.summary = arguments[3].toString();
    call.body = arguments[4].toString();
    call.actions = arguments[5].toStringList();
    call.hints = hintsOf(arguments[6]);
    call.expireTimeout = arguments[7].toInt();
    notifications_.append(call);
    // A non-zero replacesId is given back as it is; otherwise a new id is counted up. Two new
    // notifications get 1 and 2, and one replacing 1 gets 1 again.
    const uint id = call.replacesId != 0 ? call.replacesId : ++lastId_;
    bus_.send(message.createReply(QVariant::fromValue(id)));
}

void RecordingNotificationServer::invokeAction(uint id, const QString& key) {
    // The signal names no destination, so it goes to whoever listens for it on the bus, and a
    // client must compare the id with its own.
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, "ActionInvoked");
    signal << id << key;
    bus_.send(signal);
}

}  // namespace postvane
