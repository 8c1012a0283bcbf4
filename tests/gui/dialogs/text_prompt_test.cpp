/*
 * Opens the real text prompt and plays the user in it. The call blocks until the prompt ends, so
 * each test queues its handlers on a DialogScript beforehand. The text argument is both the
 * starting content and the result: OK overwrites it, and any other ending leaves it alone. The
 * length limit counts UTF-8 bytes and is two less than the buffer size passed in.
 */
#include "gui/dialogs/text_prompt.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <string>

#include "core/desktop/help_topics.h"
#include "gui/support/dialog_script.h"
#include "gui/support/screenshot.h"

namespace postvane {
namespace {

using test::DialogScript;
using test::saveScreenshot;

constexpr std::size_t kSenderBufferSize = 200;  // keeps 198 bytes

// The prompt of a running dialog.
TFEdit& promptOf(QDialog& dialog) {
    auto* form = qobject_cast<TFEdit*>(&dialog);
    EXPECT_NE(form, nullptr);
    return *form;
}

TEST(PromptForText, ShowsCaptionPromptAndTextAndReturnsWhatWasTyped) {
    DialogScript script;
    script.onNextDialog([](QDialog& dialog) {
        TFEdit& form = promptOf(dialog);
        EXPECT_EQ(form.windowTitle(), QString("Mark by sender"));
        EXPECT_EQ(form.LBPrompt->text(), QString("Sender address or domain:"));
        EXPECT_EQ(form.EdString->text(), QString::fromUtf8("caf\xC3\xA9.example"));  // from Latin-1
        saveScreenshot(form, "TFEdit");
        form.EdString->clear();
        QTest::keyClicks(form.EdString, "  spam.example ");
        QTest::keyClick(form.EdString, Qt::Key_Return);  // OK is the default button
    });
    // A lone 0xE9 byte is not valid UTF-8 but is an accented e in Latin-1. The prompt has to
    // display that character, which the handler above compares in its two-byte UTF-8 form.
    std::string text = "caf\xE9.example";
    EXPECT_TRUE(promptForText("Mark by sender", "Sender address or domain:", kHelpContextMain, text,
                              kSenderBufferSize));
    EXPECT_EQ(text, "  spam.example ");  // as typed: nothing trimmed
}

TEST(PromptForText, KeepsAtMostBufferSizeLessTwoBytes) {
    DialogScript script;
    script.onNextDialog([](QDialog& dialog) {
        TFEdit& form = promptOf(dialog);
        // 250 characters are typed, 52 more than the limit of 200 - 2 = 198, so the result must be
        // shortened.
        QTest::keyClicks(form.EdString, QString(250, 'a'));
        form.BOk->click();
    });
    std::string text;
    EXPECT_TRUE(promptForText("Mark", "Sender:", kHelpContextMain, text, kSenderBufferSize));
    EXPECT_EQ(text, std::string(198, 'a'));
}

TEST(PromptForText, CutsBeforeAMultiByteCharacterThatWouldCrossTheLimit) {
    DialogScript script;
    script.answerNextPrompt(std::string(197, 'a') + "\xC3\xA9");  // 199 bytes
    script.answerNextPrompt(std::string(196, 'a') + "\xC3\xA9");  // 198 bytes: fits
    std::string text;
    // The two-byte character would occupy bytes 198 and 199, so it is dropped whole and 197 bytes
    // remain. In the second answer it ends exactly at byte 198 and is kept.
    EXPECT_TRUE(promptForText("Mark", "Sender:", kHelpContextMain, text, kSenderBufferSize));
    EXPECT_EQ(text, std::string(197, 'a'));
    EXPECT_TRUE(promptForText("Mark", "Sender:", kHelpContextMain, text, kSenderBufferSize));
    EXPECT_EQ(text, std::string(196, 'a') + "\xC3\xA9");
    ASSERT_EQ(script.prompts().size(), 2u);
    // The same variable is passed twice, so the second prompt starts with the shortened result of
    // the first.
    EXPECT_EQ(script.prompts()[1].initialText, std::string(197, 'a'));
}

TEST(PromptForText, CancelButtonEscapeAndCloseBoxLeaveTheTextAsItWas) {
    DialogScript script;
    script.onNextDialog([](QDialog& dialog) {
        QTest::keyClicks(promptOf(dialog).EdString, "changed");
        promptOf(dialog).BCancel->click();
    });
    script.onNextDialog([](QDialog& dialog) {
        QTest::keyClicks(promptOf(dialog).EdString, "changed");
        QTest::keyClick(promptOf(dialog).EdString, Qt::Key_Escape);
    });
    script.onNextDialog([](QDialog& dialog) { dialog.close(); });
    // Each pass uses up one handler in the order queued: Cancel button, Escape, then closing the
    // window. The attempt number in a failure message therefore tells which ending went wrong.
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::string text = "example.com";
        EXPECT_FALSE(promptForText("Edit domain", "Domain:", kHelpContextMain, text, 98));
        EXPECT_EQ(text, "example.com") << attempt;
    }
}

// An empty text is a valid answer, so a caller must tell OK from Cancel by the return value and
// not by whether the text is empty.
TEST(PromptForText, ConfirmingAnEmptyEditGivesAnEmptyText) {
    DialogScript script;
    script.onNextDialog([](QDialog& dialog) {
        promptOf(dialog).EdString->clear();
        promptOf(dialog).BOk->click();
    });
    std::string text = "example.com";
    EXPECT_TRUE(promptForText("Edit domain", "Domain:", kHelpContextMain, text, 98));
    EXPECT_EQ(text, "");
}

TEST(PromptForText, F1OpensTheTopicOfTheGivenHelpContext) {
    DialogScript script;
    script.onNextDialog([](QDialog& dialog) {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        QTest::keyClick(promptOf(dialog).EdString, Qt::Key_F1);
        promptOf(dialog).BCancel->click();
    });
    std::string text;
    // The result is not checked, since the handler ends the prompt with Cancel; only the recorded
    // help topic matters.
    promptForText("Mark", "Sender:", kHelpContextMain, text, kSenderBufferSize);
    EXPECT_EQ(script.helpTopics(), std::vector<std::string>{"context-10"});
}

}  // namespace
}  // namespace postvane
