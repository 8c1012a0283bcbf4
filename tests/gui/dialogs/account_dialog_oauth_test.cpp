// The account dialog's sign-in at the provider, without a provider: its
// settings, how the presets show them, and what OK and a Sign in that cannot
// start do. The sign-in itself runs against the tests' own authorization
// server in account_dialog_oauth_keyring_test.cpp.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <string>

#include "core/desktop/help_topics.h"
#include "core/oauth/provider_presets.h"
#include "core/text/own_texts.h"
#include "core/text/text_table.h"
#include "gui/dialogs/account_dialog.h"
#include "gui/dialogs/account_watch_controls.h"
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

constexpr int kOAuthEntry = 3;  // CBSecretSource's entry of SecretSource::OAuth

// An account at provider Other with the client id, both main endpoints and the scope filled in.
// Host, client secret and device endpoint stay unset, so tests can see them being filled.
Account oauthAccount() {
    Account account;
    account.id = 9;
    account.description = "Mail";
    account.userName = "me@example.org";
    // The braces set the source and leave the command at its default.
    account.secret = {SecretSource::OAuth};
    account.oauth.provider = OAuthProvider::Other;
    account.oauth.clientId = "typed-client";
    account.oauth.authorizationEndpoint = "https://id.example.org/auth";
    account.oauth.tokenEndpoint = "https://id.example.org/token";
    account.oauth.scope = "mail offline_access";
    return account;
}

TEST(OAuthAccountDialog, GroupShowsOnlyForSignInAtTheProviderAfterTheOtherControls) {
    TFAEdit form;
    ASSERT_EQ(form.CBSecretSource->count(), 4);
    EXPECT_EQ(form.CBSecretSource->itemText(kOAuthEntry), QString("OAuth sign-in"));
    const QStringList providers = {"Google", "Microsoft", "Other"};
    // The counts are compared first, so the loop below visits each entry of the box.
    ASSERT_EQ(form.CBOAuthProvider->count(), providers.size());
    for (int index = 0; index < providers.size(); ++index) {
        EXPECT_EQ(form.CBOAuthProvider->itemText(index), providers[index]);
    }
    EXPECT_EQ(form.LabelClientId->buddy(), form.EdClientId);
    // After the provider offer, which stays last of the controls before them;
    // the background checks follow (account_watch_controls_test.cpp).
    QWidget* const chain[] = {form.BUseProvider,     form.CBOAuthProvider, form.EdClientId,
                              form.EdClientSecret,   form.EdAuthEndpoint,  form.EdTokenEndpoint,
                              form.EdDeviceEndpoint, form.EdScope,         form.BSignInOAuth,
                              form.GBWatch->CBWatch};
    // Checks neighbours in pairs: the ten controls give nine steps, from BUseProvider to
    // CBOAuthProvider up to BSignInOAuth to CBWatch. The object name tells which step failed.
    for (std::size_t i = 1; i < std::size(chain); ++i) {
        EXPECT_EQ(nextTabStop(chain[i - 1]), chain[i]) << chain[i - 1]->objectName().toStdString();
    }

    DialogScript script;
    // Visibility is tested while the dialog is open, because Qt reports a child of a window that
    // is not shown as not visible.
    script.onNextDialog([&](QDialog&) {
        EXPECT_FALSE(form.GBOAuth->isVisible());
        form.CBSecretSource->setCurrentIndex(kOAuthEntry);
        EXPECT_TRUE(form.GBOAuth->isVisible());
        // The whole group fits: the dialog grew for it.
        EXPECT_GE(form.height(), form.layout()->totalHeightForWidth(form.width()));
        saveScreenshot(form, "TFAEdit-oauth");
        // Entry 2 is Command; leaving the OAuth entry has to hide the group again.
        form.CBSecretSource->setCurrentIndex(2);
        EXPECT_FALSE(form.GBOAuth->isVisible());
        form.BCancel->click();
    });
    Account account = oauthAccount();
    // The account starts with a stored password, so the group is hidden at first and appears
    // through the choice made in the script.
    account.secret = {SecretSource::Stored};
    EXPECT_FALSE(form.editAccount(account, "Edit Account", kHelpContextSettings));
}

