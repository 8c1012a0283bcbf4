// The main window against a real Dovecot that listens on ::1 alone: the user
// types the bracketed address into the account dialog and lists the mailbox.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>
#include <string>
#include <vector>

#include "core/session/display_texts.h"
#include "core/text/text_table.h"
#include "gui/dialogs/account_dialog.h"
#include "gui/dialogs/dialog_typing.h"
#include "gui/dialogs/preferences_dialog.h"
#include "gui/support/dialog_script.h"
#include "gui/window/main_window.h"
#include "gui/window/main_window_controls.h"
#include "support/dovecot_server.h"
#include "support/loopback_listener.h"
#include "support/temp_dir.h"

namespace postvane {
namespace {

using test::DialogScript;
using test::DovecotServer;
using test::TempDir;

using test::untilClosed;

// Follows a bracketed IPv6 address from the keyboard to the connection and on to the saved
// accounts file. The window starts without an account, so its activation opens the preferences,
// from which the script adds one through the account dialog. The window then connects, lists two
// messages and closes, and the file it saves when destroyed is loaded again to compare the host.
// The test is skipped where ::1 cannot be bound or Dovecot is missing.
TEST(MainWindowOnIpv6, BracketedAddressTypedInTheAccountDialogLists) {
    if (!test::ipv6LoopbackAvailable()) GTEST_SKIP() << "no IPv6 here: ::1 cannot be bound";
    if (!DovecotServer::available()) GTEST_SKIP() << "dovecot is not installed";
    DovecotServer server({{"hana", "h4na"}}, {}, test::Loopback::Ipv6);
    ASSERT_TRUE(server.running()) << server.startError();
    server.addMessage("hana", "From: ian@example.org\r\nSubject: First over six\r\n\r\nHi\r\n");
    server.addMessage("hana", "From: jo@example.org\r\nSubject: Second over six\r\n\r\nHi\r\n");

    TempDir config;
    {
        Settings settings = newSettings();
        settings.showAboutAtStart = false;
        ASSERT_TRUE(
            saveSettings(config.file(textEntry(Text::AccountsFileName)), settings).succeeded());
    }
    auto window = std::make_unique<TFMain>(StartOptions{config.path().string()});
    window->show();
    // The brackets keep the colons of the address apart from the one before the port: port 1100
    // would give "[::1]:1100".
    const QString typedHost = QString::fromStdString("[::1]:" + std::to_string(server.port()));
    {
        DialogScript script;
        // BAdd opens the account dialog and returns when that is closed, so the handler queued
        // next runs inside this one. BOk is therefore pressed when the new account is already
        // there.
        script.onNextDialog([](QDialog& dialog) {
            auto* options = qobject_cast<TFOptions*>(&dialog);
            ASSERT_NE(options, nullptr);
            options->BAdd->click();
            options->BOk->click();
        });
        // Takes typedHost by reference; it is declared outside this block and so outlives the
        // script.
        script.onNextDialog([&](QDialog& dialog) {
            auto* edit = qobject_cast<TFAEdit*>(&dialog);
            ASSERT_NE(edit, nullptr);
            test::typeOver(edit->EdDesc, "Six");
            test::typeOver(edit->EdHost, typedHost);
            test::typeOver(edit->EdUser, "hana");
            test::typeOver(edit->EdPass, "h4na");
            edit->BOk->click();
        });
        // An accounts file without an account: the first activation opens the
        // preferences.
        window->FormActivate();
        // One entry shows that both dialogs were accepted and the account reached the window.
        ASSERT_EQ(controlsOf(window).CBAcc->count(), 1);

        script.onNextDialog(untilClosed());  // listing
        controlsOf(window).BConnect->click();
        ASSERT_TRUE(window->session().connected()) << server.log();
        ASSERT_EQ(controlsOf(window).LVMsg->topLevelItemCount(), 2);
        EXPECT_EQ(controlsOf(window).LVMsg->topLevelItem(1)->text(kColumnSubject),
                  "Second over six");
        // The listing must have gone through without the window raising a warning or an error.
        EXPECT_TRUE(script.messageBoxes().empty());

        script.onNextDialog(untilClosed());  // QUIT
        controlsOf(window).BClose->click();
        EXPECT_FALSE(window->session().connected());
    }
    window.reset();  // saves the accounts file: the host as typed
    Settings saved = newSettings();
    ASSERT_EQ(loadSettings(config.file(textEntry(Text::AccountsFileName)), saved), 1);
    ASSERT_EQ(saved.accounts.itemCount(), 1);
    // The whole text is compared, so the brackets and the port must come back just as they were
    // typed.
    EXPECT_EQ(saved.accounts.itemAt(0)->host, typedHost.toStdString());
}

}  // namespace
}  // namespace postvane
