/*
 * Tests the preferences dialog as a user works it: the account list with Add, Edit and Delete, the
 * typed numbers with their up-down controls, and the check boxes. Handlers are queued on a
 * DialogScript before runOptionsDialog(); the first plays the preferences dialog, and a dialog
 * opened from it takes the next. The settings change at two moments, and the tests keep these
 * apart. Account buttons and up-down clicks write at once and survive Cancel, while typed numbers
 * and check boxes are copied only on OK.
 */
#include "gui/dialogs/preferences_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/session/account_extensions.h"
#include "core/settings/secret_source.h"
#include "core/text/text_table.h"
#include "gui/dialogs/account_dialog.h"
#include "gui/dialogs/dialog_typing.h"
#include "gui/platform/message_box.h"
#include "gui/support/dialog_script.h"
#include "gui/support/screenshot.h"

namespace postvane {
namespace {

using test::DialogScript;
using test::nextTabStop;
using test::saveScreenshot;
using test::typeOver;

using Names = std::vector<std::string>;

// Builds one account for each description, with ids counting from 1 and a host made from the
// description: "B" in second place gets id 2 and host "B.example". Tests rely on both, for the
// group names in the store and for the text of the keyring question.
Settings settingsWith(const Names& descriptions) {
    Settings settings = newSettings();
    std::int16_t id = 1;
    for (const std::string& description : descriptions) {
        auto account = newAccount();
        account->id = id++;
        account->description = description;
        account->host = description + ".example";
        settings.accounts.append(std::move(account));
    }
    return settings;
}

// Reads the settings and not the dialog, so together with rowsOf() it shows whether the two agree.
Names descriptionsOf(const Settings& settings) {
    Names names;
    for (const Account& account : settings.accounts) names.push_back(account.description);
    return names;
}

Names rowsOf(const QTreeWidget& list) {
    Names rows;
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        // Column 0 holds the description; toStdString() gives it back as UTF-8, whatever bytes the
        // settings hold.
        rows.push_back(list.topLevelItem(i)->text(0).toStdString());
    }
    return rows;
}

// The index of the selected row, or -1.
int selectedRowOf(const QTreeWidget& list) {
    const QList<QTreeWidgetItem*> selected = list.selectedItems();
    return selected.isEmpty() ? -1 : list.indexOfTopLevelItem(selected.first());
}

// Clicks the row at `index` as a user would.
void clickRow(QTreeWidget* list, int index) {
    // The rectangle is in the coordinates of the viewport, so the click has to go to the viewport
    // and not to the list itself.
    const QRect rect = list->visualItemRect(list->topLevelItem(index));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

// Switches pages by clicking the tab, as a user would, and then makes sure that the wanted page
// really came up before the test works its controls.
void showPage(TFOptions& form, QWidget* page) {
    QTabBar* tabs = form.PageControl1->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {},
                      tabs->tabRect(form.PageControl1->indexOf(page)).center());
    ASSERT_EQ(form.PageControl1->currentWidget(), page);
}

TFAEdit& accountDialogOf(QDialog& dialog) {
    auto* form = qobject_cast<TFAEdit*>(&dialog);
    EXPECT_NE(form, nullptr) << dialog.objectName().toStdString();
    return *form;
}

enum class Button { Add, Edit, Delete };

// One press of one account button: the list before it, the row selected, the answer given to the
// account dialog, and what the list, the current account and the selection must be afterwards.
struct AccountListCase {
    const char* what;
    Names before;
    int select;  // row clicked first; -1 clicks none
    Button button;
    std::optional<std::string> typed;  // the account dialog's answer: OK with this
                                       // description, nullopt cancels it; unused when
                                       // no account dialog is expected
    bool accountDialog;
    // Expected both in the rows of the list and in the settings, since the two must stay in step.
    Names after;
    // Each case starts with account 0 as the current one, so any other number here was set by the
    // click on a row or by the button.
    int currentAccount;
    int selectedRow;  // -1: none
};

// With nothing selected the buttons act on the current account, here index 0: Add inserts after A,
// Edit changes A and Delete removes A. Deleting keeps the index, so the next account moves into
// it, unless the last one went: from A, B, C without C the index drops from 2 to 1. An empty list
// leaves the current account at 0 with no row selected.
const AccountListCase kAccountListCases[] = {
    {"add to an empty list", {}, -1, Button::Add, "New", true, {"New"}, 0, 0},
    {"add after the selected B",
     {"A", "B", "C"},
     1,
     Button::Add,
     "New",
     true,
     {"A", "B", "New", "C"},
     2,
     2},
    {"add with nothing selected",
     {"A", "B"},
     -1,
     Button::Add,
     "New",
     true,
     {"A", "New", "B"},
     1,
     1},
    {"add after the last", {"A", "B"}, 1, Button::Add, "New", true, {"A", "B", "New"}, 2, 2},
    {"add cancelled", {"A", "B", "C"}, 2, Button::Add, std::nullopt, true, {"A", "B", "C"}, 2, 2},
    {"edit the selected", {"A", "B", "C"}, 2, Button::Edit, "New", true, {"A", "B", "New"}, 2, 2},
    {"edit with nothing selected", {"A", "B"}, -1, Button::Edit, "New", true, {"New", "B"}, 0, 0},
    {"edit cancelled", {"A", "B"}, 1, Button::Edit, std::nullopt, true, {"A", "B"}, 1, 1},
    {"edit on an empty list", {}, -1, Button::Edit, std::nullopt, false, {}, 0, -1},
    {"delete in the middle",
     {"A", "B", "C"},
     1,
     Button::Delete,
     std::nullopt,
     false,
     {"A", "C"},
     1,
     1},
    {"delete the last", {"A", "B", "C"}, 2, Button::Delete, std::nullopt, false, {"A", "B"}, 1, 1},
    {"delete with nothing selected",
     {"A", "B"},
     -1,
     Button::Delete,
     std::nullopt,
     false,
     {"B"},
     0,
     0},
    {"delete the only one", {"A"}, 0, Button::Delete, std::nullopt, false, {}, 0, -1},
    {"delete on an empty list", {}, -1, Button::Delete, std::nullopt, false, {}, 0, -1},
};

// Every case ends the preferences dialog with Cancel: the account buttons
// change the settings at once, and Cancel does not undo them.
TEST(OptionsAccounts, ButtonsChangeAccountsAndCurrentAccountAtOnceAndCancelKeepsIt) {
    for (const AccountListCase& c : kAccountListCases) {
        SCOPED_TRACE(c.what);
        Settings settings = settingsWith(c.before);
        settings.currentAccount = 0;
        TFOptions form(settings);
        DialogScript script;
        script.onNextDialog([&](QDialog&) {
            // The click matters even when the button's dialog is cancelled: in "add cancelled" it
            // alone takes the current account from 0 to 2.
            if (c.select >= 0) clickRow(form.LVAcc, c.select);
            QPushButton* button = c.button == Button::Add    ? form.BAdd
                                  : c.button == Button::Edit ? form.BEdit
                                                             : form.BDelete;
            button->click();
            // Checked while the preferences dialog is still open, which shows that the button did
            // the work and not the closing.
            EXPECT_EQ(rowsOf(*form.LVAcc), c.after);
            EXPECT_EQ(selectedRowOf(*form.LVAcc), c.selectedRow);
            form.BCancel->click();
        });
        // Queued only where an account dialog is due, and after the preferences handler, because
        // it opens from within that one.
        if (c.accountDialog) {
            script.onNextDialog([&](QDialog& dialog) {
                TFAEdit& edit = accountDialogOf(dialog);
                if (!c.typed) {
                    edit.BCancel->click();
                    return;
                }
                typeOver(edit.EdDesc, QString::fromStdString(*c.typed));
                edit.BOk->click();
            });
        }
        // Cancel makes the result false, yet the settings below hold the changes.
        EXPECT_FALSE(form.runOptionsDialog());
        EXPECT_EQ(descriptionsOf(settings), c.after);
        EXPECT_EQ(settings.currentAccount, c.currentAccount);
    }
}

// Delete takes the account's group out of the store, and asks about the
// keyring item only of an account whose password came from the keyring; No
// leaves the keyring alone (this test has none to reach).
TEST(OptionsAccounts, DeleteTakesTheGroupAwayAndAsksAboutTheKeyringItemOfAKeyringAccount) {
    Settings settings = settingsWith({"A", "B", "C"});
    // The question about the keyring names the user and the host, so the accounts need a user
    // name.
    for (Account& account : settings.accounts) account.userName = "bob";
    ExtensionStore store;
    store.setText("account 1", kSecretSourceKey, "keyring");
    store.setText("account 2", kSecretSourceKey, "command");
    // A key this test makes up for the account that stays; its group must come through both
    // deletions untouched.
    store.setText("account 3", "later-key", "kept");
    // Comes after the setText() calls, because it takes what the store holds over into the
    // accounts.
    readAccountExtensions(store, settings.accounts);
    TFOptions form(settings, nullptr, &store);
    DialogScript script;
    script.onNextDialog([&](QDialog&) {
        clickRow(form.LVAcc, 0);
        form.BDelete->click();  // asks: its password was in the keyring
        EXPECT_FALSE(store.hasGroup("account 1"));
        // Row 0 again, but now it is B: the first deletion moved B up into A's place.
        clickRow(form.LVAcc, 0);
        form.BDelete->click();  // a command's account: nothing to ask
        form.BCancel->click();
    });
    // Answers the one question the first Delete asks. Only this one box is scripted, in line with
    // the second Delete having nothing to ask.
    script.expectMessageBox(kStyleQuestion,
                            "The password of user bob at A.example stays in the keyring. Remove "
                            "it from the keyring too?",
                            kAnswerNo, textEntry(Text::Title));
    EXPECT_FALSE(form.runOptionsDialog());
    // Shows that the scripted question really came up; a dialog that never asked would leave it
    // waiting.
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(descriptionsOf(settings), Names{"C"});
    EXPECT_EQ(store.groups(), std::vector<std::string>{"account 3"});
    EXPECT_EQ(store.text("account 3", "later-key"), "kept");
}

TEST(OptionsAccounts, TheListShowsTheDescriptionsInListOrder) {
    // "\xE9" is é as a single byte, the way the settings hold it; the list must show the
    // character, which reads back as the two UTF-8 bytes C3 A9.
    Settings settings = settingsWith({"Work", "Home", "caf\xE9"});
    TFOptions form(settings);
    EXPECT_EQ(rowsOf(*form.LVAcc), (Names{"Work", "Home", "caf\xC3\xA9"}));
    // The dialog has not been run yet: filling the list does not select a row by itself.
    EXPECT_EQ(selectedRowOf(*form.LVAcc), -1);
    EXPECT_EQ(form.LVAcc->headerItem()->text(0), QString("Accounts"));
    EXPECT_EQ(form.LVAcc->columnWidth(0), 189);
    EXPECT_FALSE(form.LVAcc->rootIsDecorated());
}

TEST(OptionsAccounts, AddOpensAnEmptyAccountDialogAndAppendsANewAccount) {
    Settings settings = settingsWith({"A"});
    TFOptions form(settings);
    DialogScript script;
    // The Add click opens the account dialog handled below, and OK here is pressed after that one
    // has closed.
    script.onNextDialog([&](QDialog&) {
        form.BAdd->click();
        form.BOk->click();
    });
    script.onNextDialog([&](QDialog& dialog) {
        TFAEdit& edit = accountDialogOf(dialog);
        EXPECT_EQ(edit.windowTitle(), QString("Add Account"));
        // Checked before typing, so that nothing of account A can have been carried over into the
        // new one.
        for (QLineEdit* field : {edit.EdDesc, edit.EdHost, edit.EdUser, edit.EdPass}) {
            EXPECT_TRUE(field->text().isEmpty()) << field->objectName().toStdString();
        }
        typeOver(edit.EdDesc, "B");
        typeOver(edit.EdHost, "pop.b.example");
        typeOver(edit.EdUser, "bee");
        typeOver(edit.EdPass, "honey");
        edit.BOk->click();
    });
    EXPECT_TRUE(form.runOptionsDialog());
    const Account* added = settings.accounts.itemAt(1);
    // Stops the test here if no account was added, since the pointer is used from the next line
    // on.
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->description, "B");
    EXPECT_EQ(added->host, "pop.b.example");
    EXPECT_EQ(added->userName, "bee");
    EXPECT_EQ(added->password, "honey");
    // An id of its own, the next after the others'.
    EXPECT_EQ(settings.accounts.itemAt(0)->id, 1);
    EXPECT_EQ(added->id, 2);
    // No port was given in the dialog, so the new account keeps the default.
    EXPECT_EQ(added->port, kDefaultPop3Port);
}

