/*
 * Opens the rejection rule form through editRule and works it with real clicks and keys from a
 * DialogScript callback, queued beforehand because editRule blocks until the form closes. Inside
 * the callback the tests check what the form shows. Afterwards they check the two results of the
 * call: the returned bool, true when OK was accepted, and the rule passed by reference, which
 * holds the edits only in that case. The kind decides which one of three inputs is visible, while
 * the texts of the other two are kept behind it.
 */
#include "gui/dialogs/rule_editor.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QTabWidget>
#include <QTest>
#include <string>

#include "core/desktop/help_topics.h"
#include "core/text/text_table.h"
#include "gui/dialogs/dialog_clicks.h"
#include "gui/support/dialog_script.h"
#include "gui/support/screenshot.h"

namespace postvane {
namespace {

using test::click;
using test::clickIndicator;
using test::DialogScript;
using test::formOf;
using test::retype;

// The texts come in the order of the kinds: sender, subject, headers. All three are set whatever
// the kind, since a rule keeps the texts of the kinds it does not use.
RejectionRule ruleOf(RuleKind kind, std::string from, std::string subject, std::string headers) {
    RejectionRule rule;
    rule.kind = kind;
    rule.fromText = std::move(from);
    rule.subjectText = std::move(subject);
    rule.headersText = std::move(headers);
    return rule;
}

QStringList itemsOf(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items;
}

// Expects only the input of kind `index` to be shown and usable, under the
// prompt of that kind.
void expectKindShown(const TFERule& form, int index, Text promptEntry) {
    // The position in this array is the kind's index, the same as in RBKindItems. The loop runs to
    // kRuleKindCount, so a new kind needs its input added here or the loop reads past the end.
    const QWidget* inputs[] = {form.EdAddDomain, form.CBSubject, form.CBHeader};
    for (int i = 0; i < kRuleKindCount; ++i) {
        // isVisible is true only while the parents are shown too, so this helper has to be called
        // from inside the script, with the form open.
        EXPECT_EQ(inputs[i]->isVisible(), i == index) << "input " << i;
        EXPECT_EQ(inputs[i]->isEnabled(), i == index) << "input " << i;
    }
    EXPECT_EQ(form.kindIndex(), index);
    EXPECT_EQ(form.LBPrompt->text().toStdString(), textEntry(promptEntry));
}

TEST(EditRule, ShowsTheConditionPageKindItemsAndSuggestions) {
    RejectionRule rule = ruleOf(RuleKind::SubjectIncludes, "", "WIN", "");
    DialogScript script;
    script.onNextDialog([](QDialog& dialog) {
        TFERule& form = formOf<TFERule>(dialog);
        EXPECT_EQ(form.objectName(), "FERule");
        EXPECT_EQ(form.windowTitle(), "Add Rejection Rule");
        EXPECT_EQ(form.PageControl1->count(), 1);
        EXPECT_EQ(form.PageControl1->tabText(0), "Condition");
        EXPECT_EQ(form.RBKindItems[0]->text(), "From email address or domain");
        EXPECT_EQ(form.RBKindItems[1]->text(), "Subject includes");
        EXPECT_EQ(form.RBKindItems[2]->text(), "Headers includes");
        EXPECT_EQ(form.BOk->text(), "&OK");
        EXPECT_TRUE(form.BOk->isDefault());
        EXPECT_EQ(form.BCancel->text(), "Cance&l");
        EXPECT_EQ(
            itemsOf(form.CBSubject),
            (QStringList{"!!", "$$", "==", "CHANGE YOUR LIFE", "INCREDIBLE DEAL", "HUGE PROFIT",
                         "MAKE MONEY", "CALL 800", "BULK", "LOTERY", "MONEY FAST", "XXX"}));
        EXPECT_EQ(
            itemsOf(form.CBHeader),
            (QStringList{"X-Advertisement", "X-Authentication-Warning", "X-Distribution: Mass",
                         "X-Distribution: Moderate", "X-Distribution: Bulk", "X-Mailer: Extractor",
                         "X-Mailer: Floodgate", "X-Mailer: Group Mail",
                         "X-Mailer: Millennium Mailer", "X-Sender: News Breaker"}));
        expectKindShown(form, 1, Text::SubjectRulePrompt);
        // WIN is not among the suggestions, so the box must show the rule's own text and not fall
        // back to a list item.
        EXPECT_EQ(form.CBSubject->currentText(), "WIN");
        test::saveScreenshot(form, "TFERule");
        click(form.BCancel);
    });
    EXPECT_FALSE(editRule(rule, "Add Rejection Rule"));
}

// Walks from subject to sender, headers, subject, headers and back to subject, changing only the
// headers text on the way. OK must then save that change although its input is hidden, with the
// kind the rule began with.
TEST(EditRule, KeepsAllThreeTextsAcrossKindSwitches) {
    RejectionRule rule = ruleOf(RuleKind::SubjectIncludes, "spam.example", "WIN", "X-Spam");
    DialogScript script;
    script.onNextDialog([](QDialog& dialog) {
        TFERule& form = formOf<TFERule>(dialog);
        clickIndicator(form.RBKindItems[0]);
        expectKindShown(form, 0, Text::FromRulePrompt);
        EXPECT_EQ(form.EdAddDomain->text(), "spam.example");
        clickIndicator(form.RBKindItems[2]);
        expectKindShown(form, 2, Text::HeadersRulePrompt);
        EXPECT_EQ(form.CBHeader->currentText(), "X-Spam");
        retype(form.CBHeader, "X-Mailer: Floodgate");
        clickIndicator(form.RBKindItems[1]);
        expectKindShown(form, 1, Text::SubjectRulePrompt);
        EXPECT_EQ(form.CBSubject->currentText(), "WIN");
        clickIndicator(form.RBKindItems[2]);
        EXPECT_EQ(form.CBHeader->currentText(), "X-Mailer: Floodgate");  // kept while hidden
        clickIndicator(form.RBKindItems[1]);
        click(form.BOk);
    });
    EXPECT_TRUE(editRule(rule, "Edit Rejection Rule"));
    EXPECT_EQ(rule,
              ruleOf(RuleKind::SubjectIncludes, "spam.example", "WIN", "X-Mailer: Floodgate"));
}

TEST(EditRule, CancelButtonEscapeAndCloseBoxLeaveTheRuleUnchanged) {
    const RejectionRule before = ruleOf(RuleKind::FromAddressOrDomain, "a@example.com", "", "");
    // Escape is sent to the headers box because that is the input on show at that moment, so the
    // key has to get from the combo box to the form.
    const std::function<void(TFERule&)> closers[] = {
        [](TFERule& form) { click(form.BCancel); },
        [](TFERule& form) { QTest::keyClick(form.CBHeader, Qt::Key_Escape); },
        [](TFERule& form) { form.close(); },
    };
    for (const auto& closeIt : closers) {
        RejectionRule rule = before;
        DialogScript script;
        script.onNextDialog([&](QDialog& dialog) {
            TFERule& form = formOf<TFERule>(dialog);
            // Both texts and the kind are changed before closing, so a form that wrote to the rule
            // while editing would be caught by the comparison below.
            retype(form.EdAddDomain, "b@example.com");
            clickIndicator(form.RBKindItems[2]);
            retype(form.CBHeader, "X-Bulk");
            closeIt(form);
        });
        EXPECT_FALSE(editRule(rule, "Edit Rejection Rule"));
        EXPECT_EQ(rule, before);
    }
}

TEST(EditRule, OkWithAnEmptyTextOfTheChosenKindIsRefusedSilently) {
    RejectionRule rule = ruleOf(RuleKind::FromAddressOrDomain, "spam.example", "", "");
    DialogScript script;  // fails the test on any message box
    script.onNextDialog([](QDialog& dialog) {
        TFERule& form = formOf<TFERule>(dialog);
        // The sender text is filled in, but only the text of the chosen kind counts, so OK has
        // nothing to accept.
        clickIndicator(form.RBKindItems[1]);  // its text is empty
        // Return in the input reaches OK as the form's default button, which covers the keyboard
        // way of confirming.
        QTest::keyClick(form.CBSubject, Qt::Key_Return);
    });
    EXPECT_FALSE(editRule(rule, "Edit Rejection Rule"));
}

// The limit is in bytes of UTF-8, not in characters, and holds for hidden inputs too. The 250
// letters take one byte each and are cut to 199, while 150 accented letters take two each, so 99
// of them fit.
TEST(EditRule, TypedTextIsKeptAsTypedAndCutTo199Bytes) {
    RejectionRule rule;
    DialogScript script;
    script.onNextDialog([](QDialog& dialog) {
        TFERule& form = formOf<TFERule>(dialog);
        retype(form.EdAddDomain, QString(250, 'a'));
        clickIndicator(form.RBKindItems[2]);
        retype(form.CBHeader, QString(150, QChar(0xE9)));  // 300 bytes of UTF-8
        clickIndicator(form.RBKindItems[1]);
        retype(form.CBSubject, "bulk");  // beside the suggestion "BULK": kept as typed
        EXPECT_EQ(form.CBSubject->currentText(), "bulk");
        click(form.BOk);
    });
    EXPECT_TRUE(editRule(rule, "Add Rejection Rule"));
    EXPECT_EQ(rule.subjectText, "bulk");
    EXPECT_EQ(rule.fromText, std::string(kMaxRuleText, 'a'));
    std::string accents;
    // C3 A9 is the UTF-8 form of the character E9 typed above.
    for (int i = 0; i < 99; ++i) accents += "\xC3\xA9";
    EXPECT_EQ(rule.headersText, accents);  // 198 bytes: the 100th character would cross 199
}

TEST(EditRule, TextsLeftAsShownKeepTheirBytes) {
    // Latin-1 bytes from an older file show as characters; untouched, they
    // must not come back re-encoded.
    RejectionRule rule = ruleOf(RuleKind::HeadersIncludes, "caf\xE9.example", "d\xE9j\xE0", "");
    DialogScript script;
    script.onNextDialog([](QDialog& dialog) {
        TFERule& form = formOf<TFERule>(dialog);
        // This one is typed, so it is stored as UTF-8, and the saved rule ends up with both
        // encodings side by side.
        retype(form.CBHeader, "X-Caf\xC3\xA9");
        click(form.BOk);
    });
    EXPECT_TRUE(editRule(rule, "Edit Rejection Rule"));
    EXPECT_EQ(rule,
              ruleOf(RuleKind::HeadersIncludes, "caf\xE9.example", "d\xE9j\xE0", "X-Caf\xC3\xA9"));
}

TEST(EditRule, AKindOutsideTheItemsChecksNoneAndOkKeepsIt) {
    // The items have the indexes 0 to 2, so 7 matches none: kindIndex gives -1, no input is shown,
    // and OK makes editRule return false with the kind still 7.
    RejectionRule rule = ruleOf(static_cast<RuleKind>(7), "spam.example", "WIN", "X-Spam");
    DialogScript script;
    script.onNextDialog([](QDialog& dialog) {
        TFERule& form = formOf<TFERule>(dialog);
        EXPECT_EQ(form.kindIndex(), -1);
        EXPECT_FALSE(form.EdAddDomain->isVisible());
        EXPECT_FALSE(form.CBSubject->isVisible());
        EXPECT_FALSE(form.CBHeader->isVisible());
        click(form.BOk);
    });
    EXPECT_FALSE(editRule(rule, "Edit Rejection Rule"));
    EXPECT_EQ(rule.kind, static_cast<RuleKind>(7));
}

TEST(EditRule, F1OpensTheFilterTopic) {
    RejectionRule rule;
    DialogScript script;
    script.onNextDialog([](QDialog& dialog) {
        TFERule& form = formOf<TFERule>(dialog);
        // Keys that act for a whole window need that window to be active, and activation arrives
        // some time after the form is shown.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        QTest::keyClick(form.EdAddDomain, Qt::Key_F1);
        // Help leaves the form open, so it still has to be closed for editRule to return.
        click(form.BCancel);
    });
    editRule(rule, "Add Rejection Rule");
    // Compares the whole list, so a second topic opened by the same key press would fail as well.
    EXPECT_EQ(script.helpTopics(), std::vector<std::string>{"context-10"});
}

}  // namespace
}  // namespace postvane
