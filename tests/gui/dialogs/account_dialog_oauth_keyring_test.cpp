// The account dialog's Sign in, against the tests' own authorization server
// over HTTPS, with the consenting browser script as $BROWSER and a real
// keyring. Runs under tests/support/keyring_session.sh.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <array>
#include <memory>
#include <string>

#include "core/desktop/help_topics.h"
#include "core/mail/net_context.h"
#include "core/oauth/oauth_texts.h"
#include "core/text/own_texts.h"
#include "core/text/text_table.h"
#include "gui/dialogs/account_dialog.h"
#include "gui/dialogs/dialog_typing.h"
#include "gui/dialogs/sign_in_wait.h"
#include "gui/platform/message_box.h"
#include "gui/platform/qt_text.h"
#include "gui/support/dialog_script.h"
#include "support/oauth_test_server.h"
#include "support/tls_test_certificates.h"

namespace postvane {
namespace {

using test::DialogScript;
using test::OAuthGrants;
using test::OAuthTestServer;
using test::TlsTestCertificates;
using test::typeOver;

// The same id names the keyring item's account attribute and the entry in the session's access
// tokens, so both lookups below use it.
constexpr std::int16_t kAccountId = 12;

// Runs the command in the shell and joins what it prints, line ends included; a line longer than
// 255 characters is read in several pieces.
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

// Asks secret-tool for the item of kAccountId, here "service postvane-oauth2 account 12"; an empty
// string means that no token was found.
std::string keyringRefreshToken() {
    std::string command = "secret-tool lookup service postvane-oauth2 account ";
    command += std::to_string(kAccountId);
    return outputOf(command);
}

// The certificates are made once for the whole suite, while each test gets its own authorization
// server, so grants, faults and counters do not carry over from one test to the next.
class OAuthSignInDialog : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        certificates_ = std::make_unique<TlsTestCertificates>();
        // A failure to make the certificates is not reported here; SetUp asserts ok() and shows
        // the error for each test that is not skipped.
        if (certificates_->ok()) {
            // libcurl trusts what the POP3 TLS trusts: here the test authority alone.
            test::trustOnly(certificates_->authorityFile(), certificates_->emptyDirectory());
        }
    }
    static void TearDownTestSuite() { certificates_.reset(); }

    // A skip or a failed assertion in SetUp keeps the test body from running, so the tests can use
    // server_ without checking it.
    void SetUp() override {
        if (getenv("POSTVANE_KEYRING_SESSION") == nullptr) {
            GTEST_SKIP() << "needs the session of tests/support/keyring_session.sh";
        }
        if (system("command -v curl >/dev/null 2>&1") != 0) GTEST_SKIP() << "no curl";
        ASSERT_TRUE(certificates_->ok()) << certificates_->error();
        // The server takes default options, and typeClient builds the same defaults to type a
        // client id and scope that match it.
        server_ = std::make_unique<OAuthTestServer>(
            certificates_->serverCertificate(), certificates_->serverKey(), OAuthGrants::Options{});
        ASSERT_TRUE(server_->running());
        // The final 1 overwrites an earlier value, which matters because the cancel test replaces
        // BROWSER for the whole process.
        setenv("BROWSER", test::consentingBrowserTemplate(certificates_->authorityFile()).c_str(),
               1);
        // Nothing to clear is no failure: the status says nothing here.
        [[maybe_unused]] const int cleared =
            system("secret-tool clear service postvane-oauth2 >/dev/null 2>&1");
    }

    // Types the server's addresses into the dialog as a user of Other would.
    void typeClient(TFAEdit& form) const {
        const OAuthGrants::Options options;
        form.CBSecretSource->setCurrentIndex(3);
        // Other comes before the addresses: the presets show their own endpoints read-only, and
        // the test server's addresses have to be typed.
        form.CBOAuthProvider->setCurrentText("Other");
        typeOver(form.EdHost, "pop3s://127.0.0.1:1");
        typeOver(form.EdUser, "oauth-user");
        typeOver(form.EdClientId, QString::fromStdString(options.clientId));
        typeOver(form.EdAuthEndpoint, QString::fromStdString(server_->authorizationUrl()));
        typeOver(form.EdTokenEndpoint, QString::fromStdString(server_->tokenUrl()));
        typeOver(form.EdScope, QString::fromStdString(options.scope));
    }

    // The id is set in advance because the tokens are filed under it.
    static Account newOAuthAccount() {
        Account account;
        account.id = kAccountId;
        return account;
    }

    // Shared by the tests of the suite; TearDownTestSuite resets it, so the certificates go before
    // static objects are destroyed.
    static std::unique_ptr<TlsTestCertificates> certificates_;
    std::unique_ptr<OAuthTestServer> server_;
};

// A static data member that is not inline needs this one definition outside the class.
std::unique_ptr<TlsTestCertificates> OAuthSignInDialog::certificates_;