TEST(OptionsAccounts, EditShowsTheAccountAndKeepsItsIdAndPort) {
    Settings settings = settingsWith({"A", "B"});
    // A port other than the default; an edit that rebuilt the account from the dialog's texts
    // would lose it.
    settings.accounts.itemAt(1)->port = 995;
    settings.accounts.itemAt(1)->password = "pw";
    TFOptions form(settings);
    DialogScript script;
    script.onNextDialog([&](QDialog&) {
        clickRow(form.LVAcc, 1);
        form.BEdit->click();
        form.BCancel->click();
    });
    script.onNextDialog([&](QDialog& dialog) {
        TFAEdit& edit = accountDialogOf(dialog);
        EXPECT_EQ(edit.windowTitle(), QString("Edit Account"));
        EXPECT_EQ(edit.EdDesc->text(), QString("B"));
        EXPECT_EQ(edit.EdHost->text(), QString("B.example"));
        // The edit shows one mask character for each character of the password, so "pw" appears as
        // two asterisks.
        EXPECT_EQ(edit.EdPass->displayText(), QString("**"));
        typeOver(edit.EdHost, "pop.b.example");
        edit.BOk->click();
    });
    // The preferences dialog was cancelled, but OK in the account dialog had already written the
    // new host.
    EXPECT_FALSE(form.runOptionsDialog());
    const Account* edited = settings.accounts.itemAt(1);
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(edited->description, "B");
    EXPECT_EQ(edited->host, "pop.b.example");
    // Though shown masked and never retyped, the password must come back as "pw" and not as the
    // asterisks.
    EXPECT_EQ(edited->password, "pw");
    EXPECT_EQ(edited->id, 2);
    EXPECT_EQ(edited->port, 995);
}

