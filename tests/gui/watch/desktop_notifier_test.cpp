// The notifier against a notification service of the test's own, on a
// private session bus.
#include "gui/watch/desktop_notifier.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QSignalSpy>
#include <QTest>
#include <chrono>

#include "gui/support/recording_notification_server.h"

namespace postvane {
namespace {

using Mode = RecordingNotificationServer::Mode;
using std::chrono::milliseconds;

// Long enough for a loaded machine, short enough for a test of silence.
constexpr milliseconds kShortAnswerLimit{300};
constexpr int kWaitMs = 5000;

CheckNews twoMessages() {
    CheckNews news;
    news.newKept = {{"Ann <ann@example.com>", "Lunch"}, {"Bob", "R\xc3\xa9union"}};
    news.junkMarked = 1;
    return news;
}

class DesktopNotifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus";
    }
};

TEST_F(DesktopNotifierTest, NewsSendsOneNotificationWithCountBodyAndDefaultAction) {
    RecordingNotificationServer server;
    ASSERT_TRUE(server.registered());
    DesktopNotifier notifier(QDBusConnection::sessionBus());
    QSignalSpy shown(&notifier, &DesktopNotifier::shown);
    notifier.show(twoMessages(), 4);
    ASSERT_TRUE(shown.wait(kWaitMs));
    ASSERT_EQ(server.notifications().size(), 1);
    const RecordedNotification& call = server.notifications().front();
    EXPECT_EQ(call.replacesId, 0U);
    EXPECT_EQ(call.summary, QStringLiteral("2 new messages"));
    // The service draws markup: the sender's brackets are entities.
    EXPECT_EQ(call.body,
              QString::fromUtf8("Ann &lt;ann@example.com&gt;: Lunch\nBob: R\xc3\xa9union\n"
                                "Junk marked for deletion: 1"));
    EXPECT_EQ(call.actions.value(0), QStringLiteral("default"));
    EXPECT_EQ(call.hints.value("desktop-entry").toString(), QStringLiteral("postvane"));
    EXPECT_EQ(call.appIcon, QStringLiteral("postvane"));
    EXPECT_EQ(server.calls(), (QStringList{"GetCapabilities", "Notify"}));
}

TEST_F(DesktopNotifierTest, WithoutMarkupTheBodyIsPlain) {
    RecordingNotificationServer server(Mode::Answer, {"body", "actions"});
    ASSERT_TRUE(server.registered());
    DesktopNotifier notifier(QDBusConnection::sessionBus());
    QSignalSpy shown(&notifier, &DesktopNotifier::shown);
    notifier.show(twoMessages(), 4);
    ASSERT_TRUE(shown.wait(kWaitMs));
    EXPECT_TRUE(server.notifications().front().body.startsWith("Ann <ann@example.com>: Lunch\n"));
}

TEST_F(DesktopNotifierTest, TheNextNotificationReplacesTheLastAndNothingNewSendsNone) {
    RecordingNotificationServer server;
    ASSERT_TRUE(server.registered());
    DesktopNotifier notifier(QDBusConnection::sessionBus());
    QSignalSpy shown(&notifier, &DesktopNotifier::shown);
    notifier.show(twoMessages(), 4);
    ASSERT_TRUE(shown.wait(kWaitMs));
    const uint first = shown.at(0).at(0).toUInt();
    ASSERT_NE(first, 0U);
    // A check that found nothing new: no call at all, so the next call the
    // server sees is the next news'.
    notifier.show(CheckNews{}, 4);
    CheckNews one;
    one.newKept = {{"Cy", "Hello"}};
    notifier.show(one, 4);
    ASSERT_TRUE(shown.wait(kWaitMs));
    ASSERT_EQ(server.notifications().size(), 2);
    EXPECT_EQ(server.notifications().at(1).replacesId, first);
    EXPECT_EQ(server.notifications().at(1).summary, QStringLiteral("1 new message"));
    // The capabilities are asked once.
    EXPECT_EQ(server.calls(), (QStringList{"GetCapabilities", "Notify", "Notify"}));
}

