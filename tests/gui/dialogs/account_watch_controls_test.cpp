/*
 * Checks the controls for an account's background checks, first on an account dialog that is never
 * run, then through the preferences dialog with a store behind it. In the second setting the
 * scripted handlers are queued before the dialog runs. Each Edit or Add click opens an account
 * dialog that takes the next handler in the queue, so the order of the handlers is the order of
 * the clicks. What the dialogs kept is then read back from the store, by account.
 */
#include "gui/dialogs/account_watch_controls.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include "gui/dialogs/account_dialog.h"
#include "gui/dialogs/dialog_clicks.h"
#include "gui/dialogs/dialog_typing.h"
#include "gui/dialogs/preferences_dialog.h"
#include "gui/support/dialog_script.h"

namespace postvane {
namespace {

using test::DialogScript;
using test::nextTabStop;

TFAEdit& accountDialogOf(QDialog& dialog) {
    auto* form = qobject_cast<TFAEdit*>(&dialog);
    EXPECT_NE(form, nullptr) << dialog.objectName().toStdString();
    return *form;
}

TEST(AccountWatchControls, OffByDefaultWithTheSweepAndMinutesWaitingForTheChecks) {
    TFAEdit form;
    const AccountWatchControls& watch = *form.GBWatch;
    EXPECT_EQ(form.watchSettings(), WatchSettings{});
    EXPECT_FALSE(watch.CBWatch->isChecked());
    EXPECT_FALSE(watch.CBSweep->isChecked());
    EXPECT_EQ(watch.EdWatchMinutes->value(), 15);
    EXPECT_FALSE(watch.CBSweep->isEnabled());
    EXPECT_FALSE(watch.EdWatchMinutes->isEnabled());
    // Set in code, not by mouse, so the form need not be on screen; the two dependent controls
    // must follow the box's state.
    watch.CBWatch->setChecked(true);
    EXPECT_TRUE(watch.CBSweep->isEnabled());
    EXPECT_TRUE(watch.EdWatchMinutes->isEnabled());
    // The warning says plainly what the sweep does.
    EXPECT_TRUE(watch.LabelSweepWarning->text().contains("delete on the server"));
    EXPECT_EQ(watch.EdWatchMinutes->minimum(), 1);
    // 24 * 60 is 1440 minutes, so the longest interval is one day.
    EXPECT_EQ(watch.EdWatchMinutes->maximum(), 24 * 60);
    // Last in the tab order, after everything the dialog had.
    EXPECT_EQ(nextTabStop(watch.CBWatch), watch.EdWatchMinutes);
    // The spin box passes the focus on to its own edit, and that to the sweep.
    QWidget* minutesEdit = nextTabStop(watch.EdWatchMinutes);
    EXPECT_EQ(minutesEdit->parent(), watch.EdWatchMinutes);
    EXPECT_EQ(nextTabStop(minutesEdit), watch.CBSweep);
    // The focus chain is a ring: the stop after the last control is EdDesc again.
    EXPECT_EQ(nextTabStop(watch.CBSweep), form.EdDesc);
}

// Unchecking the main box may disable the other two controls but must not reset them: 30 and true
// come back in both readings.
TEST(AccountWatchControls, TurningTheChecksOffKeepsTheSweepsChoice) {
    TFAEdit form;
    form.showWatchSettings({true, 30, true});
    form.GBWatch->CBWatch->setChecked(false);
    // The outer parentheses keep the preprocessor from taking the commas in the braces as
    // separators of macro arguments.
    EXPECT_EQ(form.watchSettings(), (WatchSettings{false, 30, true}));
    form.GBWatch->CBWatch->setChecked(true);
    EXPECT_EQ(form.watchSettings(), (WatchSettings{true, 30, true}));
}

// Editing an account shows what the store holds for it and writes back what
// the dialog's OK took, in the account's own group; Cancel writes nothing.
TEST(AccountWatchControls, PreferencesEditAndAddKeepTheChecksInTheAccountsGroup) {
    Settings settings = newSettings();
    auto account = newAccount();
    // The id picks the group in the store, so this account's settings live under "account 1".
    account->id = 1;
    account->description = "A";
    settings.accounts.append(std::move(account));
    ExtensionStore store;
    writeWatchSettings(store, *settings.accounts.itemAt(0), {true, 20, false});
    TFOptions form(settings, nullptr, &store);
    DialogScript script;
    // Runs inside runOptionsDialog() below. The two Edit clicks and the Add click are answered by
    // the three handlers that follow, in that order.
    script.onNextDialog([&](QDialog&) {
        test::clickRow(form.LVAcc, 0);
        form.BEdit->click();
        form.BEdit->click();
        form.BAdd->click();
        form.BOk->click();
    });
    script.onNextDialog([&](QDialog& dialog) {
        TFAEdit& edit = accountDialogOf(dialog);
        EXPECT_EQ(edit.watchSettings(), (WatchSettings{true, 20, false}));
        edit.GBWatch->EdWatchMinutes->setValue(5);
        edit.GBWatch->CBSweep->setChecked(true);
        edit.BOk->click();
    });
    script.onNextDialog([&](QDialog& dialog) {
        TFAEdit& edit = accountDialogOf(dialog);
        // Cancelled, so this must not reach the store; the first account is still expected to be
        // on at the end.
        edit.GBWatch->CBWatch->setChecked(false);
        edit.BCancel->click();
    });
    script.onNextDialog([&](QDialog& dialog) {
        TFAEdit& edit = accountDialogOf(dialog);
        EXPECT_EQ(edit.watchSettings(), WatchSettings{});  // a new account starts off
        test::typeOver(edit.EdDesc, "B");
        edit.GBWatch->CBWatch->setChecked(true);
        edit.BOk->click();
    });
    EXPECT_TRUE(form.runOptionsDialog());
    EXPECT_TRUE(script.finished());
    ASSERT_EQ(settings.accounts.itemCount(), 2);
    EXPECT_EQ(readWatchSettings(store, *settings.accounts.itemAt(0)).settings,
              (WatchSettings{true, 5, true}));
    const Account& added = *settings.accounts.itemAt(1);
    EXPECT_EQ(added.description, "B");
    // The minutes were never touched for B, so the default of 15 is what gets stored.
    EXPECT_EQ(readWatchSettings(store, added).settings, (WatchSettings{true, 15, false}));
    // The new account got id 2, the next after 1, and with it a group of its own.
    EXPECT_EQ(store.text("account 2", kBackgroundChecksKey), "true");
}

}  // namespace
}  // namespace postvane
