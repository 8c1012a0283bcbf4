/*
 * Drives the modal processing dialog through its real event loop, against scripted peers on the
 * loopback address with plain and TLS connections. A test first queues a DialogScript, because the
 * call that opens the dialog returns only when the operation is over, so anything done while it is
 * up must come from a callback. The fixture's list() then runs a listing and keeps its failure
 * text in shownFailure_. After it returns, the test reads the labels the closed dialog still
 * holds, the cancel flag of the shared context_ and the peer's own verdict on the conversation.
 */
#include "gui/dialogs/processing_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/filters/filter_set.h"
#include "core/filters/message_list.h"
#include "core/mail/host_cache.h"
#include "core/mail/name_resolver.h"
#include "core/mail/net_context.h"
#include "core/mail/pop3_client.h"
#include "core/mail/socket_layer.h"
#include "core/mail/tls_session.h"
#include "core/session/operation_frame.h"
#include "core/session/operations.h"
#include "core/text/text_table.h"
#include "gui/platform/message_box.h"
#include "gui/support/dialog_script.h"
#include "gui/support/screenshot.h"
#include "support/net_test_state.h"
#include "support/pop3_transcript.h"
#include "support/scripted_peer.h"
#include "support/tls_test_certificates.h"
#include "support/tls_test_peer.h"

namespace postvane {
namespace {

using test::C;
using test::DialogScript;
using test::S;
using test::saveScreenshot;
using test::ScriptedPeer;
using test::Stall;
using test::TlsTestCertificates;
using test::TlsTestPeer;
using test::untilClosed;
using Clock = std::chrono::steady_clock;

// The first limit is handed to untilClosed for the dialog. The second is far shorter, and bounds
// the time from a cancel press to the return of the listing.
constexpr int kCloseTimeoutMs = 10000;
constexpr auto kPromptly = std::chrono::milliseconds(1500);

std::string text(Text entry) {
    return textEntry(entry);
}

// Runs `action` once from the event loop, as soon as `condition` holds.
void whenTrue(QObject* context, const std::function<bool()>& condition,
              const std::function<void()>& action) {
    // The context owns the timer and is also the receiver of the connection, so destroying it ends
    // the polling even if the condition never held. The lambda copies both callables, as whenTrue
    // returns long before they run, but whatever they capture by reference must still be alive
    // then.
    auto* timer = new QTimer(context);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, context, [timer, condition, action] {
        if (!condition()) return;
        // Stopped before the action because the action may open a message box with an event loop
        // of its own, where a timer still running would fire again and repeat the press. The
        // deletion is deferred since the lambda being executed belongs to this timer's connection.
        timer->stop();
        timer->deleteLater();
        action();
    });
    timer->start();
}

// A context of its own for each test (no cancel, no idle routine, an empty
// host cache, the resolver on a loopback port where nobody answers), and
// every socket the layer opened for it closed once when the test ends.
// Unlike the core's tests it does not count descriptors: Qt opens some of its
// own from other threads at times of its choosing.
class ProcessingDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        test::keepLookUpsOnLoopback(context_);
        account_.userName = "bob";
        account_.password = "secret";
    }

    // Runs after the locals of the test body are destroyed, so a client still held there has been
    // let go before the sockets are counted.
    void TearDown() override { sockets_.expectAllClosedOnce(); }

    // Blocks until the listing is over and returns the client it produced, or nothing if signing
    // in failed. The failure text is taken while the outcome is still whole, before the client is
    // moved out of it.
    std::optional<Pop3Client> list(TTFPro& dialog, ScriptedPeer& peer) {
        account_.host = peer.address();
        ListOutcome outcome =
            listOperation(dialog, context_, account_, messages_, settings_, filters_);
        shownFailure_ = signInFailureText(outcome);
        return std::move(outcome.client);
    }

    NetContext context_;
    // Must stay below context_, since members are initialized in order of declaration and this one
    // is built from it.
    test::SocketCount sockets_{context_};
    Account account_;
    MessageList messages_ = newMessageList();
    Settings settings_ = newSettings();
    FilterSet filters_;
    // What the window's box says of the last listing (signInFailureText).
    std::optional<std::string> shownFailure_;
};

