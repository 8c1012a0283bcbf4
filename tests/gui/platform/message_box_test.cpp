/*
 * Exercises ShowMessageF by two routes, picked by the step at the front of a DialogScript's queue.
 * A message box step is answered by the script itself; a dialog step makes the script's answerer
 * decline, and the real QMessageBox then reaches the step's lambda through the modal hook. Each
 * script is built before the call it serves, because its constructor installs both callbacks.
 */
#include "gui/platform/message_box.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "gui/support/dialog_script.h"
#include "gui/support/screenshot.h"

namespace postvane {
namespace {

using test::DialogScript;
using test::saveScreenshot;

TEST(ShowMessageF, HandsTheFormattedBoxToTheAnswererAndReturnsItsButton) {
    DialogScript script;
    script.expectMessageBox(kStyleQuestion, "3 messages are marked.", kAnswerNo, "Postvane");
    EXPECT_EQ(ShowMessageF(kStyleQuestion, "Postvane", "%d messages are marked.", 3), kAnswerNo);
    ASSERT_EQ(script.messageBoxes().size(), 1u);
    EXPECT_EQ(script.messageBoxes()[0].caption, "Postvane");
}

TEST(DialogScript, FailsTheTestOnAnUnexpectedBoxAndRefusesIt) {
    int answer = 0;
    // The script is built and destroyed inside the statement, so failures from its destructor
    // count as well. The macro wants exactly one non-fatal failure: nothing is queued, so the
    // destructor adds none to the one for the box.
    EXPECT_NONFATAL_FAILURE(
        {
            DialogScript script;
            answer = ShowMessageF(kStyleThreeWay, "Postvane", "Delete %d?", 2);
        },
        "unexpected message box");
    EXPECT_EQ(answer, kAnswerCancel);
}

struct ButtonCase {
    unsigned style;
    QMessageBox::Icon icon;
    int buttons;
    QMessageBox::StandardButton pressed;
    int answer;
};
constexpr ButtonCase kButtonCases[] = {
    {kStyleInformation, QMessageBox::Information, 1, QMessageBox::Ok, kAnswerOk},
    {kStyleQuestion, QMessageBox::Question, 2, QMessageBox::Yes, kAnswerYes},
    {kStyleQuestion, QMessageBox::Question, 2, QMessageBox::No, kAnswerNo},
    {kStyleThreeWay, QMessageBox::Question, 3, QMessageBox::Yes, kAnswerYes},
    {kStyleThreeWay, QMessageBox::Question, 3, QMessageBox::No, kAnswerNo},
    {kStyleThreeWay, QMessageBox::Question, 3, QMessageBox::Cancel, kAnswerCancel},
    {kStyleExclamation, QMessageBox::Warning, 1, QMessageBox::Ok, kAnswerOk},
};

TEST(ShowMessageF, RealBoxesOfEachStyleReportTheButtonPressed) {
    for (const ButtonCase& row : kButtonCases) {
        DialogScript script;
        script.onNextDialog([&row](QDialog& dialog) {
            auto& box = static_cast<QMessageBox&>(dialog);
            EXPECT_EQ(box.text(), QString("Delete 2 messages?"));
            EXPECT_EQ(box.windowTitle(), QString("Postvane"));
            EXPECT_EQ(box.icon(), row.icon);
            EXPECT_EQ(box.buttons().size(), row.buttons);
            // Rows with the same style write the same file name, so the later picture replaces the
            // earlier.
            saveScreenshot(box, "message_box_0x" + QString::number(row.style, 16).toStdString());
            // A failed ASSERT leaves only this lambda; the script then finds the box open, reports
            // it and rejects it.
            ASSERT_NE(box.button(row.pressed), nullptr);
            box.button(row.pressed)->click();
        });
        EXPECT_EQ(ShowMessageF(row.style, "Postvane", "Delete %d messages?", 2), row.answer)
            << "style 0x" << std::hex << row.style;
    }
}

TEST(ShowMessageF, EscapeAndTheCloseBoxCountAsRefusal) {
    const std::pair<unsigned, int> refusals[] = {{kStyleQuestion, kAnswerNo},
                                                 {kStyleThreeWay, kAnswerCancel},
                                                 {kStyleInformation, kAnswerOk}};
    for (auto [style, refusal] : refusals) {
        DialogScript script;
        // Two steps for two calls: the first box gets Escape, the second gets close().
        script.onNextDialog([](QDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
        script.onNextDialog([](QDialog& dialog) { dialog.close(); });
        EXPECT_EQ(ShowMessageF(style, "Postvane", "Quit?"), refusal)
            << "Escape, 0x" << std::hex << style;
        EXPECT_EQ(ShowMessageF(style, "Postvane", "Quit?"), refusal)
            << "close, 0x" << std::hex << style;
        // An information box gives kAnswerOk even on Escape, so isConsent must not take that
        // answer for a yes.
        EXPECT_FALSE(isConsent(refusal));
    }
}

TEST(ShowMessageF, ShowsNonUtf8TextAsLatin1AndMarkupAsPlainText) {
    DialogScript script;
    script.onNextDialog([](QDialog& dialog) {
        auto& box = static_cast<QMessageBox&>(dialog);
        // The byte E9 followed by a space is not valid UTF-8, so it is read as Latin-1 é, whose
        // UTF-8 form is C3 A9.
        EXPECT_EQ(box.text(), QString::fromUtf8("caf\xC3\xA9 <b>"));
        EXPECT_EQ(box.textFormat(), Qt::PlainText);
        box.button(QMessageBox::Ok)->click();
    });
    ShowMessageF(kStyleInformation, "Postvane", "%s", "caf\xE9 <b>");
}

}  // namespace
}  // namespace postvane