// A text typed into a number field and the value the settings hold after OK, in 32 bits so that
// the sign left by the narrowing can be written out.
struct TypedNumberCase {
    const char* typed;
    std::int32_t stored;
};

// The number at the start of the text is read, after any blanks and a sign, up to the first other
// character: " 12x" gives 12, and no digits give 0. The low 16 bits are then taken as a signed
// number: 70000 - 65536 is 4464, 40000 - 65536 is -25536, and 65536 leaves 0.
const TypedNumberCase kTypedNumberCases[] = {
    {"250", 250}, {"70000", 4464},  {"40000", -25536}, {"abc", 0},
    {" 12x", 12}, {"-3", -3},       {"+7", 7},         {"", 0},
    {"65536", 0}, {"32767", 32767}, {"32768", -32768},
};

TEST(OptionsGeneral, OkStoresTypedNumbersNarrowedTo16Bits) {
    // A named case, not a structured binding: clang before 16 lets no lambda capture one.
    for (const TypedNumberCase& c : kTypedNumberCases) {
        SCOPED_TRACE(c.typed);
        Settings settings = newSettings();
        TFOptions form(settings);
        DialogScript script;
        script.onNextDialog([&](QDialog&) {
            showPage(form, form.TabSheet2);
            // The same text goes into both fields, since both follow the same rule. For the empty
            // case typeOver() deletes what was there.
            typeOver(form.EdLines, c.typed);
            typeOver(form.EdMaxMsg, c.typed);
            form.BOk->click();
        });
        EXPECT_TRUE(form.runOptionsDialog());
        EXPECT_EQ(settings.displayLines, c.stored);
        EXPECT_EQ(settings.maxMessages, c.stored);
    }
}