TEST_F(ProcessingDialogTest, RunsTheWorkerOnceItIsUpAndClosesItselfWhenItReturns) {
    TTFPro dialog;
    DialogScript script;
    script.onNextDialog(untilClosed(kCloseTimeoutMs));
    int runs = 0;
    // The second callable answers the cancel question. Here it would confirm any cancel, so the
    // false result shows that none was taken on the way.
    const bool cancelled = dialog.runOperation(
        [&] {
            ++runs;
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(QApplication::activeModalWidget(), &dialog);  // from the modal loop
            EXPECT_EQ(dialog.windowTitle(), QString("Processing"));
            EXPECT_TRUE(dialog.Label1->text().isEmpty());
            // True as long as the worker has not returned, and false once runOperation is back, as
            // checked at the end.
            EXPECT_TRUE(dialog.stillRunning());
            dialog.setTitle("Checking mail");
            dialog.setLine1("Connected to 127.0.0.1, port 110");
            dialog.setLine2("caf\xE9\r\n");  // not UTF-8: shown as Latin-1, without the CR LF
            dialog.processPendingEvents();
            EXPECT_EQ(dialog.windowTitle(), QString("Checking mail"));
            EXPECT_EQ(dialog.Label1->text(), QString("Connected to 127.0.0.1, port 110"));
            EXPECT_EQ(dialog.Label2->text(), QString::fromUtf8("caf\xC3\xA9"));
        },
        [] { return true; });
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(dialog.stillRunning());
}

TEST_F(ProcessingDialogTest, NamesAndLayoutOfTheDialog) {
    TTFPro dialog;
    EXPECT_EQ(dialog.objectName(), QString("TFPro"));
    EXPECT_EQ(dialog.windowTitle(), QString("Processing"));
    // findChild searches by object name, so comparing its result with the member ties each name to
    // the very widget the code uses.
    EXPECT_EQ(dialog.findChild<QLabel*>("Label1"), dialog.Label1);
    EXPECT_EQ(dialog.findChild<QLabel*>("Label2"), dialog.Label2);
    EXPECT_EQ(dialog.findChild<QProgressBar*>("ProgressBar1"), dialog.ProgressBar1);
    EXPECT_EQ(dialog.findChild<QPushButton*>("BCancel"), dialog.BCancel);
    EXPECT_EQ(dialog.BCancel->text(), QString("&Cancel"));
    EXPECT_EQ(dialog.Label1->alignment(), Qt::AlignCenter);
    EXPECT_EQ(dialog.Label2->alignment(), Qt::AlignCenter);
    EXPECT_EQ(dialog.ProgressBar1->minimum(), 0);
    EXPECT_EQ(dialog.ProgressBar1->maximum(), 100);
    EXPECT_EQ(dialog.ProgressBar1->value(), 0);
}

TEST_F(ProcessingDialogTest, ListingRunsToTheEndAndShowsTheOperationsProgress) {
    ScriptedPeer peer(test::loginAndStat(0, 0, {.passReply = "+OK logged in\r\n"}));
    TTFPro dialog;
    DialogScript script;
    script.onNextDialog(untilClosed(kCloseTimeoutMs));
    std::optional<Pop3Client> client = list(dialog, peer);
    EXPECT_TRUE(client);
    // The dialog is closed by now, but its widgets keep the last texts set: the final command of
    // the session was STAT.
    EXPECT_EQ(dialog.windowTitle().toStdString(), text(Text::ListTitle));
    EXPECT_EQ(dialog.Label1->text().toStdString(), text(Text::Sending));
    EXPECT_EQ(dialog.Label2->text(), QString("STAT"));
    // Lets go of the connection before the peer is asked whether its script was played through.
    client.reset();
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
}

// Cancel, Escape and the close box all ask the cancel question.
struct CancelPress {
    const char* what;
    std::function<void(TTFPro&)> press;
};