// Each preset shows its own addresses, read-only, and whether it takes a
// client secret; Other gets back what was typed for it.
TEST(OAuthAccountDialog, PresetsShowTheirAddressesAndOtherKeepsWhatWasTyped) {
    TFAEdit form;
    DialogScript script;
    script.onNextDialog([&](QDialog&) {
        EXPECT_TRUE(form.GBOAuth->isVisible());
        EXPECT_EQ(form.CBOAuthProvider->currentText(), QString("Other"));
        EXPECT_EQ(form.EdTokenEndpoint->text(), QString("https://id.example.org/token"));
        // Typed while Other is chosen and before the presets replace the text, so that the return
        // to Other can be checked with a value the account did not hold.
        typeOver(form.EdDeviceEndpoint, "https://id.example.org/device");
        for (const ProviderPreset& preset : providerPresets()) {
            // The entry for Other has no fixed addresses to compare; the checks after the loop
            // deal with it.
            if (preset.provider == OAuthProvider::Other) continue;
            // The label is passed with its length, so the conversion does not depend on a
            // terminating NUL.
            form.CBOAuthProvider->setCurrentText(
                QString::fromUtf8(preset.label.data(), static_cast<int>(preset.label.size())));
            // A copy of the label goes into each failure message to tell which preset it was.
            const std::string label(preset.label);
            EXPECT_EQ(form.EdAuthEndpoint->text().toStdString(), preset.authorizationEndpoint)
                << label;
            EXPECT_EQ(form.EdTokenEndpoint->text().toStdString(), preset.tokenEndpoint) << label;
            EXPECT_EQ(form.EdDeviceEndpoint->text().toStdString(), preset.deviceEndpoint) << label;
            EXPECT_EQ(form.EdScope->text().toStdString(), preset.scope) << label;
            EXPECT_TRUE(form.EdTokenEndpoint->isReadOnly()) << label;
            // The secret can be edited exactly when the preset uses one.
            EXPECT_EQ(form.EdClientSecret->isEnabled(), preset.usesClientSecret) << label;
        }
        // The first preset filled the empty host; the next left it alone.
        EXPECT_EQ(form.EdHost->text().toStdString(), providerPresets()[0].server);
        // Coming back to Other has to make the endpoints editable again and restore three values:
        // two from the account and the device endpoint typed above.
        form.CBOAuthProvider->setCurrentText("Other");
        EXPECT_FALSE(form.EdTokenEndpoint->isReadOnly());
        EXPECT_EQ(form.EdTokenEndpoint->text(), QString("https://id.example.org/token"));
        EXPECT_EQ(form.EdDeviceEndpoint->text(), QString("https://id.example.org/device"));
        EXPECT_EQ(form.EdScope->text(), QString("mail offline_access"));
        form.BOk->click();
    });
    Account account = oauthAccount();
    ASSERT_TRUE(form.editAccount(account, "Edit Account", kHelpContextSettings));
    // The typed device endpoint survives the tour through the presets and reaches the account on
    // OK.
    EXPECT_EQ(account.oauth.deviceEndpoint, "https://id.example.org/device");
    EXPECT_EQ(account.oauth.clientId, "typed-client");
}