TEST(OptionsGeneral, ShowsTheOptionsAndOkCopiesTheCheckBoxesBack) {
    Settings settings = newSettings();
    settings.displayLines = 12;
    settings.maxMessages = 250;
    // The two boxes start in opposite states, so one click on each tests switching off as well as
    // switching on.
    settings.showAboutAtStart = true;
    settings.useApop = false;
    TFOptions form(settings);
    DialogScript script;
    script.onNextDialog([&](QDialog&) {
        EXPECT_EQ(form.PageControl1->currentWidget(), form.TabSheet1);  // opens on Accounts
        showPage(form, form.TabSheet2);
        EXPECT_EQ(form.EdLines->text(), QString("12"));
        EXPECT_EQ(form.EdMaxMsg->text(), QString("250"));
        EXPECT_TRUE(form.CBAbout->isChecked());
        EXPECT_FALSE(form.CBApop->isChecked());
        // The up-down controls take their positions from the same numbers as the edits, both being
        // within range here.
        EXPECT_EQ(form.UpDownLines->position(), 12);
        EXPECT_EQ(form.UpDownMaxMsg->position(), 250);
        saveScreenshot(form, "TFOptions-General");
        QTest::mouseClick(form.CBAbout, Qt::LeftButton);
        QTest::mouseClick(form.CBApop, Qt::LeftButton);
        form.BOk->click();
    });
    EXPECT_TRUE(form.runOptionsDialog());
    EXPECT_FALSE(settings.showAboutAtStart);
    EXPECT_TRUE(settings.useApop);
    // The numbers went into the edits as text and were read back on OK, so an untouched field must
    // give the value it started with.
    EXPECT_EQ(settings.displayLines, 12);
    EXPECT_EQ(settings.maxMessages, 250);
}