const CancelPress kCancelPresses[] = {
    {"Cancel button", [](TTFPro& d) { QTest::mouseClick(d.BCancel, Qt::LeftButton); }},
    {"Escape", [](TTFPro& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
    {"close box", [](TTFPro& d) { d.close(); }},
};

// For each way of cancelling, the peer takes USER and then stays silent, so only the cancel can
// end the wait in time. The press is made once the peer has received that line, which puts it
// inside the wait for the reply.
TEST_F(ProcessingDialogTest, ConfirmedCancelEndsAWaitOnAStalledServerPromptly) {
    for (const CancelPress& c : kCancelPresses) {
        SCOPED_TRACE(c.what);
        // The pass before this one left the request set in the shared context, and it would cancel
        // the new listing at its start.
        context_.setCancelRequested(false);
        ScriptedPeer peer(
            test::then({test::greeting(), test::capa(), {C("USER bob\r\n"), Stall()}}));
        TTFPro dialog;
        DialogScript script;
        Clock::time_point pressed{};
        script.onNextDialog([&](QDialog& shown) {
            whenTrue(
                &dialog, [&] { return peer.received().ends_with("USER bob\r\n"); },
                [&] {
                    EXPECT_TRUE(dialog.isVisible());
                    // Compares addresses, not contents, so the picture is taken in the first pass
                    // alone.
                    if (&c == &kCancelPresses[0]) saveScreenshot(dialog, "TTFPro");
                    // Read before the press, so the measured time covers the question box and its
                    // answer as well as the unwinding of the login.
                    pressed = Clock::now();
                    c.press(dialog);
                });
            untilClosed(kCloseTimeoutMs)(shown);
        });
        script.expectMessageBox(kStyleQuestion, text(Text::CancelQuestion), kAnswerYes,
                                text(Text::Title));
        // The interrupted login ends the way a failed one does.
        EXPECT_FALSE(list(dialog, peer));
        EXPECT_EQ(shownFailure_, text(Text::LoginFailed));
        // A press that never happened leaves the zero time point, and the duration below would
        // mean nothing.
        ASSERT_NE(pressed, Clock::time_point{});
        EXPECT_LT(Clock::now() - pressed, kPromptly);
        EXPECT_TRUE(context_.cancelRequested());
        EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
    }
}

TEST_F(ProcessingDialogTest, CancelAnsweredNoLetsTheOperationGoOn) {
    // The reply to USER is held back until the press has been answered, so the
    // press lands in the wait for it; then it comes in pieces.
    ScriptedPeer peer(test::then({test::greeting(),
                                  test::capa(),
                                  {C("USER bob\r\n"), test::Hold(), S("+OK\r\n", {1, 2, 3}),
                                   C("PASS secret\r\n"), S("+OK logged in\r\n")},
                                  test::stat(0, 0)}));
    TTFPro dialog;
    DialogScript script;
    script.onNextDialog([&](QDialog& shown) {
        whenTrue(
            &dialog, [&] { return peer.waiting(); },
            [&] {
                QTest::keyClick(&dialog, Qt::Key_Escape);
                // Sent only after the key click has returned. Released earlier, the reply could
                // end the wait before Escape reached it.
                peer.release();
            });
        untilClosed(kCloseTimeoutMs)(shown);
    });
    script.expectMessageBox(kStyleQuestion, text(Text::CancelQuestion), kAnswerNo,
                            text(Text::Title));
    std::optional<Pop3Client> client = list(dialog, peer);
    EXPECT_TRUE(client);
    // Answering No must leave no request behind, or a later wait in the same session would be
    // cancelled by it.
    EXPECT_FALSE(context_.cancelRequested());
    EXPECT_EQ(dialog.Label2->text(), QString("STAT"));  // it went on to the end
    client.reset();
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
}

// Covers a click that is still in the event queue when the worker ends. runOperation has to handle
// it before closing the dialog, and its result follows the answer: Yes gives true and sets the
// request in the context, No gives false and leaves it clear.
TEST_F(ProcessingDialogTest, CancelPressedAsTheWorkerReturnsStillCounts) {
    for (const int answer : {kAnswerYes, kAnswerNo}) {
        TTFPro dialog;
        DialogScript script;
        script.onNextDialog(untilClosed(kCloseTimeoutMs));
        script.expectMessageBox(kStyleQuestion, text(Text::CancelQuestion), answer,
                                text(Text::Title));
        bool stillRunningAtTheEnd = false;
        bool upWhenAsked = false;
        const bool cancelled = dialog.runOperation(
            [&] {
                // Pressed while the worker finishes: handled only after it returned.
                QMetaObject::invokeMethod(dialog.BCancel, &QPushButton::click,
                                          Qt::QueuedConnection);
                stillRunningAtTheEnd = dialog.stillRunning();
            },
            [&] {
                upWhenAsked = dialog.isVisible();
                return askToCancel(dialog, context_);
            });
        EXPECT_TRUE(stillRunningAtTheEnd);
        EXPECT_TRUE(upWhenAsked);  // the dialog waits for the press before it goes
        EXPECT_EQ(cancelled, answer == kAnswerYes) << answer;
        EXPECT_EQ(context_.cancelRequested(), answer == kAnswerYes) << answer;
        // Both passes share one context, so the Yes of the first must not carry over into the
        // second.
        context_.setCancelRequested(false);
    }
}

// The dialog over a secured connection, against a TLS peer whose authority
// the test alone trusts.
class SecuredProcessingDialogTest : public ProcessingDialogTest {
protected:
    // The certificates are made once for the suite and shared by its tests, which only read them.
    static void SetUpTestSuite() { certificates_ = std::make_unique<TlsTestCertificates>(); }
    static void TearDownTestSuite() { certificates_.reset(); }

    void SetUp() override {
        ProcessingDialogTest::SetUp();
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs with
        // unusable certificates.
        ASSERT_TRUE(certificates_->ok()) << certificates_->error();
        trust(certificates_->authorityFile());
    }

    // Replaces the trust set before, so a test can call it again after SetUp to change sides. The
    // empty directory keeps other authorities from being picked up.
    void trust(const std::string& authorityFile) {
        test::trustOnly(authorityFile, certificates_->emptyDirectory());
    }

    // Hides the list() of the base class and differs from it in the host, where the pop3s scheme
    // asks for TLS and the port is the one the peer listens on.
    std::optional<Pop3Client> list(TTFPro& dialog, const TlsTestPeer& peer) {
        account_.host = "pop3s://127.0.0.1:" + std::to_string(peer.port());
        ListOutcome outcome =
            listOperation(dialog, context_, account_, messages_, settings_, filters_);
        shownFailure_ = signInFailureText(outcome);
        return std::move(outcome.client);
    }

    static std::unique_ptr<TlsTestCertificates> certificates_;
};

// A static data member that is not inline needs this one definition outside the class.
std::unique_ptr<TlsTestCertificates> SecuredProcessingDialogTest::certificates_;

TEST_F(SecuredProcessingDialogTest, ShowsTheSecuredLineWhileWaitingForTheGreeting) {
    // The greeting is held back until the secured line has been seen.
    std::vector<TlsTestPeer::Step> steps = TlsTestPeer::playing(test::loginAndStat(0, 0));
    // Placed ahead of the greeting, so the peer sends no mail protocol text until released.
    // Without it the secured line could be replaced before a poll saw it.
    steps.insert(steps.begin(), TlsTestPeer::hold());
    TlsTestPeer peer(certificates_->serverCertificate(), certificates_->serverKey(), steps);
    TTFPro dialog;
    DialogScript script;
    QString securedLine;
    script.onNextDialog([&](QDialog& shown) {
        whenTrue(
            &dialog, [&] { return dialog.Label1->text().startsWith("Secured with "); },
            [&] {
                // Copied now because the same label shows later progress texts by the time list()
                // returns.
                securedLine = dialog.Label1->text();
                saveScreenshot(dialog, "TTFPro-secured");
                peer.release();
            });
        untilClosed(kCloseTimeoutMs)(shown);
    });
    std::optional<Pop3Client> client = list(dialog, peer);
    ASSERT_TRUE(client);
    std::optional<TlsParameters> parameters = client->tlsParameters();
    ASSERT_TRUE(parameters);
    // The line shown during the wait must agree with the parameters the finished client reports
    // for its connection.
    EXPECT_EQ(securedLine.toStdString(), "Secured with " + tlsParametersText(*parameters));
    // Names of TLS 1.3 cipher suites start with TLS_, as in TLS_AES_128_GCM_SHA256, so this pins
    // the version and the form of the suite name together.
    EXPECT_TRUE(securedLine.startsWith("Secured with TLSv1.3, TLS_")) << securedLine.toStdString();
    EXPECT_EQ(dialog.Label2->text(), QString("STAT"));
    client.reset();
    EXPECT_TRUE(peer.finished()) << peer.failure();
}

TEST_F(SecuredProcessingDialogTest, UntrustedCertificateBoxSaysWhy) {
    // Overrides the trust given in SetUp with an authority that did not issue the server's
    // certificate, so the handshake has to fail on the client's side.
    trust(certificates_->strangerAuthorityFile());
    TlsTestPeer peer(certificates_->serverCertificate(), certificates_->serverKey(),
                     {TlsTestPeer::send("+OK ready\r\n")});
    TTFPro dialog;
    DialogScript script;
    script.onNextDialog(untilClosed(kCloseTimeoutMs));
    EXPECT_FALSE(list(dialog, peer));
    // The general message comes first, then a blank line, then the reason.
    EXPECT_EQ(shownFailure_, text(Text::ConnectFailed) + "\n\n" +
                                 netFailureText(NetFailure::CertificateUntrusted));
    // Commands appear in this label as they are sent, as STAT does in the other listings, so an
    // empty one means that not even USER got out.
    EXPECT_TRUE(dialog.Label2->text().isEmpty()) << "nothing may be sent";
}

}  // namespace
}  // namespace postvane
