// The account dialog's sign-in at the provider: its OAuth 2 settings and the
// Sign in button.
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <string>

#include "core/desktop/keyring.h"
#include "core/mail/net_context.h"
#include "core/oauth/authorization.h"
#include "core/oauth/provider_presets.h"
#include "core/text/own_texts.h"
#include "core/text/text_table.h"
#include "gui/dialogs/account_dialog.h"
#include "gui/dialogs/sign_in_wait.h"
#include "gui/platform/message_box.h"
#include "gui/platform/qt_text.h"

namespace postvane {
namespace {

constexpr int kEditWidth = 121;
// The addresses are long; shown cut, they could not be checked by eye.
constexpr int kAddressWidth = 2 * kEditWidth;

QLabel* newOAuthLabel(OwnText text, const char* name, QWidget* parent) {
    auto* label = new QLabel(uiText(text), parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QLineEdit* newOAuthEdit(const char* name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMinimumWidth(kEditWidth);
    return edit;
}

// The preset of the provider entry `index`; Other's for none.
const ProviderPreset& presetAt(int index) {
    const std::span<const ProviderPreset> presets = providerPresets();
    // The combo box gives -1 when no entry is selected. The test runs on the signed value, since
    // -1 cast to std::size_t would become a huge index past the span.
    if (index < 0 || index >= static_cast<int>(presets.size())) {
        return providerPreset(OAuthProvider::Other);
    }
    return presets[static_cast<std::size_t>(index)];
}

// The inverse of presetAt: a linear search that gives the entry's position, or -1 for a provider
// with no entry. The combo box takes -1 as no selection, and presetAt turns it into Other's
// preset.
int presetIndex(OAuthProvider provider) {
    const std::span<const ProviderPreset> presets = providerPresets();
    for (std::size_t index = 0; index < presets.size(); ++index) {
        if (presets[index].provider == provider) return static_cast<int>(index);
    }
    return -1;
}

}  // namespace

void TFAEdit::makeOAuthFields() {
    GBOAuth = new QGroupBox(uiText(OwnText::OAuthGroup), this);
    GBOAuth->setObjectName("GBOAuth");
    LabelOAuthProvider = newOAuthLabel(OwnText::OAuthProviderLabel, "LabelOAuthProvider", GBOAuth);
    CBOAuthProvider = new QComboBox(GBOAuth);
    CBOAuthProvider->setObjectName("CBOAuthProvider");
    // Entries are added in the order of providerPresets(), so a combo box row is also the index
    // presetAt and presetIndex work with. Sorting or filtering the entries here would make a row
    // select the wrong preset.
    for (const ProviderPreset& preset : providerPresets()) {
        CBOAuthProvider->addItem(decodeText(preset.label));
    }
    LabelClientId = newOAuthLabel(OwnText::OAuthClientIdLabel, "LabelClientId", GBOAuth);
    EdClientId = newOAuthEdit("EdClientId", GBOAuth);
    EdClientId->setToolTip(uiText(OwnText::OAuthClientIdToolTip));
    LabelClientSecret =
        newOAuthLabel(OwnText::OAuthClientSecretLabel, "LabelClientSecret", GBOAuth);
    EdClientSecret = newOAuthEdit("EdClientSecret", GBOAuth);
    LabelAuthEndpoint =
        newOAuthLabel(OwnText::OAuthAuthorizationLabel, "LabelAuthEndpoint", GBOAuth);
    EdAuthEndpoint = newOAuthEdit("EdAuthEndpoint", GBOAuth);
    LabelTokenEndpoint = newOAuthLabel(OwnText::OAuthTokenLabel, "LabelTokenEndpoint", GBOAuth);
    EdTokenEndpoint = newOAuthEdit("EdTokenEndpoint", GBOAuth);
    LabelDeviceEndpoint = newOAuthLabel(OwnText::OAuthDeviceLabel, "LabelDeviceEndpoint", GBOAuth);
    EdDeviceEndpoint = newOAuthEdit("EdDeviceEndpoint", GBOAuth);
    LabelScope = newOAuthLabel(OwnText::OAuthScopeLabel, "LabelScope", GBOAuth);
    EdScope = newOAuthEdit("EdScope", GBOAuth);
    for (QLineEdit* edit : {EdAuthEndpoint, EdTokenEndpoint, EdDeviceEndpoint, EdScope}) {
        edit->setMinimumWidth(kAddressWidth);
    }
    BSignInOAuth = new QPushButton(uiText(OwnText::OAuthSignInButton), GBOAuth);
    BSignInOAuth->setObjectName("BSignInOAuth");
    // A push button in a dialog is auto-default otherwise, and Enter could then start a sign-in
    // while the button has the focus.
    BSignInOAuth->setAutoDefault(false);
    LabelOAuthState = new QLabel(GBOAuth);
    LabelOAuthState->setObjectName("LabelOAuthState");
    LabelOAuthState->setTextFormat(Qt::PlainText);
    LabelOAuthState->setWordWrap(true);

    auto* grid = new QGridLayout(GBOAuth);
    const std::pair<QLabel*, QWidget*> rows[] = {{LabelOAuthProvider, CBOAuthProvider},
                                                 {LabelClientId, EdClientId},
                                                 {LabelClientSecret, EdClientSecret},
                                                 {LabelAuthEndpoint, EdAuthEndpoint},
                                                 {LabelTokenEndpoint, EdTokenEndpoint},
                                                 {LabelDeviceEndpoint, EdDeviceEndpoint},
                                                 {LabelScope, EdScope}};
    int row = 0;
    // After the seven pairs `row` is 7, so the button lands in row 7 under the edits and the state
    // label in row 8 across both columns. A new pair in `rows` moves both down by itself.
    for (auto [label, field] : rows) {
        label->setBuddy(field);
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1);
        ++row;
    }
    grid->addWidget(BSignInOAuth, row, 1, Qt::AlignLeft);
    grid->addWidget(LabelOAuthState, row + 1, 0, 1, 2);
    GBOAuth->hide();
    // Adding the first entry to an empty combo box changes its index from -1 to 0. With the
    // connection made after the filling, oauthProviderChanged does not run for that.
    connect(CBOAuthProvider, &QComboBox::currentIndexChanged, this, &TFAEdit::oauthProviderChanged);
    connect(BSignInOAuth, &QPushButton::clicked, this, &TFAEdit::signInClicked);
}

// Loads the settings in two steps: the fields are first filled as if Other were selected, then
// oauthProviderChanged switches to the real provider and replaces the addresses if that is a
// preset.
void TFAEdit::showOAuthSettings(const OAuthSettings& settings) {
    typedOther_ = settings;
    EdClientId->setText(decodeText(settings.clientId));
    EdClientSecret->setText(decodeText(settings.clientSecret));
    // Shown as Other's first, so that a preset's addresses keep them aside.
    shownProvider_ = presetIndex(OAuthProvider::Other);
    EdAuthEndpoint->setText(decodeText(settings.authorizationEndpoint));
    EdTokenEndpoint->setText(decodeText(settings.tokenEndpoint));
    EdDeviceEndpoint->setText(decodeText(settings.deviceEndpoint));
    EdScope->setText(decodeText(settings.scope));
    // An unknown provider leaves the combo box without a selection; presetAt(-1) then yields
    // Other's preset, so the stored addresses show and can be edited.
    const int index = settings.unknownProvider ? -1 : presetIndex(settings.provider);
    // The same entry again sends no change: the addresses are filled here.
    const QSignalBlocker quiet(CBOAuthProvider);
    CBOAuthProvider->setCurrentIndex(index);
    oauthProviderChanged();
    LabelOAuthState->clear();
}

// Swaps the address fields between the user's own values and a preset's. Going from Other to a
// preset saves the four texts in typedOther_ and shows the preset's, read-only; going from one
// preset to another leaves typedOther_ alone; going back to Other restores it.
void TFAEdit::oauthProviderChanged() {
    const std::pair<QLineEdit*, std::string OAuthSettings::*> addresses[] = {
        {EdAuthEndpoint, &OAuthSettings::authorizationEndpoint},
        {EdTokenEndpoint, &OAuthSettings::tokenEndpoint},
        {EdDeviceEndpoint, &OAuthSettings::deviceEndpoint},
        {EdScope, &OAuthSettings::scope}};
    if (presetAt(shownProvider_).provider == OAuthProvider::Other) {
        for (auto [edit, member] : addresses) typedOther_.*member = encodeText(edit->text());
    }
    // Updated after the save above, which needs the provider whose addresses are still on screen.
    // Set earlier, a change from Other to a preset would skip the save and lose what was typed.
    shownProvider_ = CBOAuthProvider->currentIndex();
    const ProviderPreset& preset = presetAt(shownProvider_);
    const bool other = preset.provider == OAuthProvider::Other;
    // Same order as `addresses`, because the loop below pairs the two arrays by position.
    const std::string_view own[] = {preset.authorizationEndpoint, preset.tokenEndpoint,
                                    preset.deviceEndpoint, preset.scope};
    for (std::size_t i = 0; i < std::size(addresses); ++i) {
        QLineEdit* edit = addresses[i].first;
        edit->setText(
            decodeText(other ? std::string_view(typedOther_.*(addresses[i].second)) : own[i]));
        edit->setReadOnly(!other);
    }
    // typedOAuthSettings takes the enabled state as its test for including the secret. The text
    // stays in the disabled field, so it is there again once a provider that uses one is chosen.
    EdClientSecret->setEnabled(other || preset.usesClientSecret);
    LabelClientSecret->setEnabled(EdClientSecret->isEnabled());
    // Only an empty host is filled in, so one the user has typed survives a change of provider.
    if (!other && EdHost->text().isEmpty()) EdHost->setText(decodeText(preset.server));
}

OAuthSettings TFAEdit::typedOAuthSettings() const {
    const ProviderPreset& preset = presetAt(CBOAuthProvider->currentIndex());
    OAuthSettings settings;
    settings.provider = preset.provider;
    settings.clientId = encodeText(EdClientId->text());
    // A public client sends no secret: the provider would refuse it.
    if (EdClientSecret->isEnabled()) settings.clientSecret = encodeText(EdClientSecret->text());
    if (preset.provider == OAuthProvider::Other) {
        settings.authorizationEndpoint = encodeText(EdAuthEndpoint->text());
        settings.tokenEndpoint = encodeText(EdTokenEndpoint->text());
        settings.deviceEndpoint = encodeText(EdDeviceEndpoint->text());
        settings.scope = encodeText(EdScope->text());
    }
    return settings;
}

// Runs the sign-in on what the fields hold now, without waiting for the dialog's OK: check the
// settings, get a grant, store it, then update the session and the dialog. Each failure returns
// before the later steps, so the sign-in choice changes only after the authorization has been
// kept.
void TFAEdit::signInClicked() {
    const OAuthSettings settings = typedOAuthSettings();
    const std::string provider(presetAt(CBOAuthProvider->currentIndex()).label);
    const auto refuse = [&](const std::string& why) {
        showMessage(kStyleExclamation, textEntry(Text::Title),
                    ownText(OwnText::OAuthSignInFailed, {provider, why}));
    };
    if (const std::string problem = oauthSettingsProblem(settings); !problem.empty()) {
        refuse(problem);
        return;
    }
    Account typed;
    typed.id = accountId_;
    typed.host = encodeText(EdHost->text(), kMaxAccountText);
    typed.userName = encodeText(EdUser->text(), kMaxAccountText);
    typed.secret.source = SecretSource::OAuth;
    typed.oauth = settings;
    SignInWaitDialog wait(this, uiText(OwnText::OAuthWaitText, {provider}));
    const TokenReply reply = wait.signIn(clientOf(settings), typed.userName);
    if (!reply.grant) {
        if (reply.error != TokenError::Cancelled) refuse(reply.failure);
        return;
    }
    // The keyring's wait takes no input, as the other keyring calls here.
    wait.context().setIdleRoutine(
        [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    const Attempt kept = keepAuthorization(wait.context(), typed, *reply.grant);
    if (!kept.succeeded()) {
        refuse(kept.reason());
        return;
    }
    // Hands the fresh token from the wait's context to the session as well, under the same account
    // id. Both pointers are tested: find may give null, and the dialog may have no session.
    if (const AccessToken* token = wait.context().accessTokens().find(typed.id);
        token != nullptr && session_ != nullptr) {
        session_->accessTokens().keep(typed.id, *token);
    }
    CBSignIn->setCurrentIndex(CBSignIn->findData(static_cast<int>(SignInMethod::OAuth2)));
    LabelOAuthState->setText(uiText(OwnText::OAuthSignedIn, {provider}));
    fitHeight();
}

}  // namespace postvane