TEST(OptionsGeneral, CancelDropsTypedValuesButKeepsTheUpDownChanges) {
    Settings settings = newSettings();
    settings.displayLines = 5;
    settings.maxMessages = 100;
    TFOptions form(settings);
    DialogScript script;
    script.onNextDialog([&](QDialog&) {
        showPage(form, form.TabSheet2);
        // Two steps up take the lines from 5 to 7, and each is written to the settings as it
        // happens; that is why 7 outlives the Cancel.
        QTest::mouseClick(form.UpDownLines->UpButton, Qt::LeftButton);
        QTest::mouseClick(form.UpDownLines->UpButton, Qt::LeftButton);
        QTest::mouseClick(form.UpDownMaxMsg->UpButton, Qt::LeftButton);
        EXPECT_EQ(form.EdLines->text(), QString("7"));
        EXPECT_EQ(form.EdMaxMsg->text(), QString("101"));  // by 1, not by the increment of 5
        // The control's own position does move by its increment, from 100 to 105, while the number
        // in the edit goes from 100 to 101.
        EXPECT_EQ(form.UpDownMaxMsg->position(), 105);
        QTest::mouseClick(form.CBAbout, Qt::LeftButton);
        QTest::mouseClick(form.CBApop, Qt::LeftButton);
        // Typing does not touch the settings until OK, so this 9 is lost and the 101 of the
        // up-down click remains.
        typeOver(form.EdMaxMsg, "9");
        QTest::keyClick(form.EdMaxMsg, Qt::Key_Escape);
    });
    EXPECT_FALSE(form.runOptionsDialog());
    EXPECT_EQ(settings.displayLines, 7);
    EXPECT_EQ(settings.maxMessages, 101);
    // Both boxes were clicked, yet the values newSettings() gave are still there: check boxes are
    // read on OK only.
    EXPECT_TRUE(settings.showAboutAtStart);
    EXPECT_FALSE(settings.useApop);
}

