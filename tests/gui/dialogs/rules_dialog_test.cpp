/*
 * Drives the modal rules dialog the way a user would and checks both what it displays and what it
 * leaves in the filter set. The dialog call returns only when the dialog ends, so a test first
 * queues a handler on a DialogScript, and the handler runs inside that call. Handlers nest: while
 * the rules dialog is open, a test queues one for the rule editor and only then clicks Add or
 * Edit. Changes to the list take effect at once and survive Cancel, whereas the size and learned
 * options reach the filter set only on OK.
 */
#include "gui/dialogs/rules_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <functional>
#include <string>
#include <vector>

#include "core/desktop/help_topics.h"
#include "core/text/text_table.h"
#include "gui/dialogs/dialog_clicks.h"
#include "gui/dialogs/rule_editor.h"
#include "gui/support/dialog_script.h"
#include "gui/support/screenshot.h"

namespace postvane {
namespace {

using test::click;
using test::clickIndicator;
using test::clickRow;
using test::DialogScript;
using test::formOf;
using test::retype;

// Builds a rule whose text sits in the one field that belongs to its kind; the other two texts
// stay at their defaults. A kind other than the first two fills headersText through the default
// branch.
RejectionRule ruleOf(RuleKind kind, std::string text) {
    RejectionRule rule;
    rule.kind = kind;
    switch (kind) {
        case RuleKind::FromAddressOrDomain:
            rule.fromText = std::move(text);
            break;
        case RuleKind::SubjectIncludes:
            rule.subjectText = std::move(text);
            break;
        default:
            rule.headersText = std::move(text);
            break;
    }
    return rule;
}

RejectionRule from(std::string text) {
    return ruleOf(RuleKind::FromAddressOrDomain, std::move(text));
}

TEST(RuleDisplayText, FormatsTheTextOfTheRulesKind) {
    // All three texts are filled at once, so each case shows that the kind alone decides which one
    // is displayed. The percent sign in the subject must come out as it went in, and the value 3,
    // which names none of the three kinds, must give an empty string.
    RejectionRule rule;
    rule.fromText = "spam.example";
    rule.subjectText = "100% FREE";
    rule.headersText = "X-Mailer: Floodgate";
    const struct {
        RuleKind kind;
        std::string shown;
    } cases[] = {
        {RuleKind::FromAddressOrDomain, "From address or domain: spam.example"},
        {RuleKind::SubjectIncludes, "Subject includes: 100% FREE"},
        {RuleKind::HeadersIncludes, "Headers include: X-Mailer: Floodgate"},
        {static_cast<RuleKind>(3), ""},
    };
    for (const auto& [kind, shown] : cases) {
        rule.kind = kind;
        EXPECT_EQ(ruleDisplayText(rule), shown) << static_cast<int>(kind);
    }
}

// Holds the filter set the dialog works on and the script that plays the user. Because the dialog
// changes the rule list while it is still open, a handler can compare the stored rules with the
// displayed rows after each click.
class RulesDialog : public ::testing::Test {
protected:
    void fill(std::initializer_list<RejectionRule> list) {
        // The elements of an initializer_list are const and cannot be moved from, so the list is
        // handed a duplicate of each rule.
        for (const RejectionRule& rule : list) rules.append(duplicateRule(rule));
    }

    // Copies the rules out by value, so that they can be compared by content with a vector written
    // out in a test.
    std::vector<RejectionRule> stored() const { return {rules.begin(), rules.end()}; }

    static std::vector<std::string> rows(const TFRules& form) {
        std::vector<std::string> shown;
        shown.reserve(static_cast<std::size_t>(form.LVRules->topLevelItemCount()));
        for (int row = 0; row < form.LVRules->topLevelItemCount(); ++row) {
            shown.push_back(form.LVRules->topLevelItem(row)->text(0).toStdString());
        }
        return shown;
    }

    // Gives -1 when nothing is selected, which is the value the tests pass to expectShown for an
    // unselected list.
    static int selectedRow(const TFRules& form) {
        const auto selected = form.LVRules->selectedItems();
        return selected.isEmpty() ? -1 : form.LVRules->indexOfTopLevelItem(selected.first());
    }