TEST_F(OAuthSignInDialog, SignInKeepsTheRefreshTokenInTheKeyringAndTheAccessTokenInMemory) {
    TFAEdit form;
    NetContext session;
    // The form gets a pointer to the session, which is where the test later looks for the access
    // token.
    form.setSessionContext(&session);
    DialogScript script;
    script.onNextDialog([&](QDialog&) {
        typeClient(form);
        // The click returns after the sign-in has ended, so the state label and the sign-in method
        // can be read right after it.
        form.BSignInOAuth->click();
        EXPECT_EQ(form.LabelOAuthState->text(), uiText(OwnText::OAuthSignedIn, {"Other"}));
        EXPECT_EQ(form.CBSignIn->currentText(), QString("OAuth 2"));
        form.BOk->click();
    });
    Account account = newOAuthAccount();
    ASSERT_TRUE(form.editAccount(account, "Add Account", kHelpContextSettings));
    // One exchange means the authorization code was redeemed once; on a mismatch the server's
    // refusals are printed to show why.
    ASSERT_EQ(server_->grants().codeExchanges(), 1)
        << ::testing::PrintToString(server_->grants().refusals());
    const std::vector<std::string> issued = server_->grants().issuedTokens();
    // The size is asserted first because both entries are indexed below: issued[0] is the access
    // token and issued[1] the refresh token.
    ASSERT_EQ(issued.size(), 2U);
    EXPECT_EQ(keyringRefreshToken(), issued[1]);
    const AccessToken* held = session.accessTokens().find(kAccountId);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->value, issued[0]);
    // The account carries its settings, and neither token.
    EXPECT_EQ(account.secret.source, SecretSource::OAuth);
    EXPECT_EQ(account.signInMethod, SignInMethod::OAuth2);
    EXPECT_EQ(account.oauth.tokenEndpoint, server_->tokenUrl());
    EXPECT_EQ(account.password, "");
    EXPECT_TRUE(script.messageBoxes().empty());
}

TEST_F(OAuthSignInDialog, ARefusedConsentSaysSoAndKeepsNothing) {
    // The fault is set before the dialog opens, so the server turns down the consent that the
    // browser script asks for.
    server_->grants().setFault(OAuthGrants::Fault::DenyConsent);
    TFAEdit form;
    DialogScript script;
    script.onNextDialog([&](QDialog&) {
        typeClient(form);
        form.BSignInOAuth->click();
        EXPECT_TRUE(form.LabelOAuthState->text().isEmpty());
        // The failed sign-in does not block OK: the account is accepted with its typed settings,
        // though without tokens.
        form.BOk->click();
    });
    script.expectMessageBox(
        kStyleExclamation,
        ownText(OwnText::OAuthSignInFailed, {"Other", oauthText(OAuthText::AccessDenied)}),
        kAnswerOk);
    Account account = newOAuthAccount();
    ASSERT_TRUE(form.editAccount(account, "Add Account", kHelpContextSettings));
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(keyringRefreshToken(), "");
    // A successful sign-in switches the method to OAuth 2; after a refusal it has to stay at the
    // default.
    EXPECT_EQ(account.signInMethod, SignInMethod::Automatic);
}

// A browser that never comes back: Cancel in the wait ends it at once, with
// no box and nothing kept.
TEST_F(OAuthSignInDialog, CancelInTheWaitEndsTheSignInQuietly) {
    // The command true exits at once without opening the address, so no answer ever reaches the
    // dialog and the wait goes on until it is cancelled.
    setenv("BROWSER", "true %1", 1);
    TFAEdit form;
    DialogScript script;
    bool waitShown = false;
    script.onNextDialog([&](QDialog&) {
        typeClient(form);
        // The timer is set before the click, because the click does not return while the wait is
        // up. With a delay of 0 it fires as soon as an event loop runs, which here is the loop of
        // the wait.
        QTimer::singleShot(0, &form, [&] {
            auto* wait = form.findChild<SignInWaitDialog*>("FSignInWait");
            waitShown = wait != nullptr && wait->isVisible();
            if (wait != nullptr) wait->BCancel->click();
        });
        form.BSignInOAuth->click();
        // This closes the account dialog itself, after the wait has been cancelled; hence
        // editAccount returns false.
        form.BCancel->click();
    });
    Account account = newOAuthAccount();
    EXPECT_FALSE(form.editAccount(account, "Add Account", kHelpContextSettings));
    EXPECT_TRUE(waitShown);
    // Zero shows that the server was never asked for consent, so the sign-in ended by the Cancel
    // button and not by an answer.
    EXPECT_EQ(server_->grants().authorizationsSeen(), 0);
    EXPECT_EQ(keyringRefreshToken(), "");
}

}  // namespace
}  // namespace postvane