TEST(OptionsGeneral, TypedNumbersOverrideTheUpDownChangesOnOk) {
    Settings settings = newSettings();
    TFOptions form(settings);
    DialogScript script;
    script.onNextDialog([&](QDialog&) {
        showPage(form, form.TabSheet2);
        QTest::mouseClick(form.UpDownLines->UpButton, Qt::LeftButton);
        // Read while the dialog is open: the click has already taken the setting from 0 to 1.
        EXPECT_EQ(settings.displayLines, 1);
        // OK reads the edits last, so the typed 40 replaces the 1 that the click had stored.
        typeOver(form.EdLines, "40");
        form.BOk->click();
    });
    EXPECT_TRUE(form.runOptionsDialog());
    EXPECT_EQ(settings.displayLines, 40);
}

// The number in the edit and the position of the control are separate. A click adds or takes 1
// from the number, whatever the control's range, while the position stays within that range and
// moves by the increment.
TEST(OptionsGeneral, UpDownsMoveTheValuesByOneWithoutClampingOrWrappingTheirPositions) {
    Settings settings = newSettings();
    settings.displayLines = 100;   // the top of UpDownLines' range
    settings.maxMessages = 70000;  // low 16 bits 4464: beyond UpDownMaxMsg's range
    TFOptions form(settings);
    DialogScript script;
    script.onNextDialog([&](QDialog&) {
        showPage(form, form.TabSheet2);
        EXPECT_EQ(form.UpDownLines->position(), 100);
        // 4464 lies above the range, so the position starts at the top, 1000, while the setting
        // keeps its 70000.
        EXPECT_EQ(form.UpDownMaxMsg->position(), 1000);
        QTest::mouseClick(form.UpDownLines->UpButton, Qt::LeftButton);
        // The number goes on past the control's maximum of 100; the range limits just the
        // position.
        EXPECT_EQ(form.EdLines->text(), QString("101"));
        EXPECT_EQ(form.UpDownLines->position(), 100);  // no wrap: it stays at the top
        QTest::mouseClick(form.UpDownMaxMsg->DownButton, Qt::LeftButton);
        // Counted from the full 70000 and not from the 4464 in its low 16 bits, whereas the
        // position goes from 1000 down by 5.
        EXPECT_EQ(form.EdMaxMsg->text(), QString("69999"));
        EXPECT_EQ(form.UpDownMaxMsg->position(), 995);
        // The keyboard works the control too.
        form.UpDownLines->setFocus();
        QTest::keyClick(form.UpDownLines, Qt::Key_Down);
        QTest::keyClick(form.UpDownLines, Qt::Key_Down);
        // Two Down keys take 101 to 99; as with the mouse, each key moves the number by one.
        EXPECT_EQ(form.EdLines->text(), QString("99"));
        form.BCancel->click();
    });
    EXPECT_FALSE(form.runOptionsDialog());
    EXPECT_EQ(settings.displayLines, 99);
    // Not narrowed to 16 bits: the up-down click stored it, and Cancel skips the reading of the
    // edits that would narrow it.
    EXPECT_EQ(settings.maxMessages, 69999);
}

// The two numbers differ in width: one step up from 32767 takes displayLines to -32768, whereas
// maxMessages can hold 40000.
TEST(OptionsGeneral, DisplayLinesWrapsAt16BitsAndANegativeMaxMessagesStartsAtTheBottom) {
    Settings settings = newSettings();
    settings.displayLines = 32767;
    settings.maxMessages = 40000;  // low 16 bits are -25536
    TFOptions form(settings);
    DialogScript script;
    script.onNextDialog([&](QDialog&) {
        // 40000 - 65536 is -25536, which lies below the range, so the position starts at 0.
        EXPECT_EQ(form.UpDownMaxMsg->position(), 0);
        // Uses click() and not the mouse, because the dialog opens on the Accounts page and this
        // button is on the one behind it.
        form.UpDownLines->UpButton->click();
        EXPECT_EQ(form.EdLines->text(), QString("-32768"));
        form.BCancel->click();
    });
    EXPECT_FALSE(form.runOptionsDialog());
    EXPECT_EQ(settings.displayLines, -32768);
}

