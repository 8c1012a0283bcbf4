/*
 * Plays a user on the dialog that edits a sorted list of domain entries, with its prompts and
 * message boxes answered by a script. A test fills the fixture's list, then run() queues the
 * user's part and opens the dialog on that same list. Inside that part, answers are queued before
 * the click that needs them, because the prompts come up during the click. Add, Edit and Delete
 * change the list at once, so the result of run() tells OK from Cancel and not whether changes
 * were kept.
 */
#include "gui/dialogs/domains_dialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "core/desktop/help_topics.h"
#include "core/filters/filter_set.h"
#include "core/text/text_table.h"
#include "gui/dialogs/dialog_clicks.h"
#include "gui/platform/message_box.h"
#include "gui/support/dialog_script.h"
#include "gui/support/screenshot.h"

namespace postvane {
namespace {

using test::click;
using test::clickRow;
using test::DialogScript;
using test::formOf;

using Entries = std::vector<std::string>;

class DomainDialog : public ::testing::Test {
protected:
    // ASSERT_GE needs a function returning void, so this returns nothing; a text that addSorted()
    // answers with a negative index fails the test and is named in the message.
    void fill(std::initializer_list<const char*> texts) {
        for (const char* text : texts) {
            ASSERT_GE(domains.addSorted(std::make_unique<std::string>(text)), 0) << text;
        }
    }

    // Copies the texts into a plain vector, so a whole list can be compared and printed in one
    // expectation.
    Entries entries() const { return Entries(domains.begin(), domains.end()); }

    // The rows of the list box, as core texts.
    static Entries rows(const TFDomain& form) {
        Entries shown;
        for (int row = 0; row < form.LBSites->count(); ++row) {
            shown.push_back(form.LBSites->item(row)->text().toStdString());
        }
        return shown;
    }

    // The selected row, or -1.
    static int selectedRow(const TFDomain& form) {
        // Asks for the selection and not the current row, since a list box can have a current row
        // while nothing is selected.
        const auto selected = form.LBSites->selectedItems();
        return selected.isEmpty() ? -1 : form.LBSites->row(selected.first());
    }

    // Expects the list and its rows to hold `expected`, with `selected` the
    // selected row and the list box the focus (when a row is selected).
    void expectShown(const TFDomain& form, const Entries& expected, int selected) {
        // The list and the rows are compared separately, so a change that reached one but not the
        // other shows up.
        EXPECT_EQ(entries(), expected);
        EXPECT_EQ(rows(form), expected);
        EXPECT_EQ(selectedRow(form), selected);
        if (selected >= 0) {
            // focusWidget() of the form names the child that has or would get the focus, so this
            // does not depend on the window being active.
            EXPECT_EQ(form.focusWidget(), form.LBSites);
        }
    }

    // Runs the dialog on `domains`; `act` plays the user and must close it.
    bool run(const std::function<void(TFDomain&)>& act) {
        // Queued before the dialog opens, since runDomainDialog() returns only once the dialog is
        // closed.
        script.onNextDialog([act](QDialog& dialog) { act(formOf<TFDomain>(dialog)); });
        return runDomainDialog(domains, textEntry(Text::FriendlyDomainsCaption), kHelpContextMain);
    }