    // Expects the list to hold `expected`, one row each with its display
    // text, row `selected` selected and, when `focused`, the list focused.
    void expectShown(const TFRules& form, const std::vector<RejectionRule>& expected, int selected,
                     bool focused = true) {
        // The stored rules and the rows are checked separately, so a change that reached the list
        // but not its row, or the other way round, fails here.
        EXPECT_EQ(stored(), expected);
        std::vector<std::string> texts;
        texts.reserve(expected.size());
        for (const RejectionRule& rule : expected) texts.push_back(ruleDisplayText(rule));
        EXPECT_EQ(rows(form), texts);
        EXPECT_EQ(selectedRow(form), selected);
        // The focus is checked only together with a selected row. The form's own focusWidget() is
        // asked because it names the child that would get the focus even while the window is not
        // active.
        if (selected >= 0 && focused) {
            EXPECT_EQ(form.focusWidget(), form.LVRules);
        }
    }

    // The next dialog is the rule editor: `act` plays the user in it.
    void inEditor(const std::function<void(TFERule&)>& act) {
        // The handler runs after this function has returned, so it must hold its own copy of act;
        // a captured reference would dangle by then.
        script.onNextDialog([act](QDialog& dialog) { act(formOf<TFERule>(dialog)); });
    }

    // The next dialog is the rule editor: the user picks kind `index`, types
    // `text` as its text and presses OK.
    void editorAnswers(int index, const QString& text) {
        inEditor([index, text](TFERule& editor) {
            clickIndicator(editor.RBKindItems[static_cast<std::size_t>(index)]);
            // The order must match RBKindItems, since one index picks both the button and the
            // input: 2 clicks the third button and types into CBHeader. An index outside 0 to 2
            // would read past the array.
            QWidget* inputs[] = {editor.EdAddDomain, editor.CBSubject, editor.CBHeader};
            retype(inputs[index], text);
            click(editor.BOk);
        });
    }

    // Queues act for the rules dialog and then opens it, in that order because the call blocks.
    // The result is the dialog's own: true after OK, false after Cancel. An act that closes the
    // dialog must therefore come last in its steps.
    bool run(const std::function<void(TFRules&)>& act) {
        script.onNextDialog([act](QDialog& dialog) { act(formOf<TFRules>(dialog)); });
        return runRulesDialog(rules);
    }