// The form is never run here: its controls exist once it is constructed, so names, texts and tab
// order can be read straight away.
TEST(OptionsForm, NamesCaptionsAndLabels) {
    Settings settings = settingsWith({"Work"});
    TFOptions form(settings);
    EXPECT_EQ(form.objectName(), QString("FOptions"));
    EXPECT_EQ(form.windowTitle(), QString("Options"));
    const std::pair<const char*, const char*> buttons[] = {{"BOk", "&OK"},
                                                           {"BCancel", "&Cancel"},
                                                           {"BAdd", "&Add"},
                                                           {"BEdit", "&Edit"},
                                                           {"BDelete", "&Delete"}};
    for (auto [name, caption] : buttons) {
        // Looked up by object name, so the name is tested along with the caption; a null result
        // ends the test before it is used.
        auto* button = form.findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->text(), QString(caption)) << name;
    }
    EXPECT_TRUE(form.BOk->isDefault());
    EXPECT_EQ(form.findChild<QGroupBox*>("GroupBox1")->title(), QString("POP Accounts"));
    EXPECT_EQ(form.findChild<QGroupBox*>("GroupBox2")->title(), QString("General Settings"));
    EXPECT_EQ(form.PageControl1->tabText(0), QString("Accounts"));
    EXPECT_EQ(form.PageControl1->tabText(1), QString("General"));
    EXPECT_EQ(form.findChild<QCheckBox*>("CBAbout")->text(), QString("Show About box at startup"));
    EXPECT_EQ(form.findChild<QCheckBox*>("CBApop")->text(),
              QString("Use APOP (secure) Authentication when possible"));
    EXPECT_EQ(form.findChild<QLabel*>("Label1")->text(), QString("Lines of message to display:"));
    EXPECT_EQ(form.findChild<QLabel*>("Label2")->text(), QString("Max Messages to retrieve:"));
    for (const char* name : {"Panel1", "PageControl1", "TabSheet1", "TabSheet2", "LVAcc", "EdLines",
                             "EdMaxMsg", "UpDownLines", "UpDownMaxMsg"}) {
        EXPECT_NE(form.findChild<QWidget*>(name), nullptr) << name;
    }
    // The ranges and increments that the up-down tests above count on, such as the clamping at 100
    // and 1000 and the step of 5.
    EXPECT_EQ(form.UpDownLines->maximum(), 100);
    EXPECT_EQ(form.UpDownLines->increment(), 1);
    EXPECT_EQ(form.UpDownMaxMsg->maximum(), 1000);
    EXPECT_EQ(form.UpDownMaxMsg->increment(), 5);
    // Tab order on the General page.
    EXPECT_EQ(nextTabStop(form.EdLines), form.UpDownLines);
    EXPECT_EQ(nextTabStop(form.UpDownLines), form.CBAbout);
    EXPECT_EQ(nextTabStop(form.CBAbout), form.EdMaxMsg);
    EXPECT_EQ(nextTabStop(form.EdMaxMsg), form.UpDownMaxMsg);
    EXPECT_EQ(nextTabStop(form.UpDownMaxMsg), form.CBApop);
}

TEST(OptionsForm, ScreenshotAndF1OpensTheSettingsTopic) {
    Settings settings = settingsWith({"Work", "Home"});
    TFOptions form(settings);
    DialogScript script;
    script.onNextDialog([&](QDialog&) {
        // The window has to be active before the key is sent and the picture taken.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        // Selects a row first, so the screenshot shows the list with a selection and F1 is pressed
        // in a list in use.
        clickRow(form.LVAcc, 0);
        saveScreenshot(form, "TFOptions");
        QTest::keyClick(form.LVAcc, Qt::Key_F1);
        form.BCancel->click();
    });
    form.runOptionsDialog();
    // The preferences dialog has a help context of its own; unlike the domain and filter dialogs
    // it is not handed one by the caller.
    EXPECT_EQ(script.helpTopics(), std::vector<std::string>{"context-1300"});
}

}  // namespace
}  // namespace postvane
