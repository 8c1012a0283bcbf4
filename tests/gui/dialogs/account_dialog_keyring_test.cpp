// The account dialog moving a typed password into a real keyring. Runs under
// tests/support/keyring_session.sh (a private bus with GNOME Keyring on it).

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <array>
#include <string>

#include "core/desktop/help_topics.h"
#include "gui/dialogs/account_dialog.h"
#include "gui/dialogs/dialog_typing.h"
#include "gui/dialogs/preferences_dialog.h"
#include "gui/platform/message_box.h"
#include "gui/support/dialog_script.h"

namespace postvane {
namespace {

using test::DialogScript;
using test::typeOver;

// What `command` prints on standard output (run by the shell).
std::string outputOf(const std::string& command) {
    // Reads the command's output to its end before closing the pipe and keeps line ends, so
    // callers compare against the exact text.
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    std::array<char, 256> buffer{};
    // fgets stores up to 255 characters and a terminator in the 256-byte buffer, so a longer line
    // arrives in several pieces that are joined here.
    while (fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr) {
        output += buffer.data();
    }
    pclose(pipe);
    return output;
}

TEST(KeyringDialog, OkMovesTheTypedPasswordIntoTheKeyringAndTheAccountKeepsNone) {
    if (getenv("POSTVANE_KEYRING_SESSION") == nullptr) {
        GTEST_SKIP() << "needs the session of tests/support/keyring_session.sh";
    }
    TFAEdit form;
    DialogScript script;
    // The steps are queued before editAccount, because that call shows the dialog and returns
    // after it has closed; until then the lambda plays the user.
    script.onNextDialog([&](QDialog&) {
        form.CBSecretSource->setCurrentIndex(1);
        typeOver(form.EdHost, "pop3s://pop.example.com:995");
        typeOver(form.EdUser, "bob");
        typeOver(form.EdPass, "moved pass");
        form.BOk->click();
    });
    Account account;
    // The old password gives the later check its meaning: an empty password at the end shows that
    // OK cleared it, not that it was never set.
    account.password = "old stored";
    SecretSettings& secret = account.secret;
    ASSERT_TRUE(form.editAccount(account, "Edit Account", kHelpContextSettings));
    EXPECT_EQ(secret.source, SecretSource::Keyring);
    EXPECT_EQ(account.password, "");
    EXPECT_EQ(account.host, "pop3s://pop.example.com:995");
    EXPECT_EQ(outputOf("secret-tool lookup service pop3 host pop.example.com user bob"),
              "moved pass");
}

// An account added with its password in the keyring gets its own item under
// its id; deleting it asks, and Yes removes that item and leaves the one
// stored by hand for every account of that user and host.
TEST(KeyringDialog, AnAddedAccountsItemCarriesItsIdAndDeleteRemovesItOnYes) {
    if (getenv("POSTVANE_KEYRING_SESSION") == nullptr) {
        GTEST_SKIP() << "needs the session of tests/support/keyring_session.sh";
    }
    // This item has no account attribute. printf %s adds no line end, so the stored secret is
    // exactly "by hand".
    ASSERT_EQ(system("printf %s 'by hand' | secret-tool store --label=test service pop3 host "
                     "gone.example user bob"),
              0);
    Settings settings = newSettings();
    auto other = newAccount();
    // With 4 as the id in use, the account added below is expected to get 5.
    other->id = 4;
    settings.accounts.append(std::move(other));
    ExtensionStore store;
    TFOptions form(settings, nullptr, &store);
    DialogScript script;
    // Two dialogs are scripted in the order they open: the options dialog first, then the account
    // dialog that its Add button opens while these steps are still running.
    script.onNextDialog([&](QDialog&) {
        // The click returns after the nested account dialog has closed, so the new account and its
        // keyring item can be checked on the next lines.
        form.BAdd->click();
        EXPECT_EQ(settings.accounts.itemAt(1)->id, 5);
        EXPECT_EQ(outputOf("secret-tool lookup service pop3 host gone.example user bob account 5"),
                  "typed pass");
        // Row 0 is the account with id 4; row 1 is the one just added.
        QTreeWidgetItem* row = form.LVAcc->topLevelItem(1);
        form.LVAcc->setCurrentItem(row);
        row->setSelected(true);
        form.BDelete->click();
        form.BOk->click();
    });
    script.onNextDialog([&](QDialog& dialog) {
        // The cast holds because the second dialog to open is the account dialog opened by BAdd.
        auto& edit = static_cast<TFAEdit&>(dialog);
        edit.CBSecretSource->setCurrentIndex(1);
        typeOver(edit.EdHost, "pop3s://gone.example:995");
        typeOver(edit.EdUser, "bob");
        typeOver(edit.EdPass, "typed pass");
        edit.BOk->click();
    });
    script.expectMessageBox(kStyleQuestion,
                            "The password of user bob at gone.example stays in the keyring. "
                            "Remove it from the keyring too?",
                            kAnswerYes);
    EXPECT_TRUE(form.runOptionsDialog());
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(settings.accounts.itemCount(), 1);
    // Standard error is joined to the output, so the empty result also means that the search
    // printed no message.
    EXPECT_EQ(outputOf("secret-tool search --all service pop3 host gone.example user bob "
                       "account 5 2>&1"),
              "");
    EXPECT_EQ(outputOf("secret-tool lookup service pop3 host gone.example user bob"), "by hand");
}

}  // namespace
}  // namespace postvane