    FilterSet filters = newFilterSet();
    // A reference into filters, so filters has to be declared, and with that constructed, before
    // it.
    RuleList& rules = filters.rules;
    DialogScript script;
};

TEST_F(RulesDialog, ShowsOneRowPerRuleInAReadOnlyListWithTheFocus) {
    fill({from("spam.example"), ruleOf(RuleKind::SubjectIncludes, "WIN"),
          ruleOf(RuleKind::HeadersIncludes, "X-Bulk")});
    EXPECT_TRUE(run([&](TFRules& form) {
        // QApplication::focusWidget() below is null until the application has an active window, so
        // the focus can only be checked after this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        EXPECT_EQ(form.objectName(), "FRules");
        EXPECT_EQ(form.windowTitle(), "Rules");
        EXPECT_EQ(QApplication::focusWidget(), form.LVRules);
        EXPECT_EQ(form.LVRules->columnCount(), 1);
        EXPECT_EQ(form.LVRules->headerItem()->text(0), "Rule");
        EXPECT_EQ(form.LVRules->columnWidth(0), 269);
        EXPECT_FALSE(form.LVRules->rootIsDecorated());
        EXPECT_EQ(form.LVRules->editTriggers(), QAbstractItemView::NoEditTriggers);
        EXPECT_EQ(form.BAdd->text(), "&Add");
        EXPECT_EQ(form.BEdit->text(), "&Edit");
        EXPECT_EQ(form.BDelete->text(), "&Delete");
        EXPECT_EQ(form.BOk->text(), "&OK");
        EXPECT_TRUE(form.BOk->isDefault());
        EXPECT_EQ(form.BCancel->text(), "Cance&l");
        // The list has the focus from the start, yet no row is selected until the user picks one.
        expectShown(form,
                    {from("spam.example"), ruleOf(RuleKind::SubjectIncludes, "WIN"),
                     ruleOf(RuleKind::HeadersIncludes, "X-Bulk")},
                    -1);
        clickRow(form.LVRules, 1);
        test::saveScreenshot(form, "TFRules");
        QTest::keyClick(form.LVRules, Qt::Key_F1);
        QTest::keyClick(form.LVRules, Qt::Key_Return);  // OK is the default button
    }));
    // F1 was recorded by the script under the dialog's help context, and the single entry shows
    // that one key press asked for help once.
    EXPECT_EQ(script.helpTopics(), std::vector<std::string>{"context-10"});
}

TEST_F(RulesDialog, AddGoesIntoAnEmptyListThenAfterTheCurrentPosition) {
    EXPECT_TRUE(run([&](TFRules& form) {
        inEditor([](TFERule& editor) {
            EXPECT_EQ(editor.windowTitle().toStdString(), textEntry(Text::AddRuleCaption));
            EXPECT_EQ(editor.kindIndex(), 0);  // a new rule: from address or domain
            EXPECT_TRUE(editor.EdAddDomain->text().isEmpty());
            QTest::keyClicks(editor.EdAddDomain, "a.example");
            click(editor.BOk);
        });
        click(form.BAdd);
        // In an empty list the new rule becomes row 0 and is selected, so the selection has to be
        // cleared to try the next case.
        expectShown(form, {from("a.example")}, 0);
        form.LVRules->clearSelection();
        editorAnswers(0, "b.example");
        click(form.BAdd);  // no selection: after the first rule, not at the end
        expectShown(form, {from("a.example"), from("b.example")}, 1);
        // With one rule, "after the first" and "at the end" are both row 1. Now that there are
        // two, they differ: the new rule must land at row 1 and push b.example down to row 2.
        form.LVRules->clearSelection();
        editorAnswers(1, "WIN");
        click(form.BAdd);
        expectShown(
            form, {from("a.example"), ruleOf(RuleKind::SubjectIncludes, "WIN"), from("b.example")},
            1);
        // With row 2 selected the new rule goes to row 3, so the position follows the selection
        // when there is one.
        clickRow(form.LVRules, 2);
        editorAnswers(2, "X-Bulk");
        click(form.BAdd);
        expectShown(form,
                    {from("a.example"), ruleOf(RuleKind::SubjectIncludes, "WIN"), from("b.example"),
                     ruleOf(RuleKind::HeadersIncludes, "X-Bulk")},
                    3);
        click(form.BOk);
    }));
}

TEST_F(RulesDialog, AddStoresNothingWhenTheEditorIsCancelledOrTheTextIsEmpty) {
    fill({from("a.example")});
    EXPECT_TRUE(run([&](TFRules& form) {
        inEditor([](TFERule& editor) {
            QTest::keyClicks(editor.EdAddDomain, "b.example");
            click(editor.BCancel);
        });
        click(form.BAdd);
        // The domain has a text here, but the chosen kind is the subject. The emptiness that
        // counts is that of the chosen kind's text, so nothing is stored.
        inEditor([](TFERule& editor) {
            QTest::keyClicks(editor.EdAddDomain, "b.example");
            clickIndicator(editor.RBKindItems[1]);  // whose text is empty
            click(editor.BOk);
        });
        click(form.BAdd);
        // Neither failed attempt adds a row, and neither leaves a row selected.
        expectShown(form, {from("a.example")}, -1);
        click(form.BOk);
    }));
}

TEST_F(RulesDialog, EditChangesTheRuleAtThePositionTheFirstWithoutASelection) {
    fill({from("a.example"), from("b.example")});
    EXPECT_TRUE(run([&](TFRules& form) {
        inEditor([](TFERule& editor) {
            EXPECT_EQ(editor.windowTitle().toStdString(), textEntry(Text::EditRuleCaption));
            EXPECT_EQ(editor.EdAddDomain->text(), "a.example");
            clickIndicator(editor.RBKindItems[1]);
            retype(editor.CBSubject, "WIN");
            click(editor.BOk);
        });
        click(form.BEdit);  // no selection: the first rule
        // Changing the kind does not erase the text of the former kind, so the expected rule needs
        // both texts to compare equal.
        RejectionRule changed = ruleOf(RuleKind::SubjectIncludes, "WIN");
        changed.fromText = "a.example";  // kept beside the subject text
        expectShown(form, {changed, from("b.example")}, 0);

        clickRow(form.LVRules, 1);
        inEditor([](TFERule& editor) {
            EXPECT_EQ(editor.EdAddDomain->text(), "b.example");
            editor.EdAddDomain->clear();  // an empty text is not stored
            click(editor.BOk);
        });
        click(form.BEdit);
        inEditor([](TFERule& editor) { click(editor.BCancel); });
        click(form.BEdit);
        // Both the emptied text and the cancelled editor leave the rule and the selection at row 1
        // as they were; where the focus ends up is left out of this check.
        expectShown(form, {changed, from("b.example")}, 1, /*focused=*/false);
        click(form.BOk);
    }));
}

TEST_F(RulesDialog, EditStartsFromACopyCutTo198BytesEndingAtACharacter) {
    // The limit of 198 bytes falls between the two bytes of the last character. Cutting there
    // would leave half a character, so the whole character goes and 197 bytes remain.
    RejectionRule longRule = from(std::string(197, 'a') + "\xC3\xA9");  // 199 bytes
    longRule.reserved[0] = 9;
    fill({longRule});
    EXPECT_TRUE(run([&](TFRules& form) {
        inEditor([](TFERule& editor) {
            EXPECT_EQ(editor.EdAddDomain->text(), QString(197, 'a'));
            click(editor.BOk);
        });
        // Nothing is selected, so the editor opens on the first and only rule. OK without any
        // change still stores the shortened copy, which is why the long text is gone afterwards.
        click(form.BEdit);
        click(form.BOk);
    }));
    // The expected rule is built afresh, with its reserved bytes at their defaults, not with the 9
    // set above.
    EXPECT_EQ(stored(), std::vector<RejectionRule>{from(std::string(197, 'a'))});
}

TEST_F(RulesDialog, DeleteSelectsTheRuleThatTakesItsPlaceOrTheNewLast) {
    fill({from("a.example"), from("b.example"), from("c.example"), from("d.example")});
    // False is expected because the dialog is left through Cancel at the end, even though each
    // deletion has already changed the list.
    EXPECT_FALSE(run([&](TFRules& form) {
        click(form.BDelete);  // no selection: the first rule
        expectShown(form, {from("b.example"), from("c.example"), from("d.example")}, 0);
        // Row 1 is c.example at this point. Once it is deleted d.example moves up into row 1, so
        // the selected number stays the same while the rule under it changes.
        clickRow(form.LVRules, 1);
        click(form.BDelete);
        expectShown(form, {from("b.example"), from("d.example")}, 1);
        click(form.BDelete);  // the last: the new last is selected
        expectShown(form, {from("b.example")}, 0);
        click(form.BDelete);
        expectShown(form, {}, -1);
        click(form.BDelete);  // an empty list: nothing
        click(form.BEdit);    // no editor: the script fails on one
        click(form.BCancel);
    }));
    EXPECT_TRUE(stored().empty());  // Cancel does not bring them back
}

TEST(RulesDialogSizeRules, ShowsTheOptionsAndOnlyOkTakesThem) {
    // Each ending gets its own filter set and script, so what OK stores cannot leak into the
    // Cancel pass.
    for (bool ok : {true, false}) {
        FilterSet filters = newFilterSet();
        // The list takes the rule over through the unique_ptr. It is there so that the count at
        // the end can show that neither ending disturbs the rules.
        filters.rules.append(
            std::make_unique<RejectionRule>(ruleOf(RuleKind::SubjectIncludes, "x")));
        // The pairs are the on/off state and the limit. One rule starts off and the other on, so
        // that clicking both boxes tests switching in both directions.
        filters.options.markLarger = {false, 300};
        filters.options.protectSmaller = {true, 900};
        DialogScript script;
        script.onNextDialog([ok](QDialog& dialog) {
            TFRules& form = formOf<TFRules>(dialog);
            EXPECT_FALSE(form.CBLarger->isChecked());
            EXPECT_FALSE(form.SELargerKB->isEnabled());
            EXPECT_EQ(form.SELargerKB->value(), 300);  // kept while off
            EXPECT_TRUE(form.CBSmaller->isChecked());
            EXPECT_TRUE(form.SESmallerBytes->isEnabled());
            EXPECT_EQ(form.SESmallerBytes->value(), 900);
            // Below the original's list and buttons.
            EXPECT_GT(form.GBSize->geometry().top(), form.LVRules->geometry().bottom());
            clickIndicator(form.CBLarger);
            EXPECT_TRUE(form.SELargerKB->isEnabled());
            form.SELargerKB->setValue(40);
            clickIndicator(form.CBSmaller);
            EXPECT_FALSE(form.SESmallerBytes->isEnabled());
            click(ok ? form.BOk : form.BCancel);
        });
        EXPECT_EQ(runRulesDialog(filters), ok);
        // After OK the rule is {true, 40}; after Cancel the starting {false, 300} must still be
        // there.
        EXPECT_EQ(filters.options.markLarger, (ok ? SizeRule{true, 40} : SizeRule{false, 300}));
        // Switching the rule off keeps its number: after OK it is {false, 900}, not a zero or a
        // default.
        EXPECT_EQ(filters.options.protectSmaller,
                  (ok ? SizeRule{false, 900} : SizeRule{true, 900}));
        EXPECT_EQ(filters.rules.itemCount(), 1);
    }
}

// The learned rule: off at first with the limit of 90, below the size
// rules and after them in the tab order; its box enabled only while the rule
// is on; OK takes it, Cancel leaves the options as they were.
TEST(RulesDialogLearnedRule, IsOffAt90AfterTheSizeRulesAndOnlyOkTakesIt) {
    // Checks the default of the options type itself, apart from what the dialog displays for it.
    EXPECT_EQ(FilterOptions{}.markLearned, (SizeRule{false, 90}));
    for (bool ok : {true, false}) {
        FilterSet filters = newFilterSet();
        DialogScript script;
        script.onNextDialog([ok](QDialog& dialog) {
            TFRules& form = formOf<TFRules>(dialog);
            EXPECT_FALSE(form.CBLearned->isChecked());
            EXPECT_FALSE(form.SELearnedScore->isEnabled());
            EXPECT_EQ(form.SELearnedScore->value(), 90);
            EXPECT_EQ(form.SELearnedScore->minimum(), 1);
            EXPECT_EQ(form.SELearnedScore->maximum(), 100);
            EXPECT_GT(form.GBLearned->geometry().top(), form.GBSize->geometry().bottom());
            // The focus chain also holds widgets that Tab passes over. The loop skips those
            // without a Tab focus policy and the spin box's own children, so next ends at the
            // widget that Tab would really reach.
            QWidget* next = form.SESmallerBytes->nextInFocusChain();
            // The spin box's own edit is part of it.
            while (next != nullptr && (!(next->focusPolicy() & Qt::TabFocus) ||
                                       form.SESmallerBytes->isAncestorOf(next))) {
                next = next->nextInFocusChain();
            }
            EXPECT_EQ(next, form.CBLearned);
            clickIndicator(form.CBLearned);
            EXPECT_TRUE(form.SELearnedScore->isEnabled());
            form.SELearnedScore->setValue(75);
            click(ok ? form.BOk : form.BCancel);
        });
        EXPECT_EQ(runRulesDialog(filters), ok);
        // OK stores {true, 75}; Cancel leaves the default {false, 90}.
        EXPECT_EQ(filters.options.markLearned, (ok ? SizeRule{true, 75} : SizeRule{false, 90}));
        // The size rules are not touched by the learned one.
        EXPECT_EQ(filters.options.markLarger, FilterOptions{}.markLarger);
    }
}

}  // namespace
}  // namespace postvane