    FilterSet filters = newFilterSet();
    // A reference into `filters`, which therefore has to be declared before it: members are
    // initialized in the order of their declaration.
    StringList& domains = filters.friendlyDomains;
    DialogScript script;
};

TEST_F(DomainDialog, ShowsCaptionLabelButtonsAndTheEntriesInListOrder) {
    // Given out of order, so that the rows expected below show the sorting.
    fill({"spam.example", "Ads.example", "bulk.example"});
    EXPECT_TRUE(run([&](TFDomain& form) {
        EXPECT_EQ(form.objectName(), "FDomain");
        EXPECT_EQ(form.windowTitle().toStdString(), textEntry(Text::FriendlyDomainsCaption));
        EXPECT_EQ(form.Label1->text(), "Domains");
        EXPECT_EQ(form.BAdd->text(), "&Add");
        EXPECT_EQ(form.BEdit->text(), "&Edit");
        EXPECT_EQ(form.BDelete->text(), "&Delete");
        EXPECT_EQ(form.BOk->text(), "&OK");
        EXPECT_TRUE(form.BOk->isDefault());
        EXPECT_EQ(form.BCancel->text(), "Cance&l");
        expectShown(form, {"Ads.example", "bulk.example", "spam.example"}, -1);
        test::saveScreenshot(form, "TFDomain");
        QTest::keyClick(form.LBSites, Qt::Key_Return);  // OK is the default button
    }));
}

TEST_F(DomainDialog, AddPutsTheTrimmedEntryAtItsSortedPlaceSelected) {
    fill({"b.example", "d.example"});
    EXPECT_TRUE(run([&](TFDomain& form) {
        // The blanks and the tab around the text must be gone from the entry that is stored.
        script.answerNextPrompt("  c.example\t");
        click(form.BAdd);
        expectShown(form, {"b.example", "c.example", "d.example"}, 1);
        script.answerNextPrompt("D.example");  // differs only in case: a new entry, first
        click(form.BAdd);
        // Capital letters sort before small ones, 'D' being 0x44 and 'b' 0x62, so the new entry
        // lands at row 0, away from "d.example".
        expectShown(form, {"D.example", "b.example", "c.example", "d.example"}, 0);
        click(form.BOk);
    }));
    ASSERT_EQ(script.prompts().size(), 2u);
    // The script keeps a record of the prompts it answered; the first one stands for both here.
    const PromptRequest& prompt = script.prompts()[0];
    EXPECT_EQ(prompt.caption, textEntry(Text::AddDomainCaption));
    EXPECT_EQ(prompt.prompt, textEntry(Text::DomainPrompt));
    EXPECT_EQ(prompt.helpContext, kHelpContextMain);
    EXPECT_EQ(prompt.bufferSize, 98u);
    EXPECT_EQ(prompt.initialText, "");
}

TEST_F(DomainDialog, DuplicateIsRefusedAndThePromptReopensWithTheTrimmedText) {
    fill({"example.com"});
    EXPECT_FALSE(run([&](TFDomain& form) {
        // The three steps queued here all belong to the single Add click below: prompt, refusal,
        // prompt again.
        script.onNextDialog([](QDialog& dialog) {  // the real prompt
            TFEdit& prompt = formOf<TFEdit>(dialog);
            QTest::keyClicks(prompt.EdString, "  example.com  ");
            click(prompt.BOk);
        });
        script.expectMessageBox(kStyleExclamation, textEntry(Text::DuplicateDomain), kAnswerOk,
                                textEntry(Text::Title));
        script.onNextDialog([](QDialog& dialog) {
            TFEdit& prompt = formOf<TFEdit>(dialog);
            EXPECT_EQ(prompt.EdString->text(), "example.com");
            // Without the selection the keys would be inserted into the text already there instead
            // of replacing it.
            prompt.EdString->selectAll();
            QTest::keyClicks(prompt.EdString, "example.org");
            QTest::keyClick(prompt.EdString, Qt::Key_Return);
        });
        click(form.BAdd);
        expectShown(form, {"example.com", "example.org"}, 1);
        click(form.BCancel);
    }));
    EXPECT_EQ(entries(), (Entries{"example.com", "example.org"}));  // kept after Cancel
}

// The test for an empty answer comes before the trimming: "" adds nothing, while three blanks pass
// it and then become an entry "" that sorts to row 0.
TEST_F(DomainDialog, EmptyOrCancelledPromptAddsNothingButBlanksGiveAnEmptyEntry) {
    fill({"a.example"});
    EXPECT_TRUE(run([&](TFDomain& form) {
        script.answerNextPrompt("");
        click(form.BAdd);
        script.cancelNextPrompt();
        click(form.BAdd);
        expectShown(form, {"a.example"}, -1);
        script.answerNextPrompt("   ");  // passes the empty test, trimmed to nothing
        click(form.BAdd);
        expectShown(form, {"", "a.example"}, 0);
        click(form.BOk);
    }));
}

TEST_F(DomainDialog, EditMovesTheNewTextToItsSortedPlaceAndAcceptsTheSameText) {
    fill({"a.example", "c.example", "e.example"});
    EXPECT_TRUE(run([&](TFDomain& form) {
        clickRow(form.LBSites, 0);
        script.answerNextPrompt("d.example");
        click(form.BEdit);
        // With a.example taken out, c and e remain; d.example goes between them, and the selection
        // follows it from row 0 to row 1.
        expectShown(form, {"c.example", "d.example", "e.example"}, 1);
        clickRow(form.LBSites, 0);
        script.answerNextPrompt("c.example ");  // itself: no duplicate message
        click(form.BEdit);
        expectShown(form, {"c.example", "d.example", "e.example"}, 0);
        clickRow(form.LBSites, 1);
        script.answerNextPrompt("e.example");  // another entry: refused ...
        script.expectMessageBox(kStyleExclamation, textEntry(Text::DuplicateDomain), kAnswerOk);
        script.cancelNextPrompt();  // ... and given up
        click(form.BEdit);
        EXPECT_EQ(entries(), (Entries{"c.example", "d.example", "e.example"}));
        click(form.BOk);
    }));
    // Three edits but four prompts: the refused "e.example" brought the prompt up a second time.
    ASSERT_EQ(script.prompts().size(), 4u);
    EXPECT_EQ(script.prompts()[0].caption, textEntry(Text::EditDomainCaption));
    EXPECT_EQ(script.prompts()[0].initialText, "a.example");
    EXPECT_EQ(script.prompts()[1].initialText, "c.example");
    EXPECT_EQ(script.prompts()[2].initialText, "d.example");
    EXPECT_EQ(script.prompts()[3].initialText, "e.example");  // reopened with the text
}

TEST_F(DomainDialog, EditStartsFromAtMost96BytesEndingAtACharacter) {
    // Joined with + because "\xA9b" in one literal would be read as a single, longer hex escape:
    // 'b' is a hex digit too.
    const std::string longEntry = std::string(95, 'a') + "\xC3\xA9" + "b.example";  // é at 95..96
    fill({longEntry.c_str()});
    EXPECT_FALSE(run([&](TFDomain& form) {
        clickRow(form.LBSites, 0);
        script.cancelNextPrompt();
        click(form.BEdit);
        click(form.BCancel);
    }));
    ASSERT_EQ(script.prompts().size(), 1u);
    // A cut after 96 bytes would keep the first byte of the é and drop the second, so the text
    // ends before it, at 95.
    EXPECT_EQ(script.prompts()[0].initialText, std::string(95, 'a'));
    EXPECT_EQ(entries(), Entries{longEntry});  // cancelled: unchanged
}

TEST_F(DomainDialog, DeleteSelectsTheRowThatTakesItsPlaceOrTheNewLastRow) {
    fill({"a.example", "b.example", "c.example"});
    EXPECT_FALSE(run([&](TFDomain& form) {
        clickRow(form.LBSites, 1);
        click(form.BDelete);
        // c.example moves up into row 1, the place of the deleted b.example, and is selected, so
        // the next Delete needs no click on a row.
        expectShown(form, {"a.example", "c.example"}, 1);
        click(form.BDelete);  // the last row: the new last row is selected
        expectShown(form, {"a.example"}, 0);
        click(form.BDelete);
        expectShown(form, {}, -1);
        // Escape must still close the dialog as Cancel when the list box is empty.
        QTest::keyClick(form.LBSites, Qt::Key_Escape);
    }));
    EXPECT_EQ(entries(), Entries{});  // Cancel does not bring them back
}

TEST_F(DomainDialog, EditAndDeleteWithoutASelectedRowDoNothing) {
    fill({"a.example", "b.example"});
    EXPECT_TRUE(run([&](TFDomain& form) {
        click(form.BEdit);  // no prompt: the script fails on one
        click(form.BDelete);
        expectShown(form, {"a.example", "b.example"}, -1);
        click(form.BOk);
    }));
}

TEST_F(DomainDialog, F1OpensTheTopicOfTheGivenHelpContext) {
    EXPECT_FALSE(run([&](TFDomain& form) {
        // Waits until the window is active before sending the key, as a user could press F1 only
        // there.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        QTest::keyClick(form.LBSites, Qt::Key_F1);
        click(form.BCancel);
    }));
    // run() passes kHelpContextMain, and this is the topic the script records for it.
    EXPECT_EQ(script.helpTopics(), std::vector<std::string>{"context-10"});
}

}  // namespace
}  // namespace postvane