TEST_F(DesktopNotifierTest, SilentServiceNeverStallsTheCallerAndGivesOneNote) {
    RecordingNotificationServer server(Mode::Silent);
    ASSERT_TRUE(server.registered());
    DesktopNotifier notifier(QDBusConnection::sessionBus(), nullptr, kShortAnswerLimit);
    QSignalSpy failed(&notifier, &DesktopNotifier::failed);
    notifier.show(twoMessages(), 4);
    // show() came back before the service could even see the call.
    EXPECT_TRUE(server.calls().isEmpty());
    ASSERT_TRUE(failed.wait(kWaitMs));
    EXPECT_EQ(failed.at(0).at(0).toString(),
              QStringLiteral("No notification could be shown: the notification service did not "
                             "answer"));
    EXPECT_EQ(server.calls(), (QStringList{"GetCapabilities"}));
}

TEST_F(DesktopNotifierTest, RefusalsGiveOneNoteUntilANotificationGetsThrough) {
    RecordingNotificationServer server(Mode::Refuse);
    ASSERT_TRUE(server.registered());
    DesktopNotifier notifier(QDBusConnection::sessionBus());
    QSignalSpy failed(&notifier, &DesktopNotifier::failed);
    QSignalSpy shown(&notifier, &DesktopNotifier::shown);
    notifier.show(twoMessages(), 4);
    ASSERT_TRUE(failed.wait(kWaitMs));
    EXPECT_TRUE(failed.at(0).at(0).toString().contains("notifications are off"));
    notifier.show(twoMessages(), 4);  // refused again: no second note
    server.setMode(Mode::Answer);
    notifier.show(twoMessages(), 4);
    // Answers come in the order of the calls: the second refusal was read
    // before this notification's answer.
    ASSERT_TRUE(shown.wait(kWaitMs));
    EXPECT_EQ(failed.size(), 1);
    server.setMode(Mode::Refuse);
    notifier.show(twoMessages(), 4);
    ASSERT_TRUE(failed.wait(kWaitMs));  // a new failure after a success is told again
    EXPECT_EQ(failed.size(), 2);
}

TEST_F(DesktopNotifierTest, MissingServiceGivesANote) {
    DesktopNotifier notifier(QDBusConnection::sessionBus());
    QSignalSpy failed(&notifier, &DesktopNotifier::failed);
    notifier.show(twoMessages(), 4);
    ASSERT_TRUE(failed.wait(kWaitMs));
    EXPECT_TRUE(failed.at(0).at(0).toString().startsWith("No notification could be shown: "));
}

TEST_F(DesktopNotifierTest, NoBusGivesANoteAtOnce) {
    const QDBusConnection none = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/postvane-test-bus"), QStringLiteral("no-bus"));
    ASSERT_FALSE(none.isConnected());
    DesktopNotifier notifier(none);
    QSignalSpy failed(&notifier, &DesktopNotifier::failed);
    notifier.show(twoMessages(), 4);
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(),
              QStringLiteral("No notification could be shown: the desktop's session bus cannot "
                             "be reached"));
    QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
}

TEST_F(DesktopNotifierTest, ClickOnItsDefaultActionAsksForItsAccountOnly) {
    RecordingNotificationServer server;
    ASSERT_TRUE(server.registered());
    DesktopNotifier notifier(QDBusConnection::sessionBus());
    QSignalSpy shown(&notifier, &DesktopNotifier::shown);
    QSignalSpy open(&notifier, &DesktopNotifier::openRequested);
    notifier.show(twoMessages(), 7);
    ASSERT_TRUE(shown.wait(kWaitMs));
    const uint id = shown.at(0).at(0).toUInt();
    server.invokeAction(id + 1, "default");  // another program's notification
    server.invokeAction(id, "other");        // not the click on the notification itself
    server.invokeAction(id, "default");
    ASSERT_TRUE(open.wait(kWaitMs));
    // The signals arrive in order: the two before were read and ignored.
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open.at(0).at(0).toInt(), 7);
}

}  // namespace
}  // namespace postvane