// The client id and secret are typed under Google and the provider is switched afterwards, so each
// case shows what OK keeps of them for the provider chosen last.
TEST(OAuthAccountDialog, OkTakesTheClientAndAPublicClientKeepsNoSecret) {
    struct Case {
        const char* provider;
        OAuthProvider chosen;
        // Empty for Microsoft, where the secret typed under Google must not reach the account.
        std::string secretKept;
    };
    const Case cases[] = {{"Google", OAuthProvider::Google, "GOCSPX-typed"},
                          {"Microsoft", OAuthProvider::Microsoft, ""},
                          {"Other", OAuthProvider::Other, "GOCSPX-typed"}};
    for (const Case& item : cases) {
        TFAEdit form;
        DialogScript script;
        script.onNextDialog([&](QDialog&) {
            // Starting from Google gives every case the same typed client. In the Google case the
            // second choice below changes nothing.
            form.CBOAuthProvider->setCurrentText("Google");
            typeOver(form.EdClientId, "1234-abc.apps.example");
            typeOver(form.EdClientSecret, "GOCSPX-typed");
            form.CBOAuthProvider->setCurrentText(item.provider);
            form.BOk->click();
        });
        // The account starts at Other with "typed-client", so the provider and client id of the
        // Google and Microsoft cases can come from the dialog alone.
        Account account = oauthAccount();
        ASSERT_TRUE(form.editAccount(account, "Edit Account", kHelpContextSettings));
        EXPECT_EQ(account.oauth.provider, item.chosen) << item.provider;
        EXPECT_EQ(account.oauth.clientId, "1234-abc.apps.example") << item.provider;
        EXPECT_EQ(account.oauth.clientSecret, item.secretKept) << item.provider;
        // A preset's addresses are its own, not the store's.
        EXPECT_EQ(account.oauth.tokenEndpoint.empty(), item.chosen != OAuthProvider::Other)
            << item.provider;
    }
}

TEST(OAuthAccountDialog, AnUnknownProviderShowsNoEntryAndStaysUnlessOneIsChosen) {
    TFAEdit form;
    DialogScript script;
    script.onNextDialog([&](QDialog&) {
        // An index of -1 is how QComboBox reports that no entry is chosen.
        EXPECT_EQ(form.CBOAuthProvider->currentIndex(), -1);
        form.BOk->click();
    });
    Account account = oauthAccount();
    // The provider field still says Other; the unknown name takes precedence over it in the
    // dialog.
    account.oauth.unknownProvider = "yahoo";
    const OAuthSettings before = account.oauth;
    ASSERT_TRUE(form.editAccount(account, "Edit Account", kHelpContextSettings));
    // Comparing the whole settings shows that OK changed neither the unknown name nor the
    // addresses and client id beside it.
    EXPECT_EQ(account.oauth, before);
}

// A sign-in that cannot start says why in a box and leaves everything as it
// was: no browser, no wait.
TEST(OAuthAccountDialog, SignInWithoutAClientIdSaysSoAndStartsNothing) {
    TFAEdit form;
    DialogScript script;
    // Mirrors what the dialog holds at the click, Microsoft with an empty client id, so that
    // oauthSettingsProblem yields the reason the box is expected to show.
    OAuthSettings typed;
    typed.provider = OAuthProvider::Microsoft;
    script.onNextDialog([&](QDialog&) {
        form.CBOAuthProvider->setCurrentText("Microsoft");
        // The account brings "typed-client" along, so the field has to be emptied to cause the
        // refusal.
        typeOver(form.EdClientId, "");
        form.BSignInOAuth->click();
        // No state text and an unchanged method show that the refused sign-in left the form as it
        // was.
        EXPECT_TRUE(form.LabelOAuthState->text().isEmpty());
        EXPECT_EQ(form.CBSignIn->currentText(), QString("Automatic"));
        form.BCancel->click();
    });
    script.expectMessageBox(
        kStyleExclamation,
        ownText(OwnText::OAuthSignInFailed, {"Microsoft", oauthSettingsProblem(typed)}), kAnswerOk);
    Account account = oauthAccount();
    EXPECT_FALSE(form.editAccount(account, "Edit Account", kHelpContextSettings));
    EXPECT_TRUE(script.finished());
}

}  // namespace
}  // namespace postvane
