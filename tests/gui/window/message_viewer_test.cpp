/*
 * Checks the message viewer by opening it for real and acting as the user inside it. Each test
 * queues a handler on a DialogScript before it calls ShowText or ShowMessageText, because the call
 * returns only once the dialog is closed. The expectations therefore run inside the handler, while
 * the viewer is on screen, and the handler must end by closing it with a click or a key. The
 * handlers capture the viewer by reference, so it has to outlive the call.
 */
#include "gui/window/message_viewer.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <string>

#include "gui/support/dialog_script.h"
#include "gui/support/screenshot.h"

namespace postvane {
namespace {

using test::DialogScript;
using test::saveScreenshot;

const std::string kHeaders =
    "From: Bob <bob@example.com>\r\nSubject: Hello\r\nDate: Fri, 5 Mar 1999 09:05:07 +0100\r\n";

TEST(ShowText, ShowsTheCaptionAndEachLineOfTheContent) {
    TFViewMsg viewer;
    DialogScript script;
    script.onNextDialog([&](QDialog&) {
        EXPECT_EQ(viewer.windowTitle(), QString("Message headers"));
        EXPECT_EQ(viewer.MMsg->document()->blockCount(), 4);  // three lines and the last line end
        EXPECT_EQ(viewer.MMsg->document()->findBlockByNumber(1).text(), QString("Subject: Hello"));
        EXPECT_FALSE(viewer.MMsg->toPlainText().contains('\r'));
        EXPECT_TRUE(viewer.MMsg->isReadOnly());
        saveScreenshot(viewer, "TFViewMsg");
        viewer.Button1->click();
    });
    viewer.ShowText("Message headers", kHeaders);
}

TEST(ShowText, EnterEscapeAndOkCloseTheViewer) {
    // Return is the main key and Enter the keypad's. Each goes to the text box rather than to the
    // button, so the box must not swallow it. A new viewer per key keeps the rounds independent.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        TFViewMsg viewer;
        DialogScript script;  // fails the test if the viewer stays open
        script.onNextDialog([&](QDialog&) { QTest::keyClick(viewer.MMsg, key); });
        viewer.ShowText("Message", kHeaders);
    }
}

TEST(ShowText, AnAbsentContentGivesAnEmptyClosableViewer) {
    TFViewMsg viewer;
    DialogScript script;
    script.onNextDialog([&](QDialog&) {
        EXPECT_TRUE(viewer.MMsg->toPlainText().isEmpty());
        QTest::keyClick(viewer.MMsg, Qt::Key_Escape);
    });
    viewer.ShowText("Message", std::nullopt);
}

TEST(ShowText, TextLongerThanTheBoxCanBeReadWithTheCaret) {
    std::string body;
    // Sixty lines, each with its line end, make 61 blocks: the last, empty one has number 60,
    // where Ctrl+End must leave the caret.
    for (int line = 1; line <= 60; ++line) body += "line " + std::to_string(line) + "\r\n";
    TFViewMsg viewer;
    DialogScript script;
    script.onNextDialog([&](QDialog&) {
        QScrollBar* bar = viewer.MMsg->verticalScrollBar();
        EXPECT_EQ(bar->value(), 0);
        QTest::keyClick(viewer.MMsg, Qt::Key_End, Qt::ControlModifier);
        EXPECT_GT(bar->value(), 0);
        EXPECT_EQ(viewer.MMsg->textCursor().blockNumber(), 60);
        viewer.Button1->click();
    });
    viewer.ShowText("Message", body);
}

// The widget Tab moves to from `widget`.
QWidget* nextTabStop(QWidget* widget) {
    // The focus chain is a ring that also holds widgets Tab skips, hence the filter. Coming back
    // to `widget` ends the walk and means there is no other stop. Hidden widgets don't count, so
    // call this while the dialog is shown.
    for (QWidget* next = widget->nextInFocusChain(); next != widget;
         next = next->nextInFocusChain()) {
        if ((next->focusPolicy() & Qt::TabFocus) != 0 && next->isVisible() && next->isEnabled())
            return next;
    }
    return widget;
}

TEST(ShowMessageText, TheRawSwitchFollowsTheOriginalsControlsAndFlipsTheText) {
    TFViewMsg viewer;
    DialogScript script;
    script.onNextDialog([&](QDialog&) {
        EXPECT_EQ(viewer.MMsg->toPlainText(), QString("Café"));
        EXPECT_EQ(nextTabStop(viewer.MMsg), viewer.Button1);
        EXPECT_EQ(nextTabStop(viewer.Button1), viewer.CBRaw);
        EXPECT_EQ(nextTabStop(viewer.CBRaw), viewer.MMsg);
        saveScreenshot(viewer, "TFViewMsg-readable");
        QTest::keyClick(viewer.CBRaw, Qt::Key_Space);
        // The raw text stays undecoded, with =E9 and the final dot line kept; only CRLF becomes a
        // single line break.
        EXPECT_EQ(viewer.MMsg->toPlainText(), QString("Caf=E9\n.\n"));
        viewer.Button1->click();
    });
    viewer.ShowMessageText("Message", "Café", std::string("Caf=E9\r\n.\r\n"));
}

// An empty readable text makes the switch start checked, with no key or click needed.
TEST(ShowMessageText, WithNothingReadableItOpensOnTheRawLines) {
    TFViewMsg viewer;
    DialogScript script;
    script.onNextDialog([&](QDialog&) {
        EXPECT_TRUE(viewer.CBRaw->isChecked());
        EXPECT_EQ(viewer.MMsg->toPlainText(), QString("iVBORw0KGgo=\n.\n"));
        viewer.Button1->click();
    });
    viewer.ShowMessageText("Message", "", std::string("iVBORw0KGgo=\r\n.\r\n"));
}

}  // namespace
}  // namespace postvane
