// The account dialog moving a typed password into a real keyring. Runs under
// tests/support/keyring_session.sh (a private bus with GNOME Keyring on it).

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <array>
#include <string>

#include "core/desktop/help_topics.h"
#include "gui/dialogs/account_dialog.h"
#include "gui/dialogs/dialog_typing.h"
#include "gui/support/dialog_script.h"

namespace postvane {
namespace {

using test::DialogScript;
using test::typeOver;

// What `command` prints on standard output (run by the shell).
std::string outputOf(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    std::array<char, 256> buffer{};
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
    script.onNextDialog([&](QDialog&) {
        form.CBSecretSource->setCurrentIndex(1);
        typeOver(form.EdHost, "pop3s://pop.example.com:995");
        typeOver(form.EdUser, "bob");
        typeOver(form.EdPass, "moved pass");
        form.BOk->click();
    });
    Account account;
    account.password = "old stored";
    SecretSettings secret;
    ASSERT_TRUE(form.editAccount(account, secret, "Edit Account", kHelpContextSettings));
    EXPECT_EQ(secret.source, SecretSource::Keyring);
    EXPECT_EQ(account.password, "");
    EXPECT_EQ(account.host, "pop3s://pop.example.com:995");
    EXPECT_EQ(outputOf("secret-tool lookup service pop3 host pop.example.com user bob"),
              "moved pass");
}

}  // namespace
}  // namespace postvane
