/*
 * Lets the user edit one account in a modal dialog and writes the result back only after OK. The
 * constructor makes the widgets, then lays them out; editAccount fills them, runs the dialog and
 * copies them into the account. In between, signals drive it: a changed host shows or hides a
 * provider's offer, a changed password source shows or hides its own controls, and both may make
 * the dialog taller. OK passes through okClicked, which can refuse the text or move a typed
 * password into the keyring before it accepts.
 */
#include "gui/dialogs/account_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "core/desktop/keyring.h"
#include "core/mail/command_text.h"
#include "core/run/run_context.h"
#include "core/session/account_secret.h"
#include "core/session/known_providers.h"
#include "core/text/own_texts.h"
#include "core/text/text_table.h"
#include "gui/dialogs/account_watch_controls.h"
#include "gui/platform/help.h"
#include "gui/platform/keyring_wait.h"
#include "gui/platform/message_box.h"
#include "gui/platform/modal.h"
#include "gui/platform/qt_text.h"

namespace postvane {

namespace {

// The size the dialog starts with; fitHeight adds height when shown controls need more.
constexpr int kClientWidth = 263;
constexpr int kClientHeight = 183;
constexpr int kEditWidth = 121;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;

// Shown in place of each character of the password.
constexpr char kPasswordCharacter = '*';

// The sign-in choice's entries, in the order of SignInMethod.
constexpr std::pair<SignInMethod, OwnText> kSignInEntries[] = {
    {SignInMethod::Automatic, OwnText::SignInAutomatic},
    {SignInMethod::UserPass, OwnText::SignInUserPass},
    {SignInMethod::Apop, OwnText::SignInApop},
    {SignInMethod::SaslPlain, OwnText::SignInSaslPlain},
    {SignInMethod::OAuth2, OwnText::SignInOAuth2},
};

// Plain text is set because a QLabel otherwise guesses the format and could take a text with tags
// as rich text.
QLabel* newLabel(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QLineEdit* newEdit(const char* name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMinimumWidth(kEditWidth);
    return edit;
}

// The entries of CBSecretSource, in the order of their index.
constexpr SecretSource kSecretSources[] = {SecretSource::Stored, SecretSource::Keyring,
                                           SecretSource::Command, SecretSource::OAuth};

// The inverse of chosenSource. A source missing from the table gives 0, the entry for Stored.
int secretSourceIndex(SecretSource source) {
    for (int index = 0; index < static_cast<int>(std::size(kSecretSources)); ++index) {
        if (kSecretSources[index] == source) return index;
    }
    return 0;
}

}  // namespace

TFAEdit::TFAEdit(QWidget* owner) : QDialog(owner) {
    setObjectName("FAEdit");
    setWindowTitle(QStringLiteral("Account"));

    Label1 = newLabel(tr("Account Description:"), "Label1", this);
    Label2 = newLabel(tr("Host Address:"), "Label2", this);
    Label3 = newLabel(tr("UserName:"), "Label3", this);
    Label4 = newLabel(tr("Password:"), "Label4", this);
    EdDesc = newEdit("EdDesc", this);
    EdHost = newEdit("EdHost", this);
    EdUser = newEdit("EdUser", this);
    EdPass = newEdit("EdPass", this);
    EdPass->setEchoMode(QLineEdit::Password);
    // The style's own mask character differs between styles; this dialog
    // always shows asterisks.
    EdPass->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: %1; }")
                              .arg(static_cast<int>(kPasswordCharacter)));

    BOk = new QPushButton(tr("&OK"), this);
    BOk->setObjectName("BOk");
    BOk->setDefault(true);
    BCancel = new QPushButton(tr("&Cancel"), this);
    BCancel->setObjectName("BCancel");
    for (QPushButton* button : {BOk, BCancel}) button->setMinimumSize(kButtonWidth, kButtonHeight);
    // These make the widgets that the grid below and secretSourceChanged use, so they come before
    // both.
    makeSignInChoice();
    makeSecretSource();
    makeProviderOffer();
    makeOAuthFields();
    connect(BOk, &QPushButton::clicked, this, &TFAEdit::okClicked);
    connect(BCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* fields = new QGridLayout;
    const std::pair<QLabel*, QLineEdit*> rows[] = {
        {Label1, EdDesc}, {Label2, EdHost}, {Label3, EdUser}, {Label4, EdPass}};
    int row = 0;
    // After this loop `row` is 4, the first row below the four edits.
    for (auto [label, edit] : rows) {
        label->setBuddy(edit);
        fields->addWidget(label, row, 0);
        fields->addWidget(edit, row, 1);
        ++row;
    }
    LabelSignIn->setBuddy(CBSignIn);
    fields->addWidget(LabelSignIn, row, 0);
    fields->addWidget(CBSignIn, row, 1);
    ++row;
    fields->addWidget(LabelSecretSource, row, 0);
    fields->addWidget(CBSecretSource, row, 1);
    ++row;
    fields->addWidget(LabelSecretCommand, row, 0);
    fields->addWidget(EdSecretCommand, row, 1);
    ++row;
    // The group takes both columns of its row, as the provider's text does below.
    fields->addWidget(GBOAuth, row, 0, 1, 2);
    ++row;
    fields->addWidget(LabelProvider, row, 0, 1, 2);
    ++row;
    fields->addWidget(BUseProvider, row, 1, Qt::AlignLeft);
    // Called by hand because no signal has fired yet: it brings the command's edit and the OAuth
    // group in line with the entry the choice starts on.
    secretSourceChanged();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BOk);
    buttons->addSpacing(kButtonWidth / 4);
    buttons->addWidget(BCancel);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addStretch();
    layout->addLayout(buttons);

    setTabOrders();
    // `row` is still that of BUseProvider (9), so the background checks go into row 10. This comes
    // after setTabOrders because it hangs its first control onto the end of that chain.
    addWatchControls(*fields, row + 1);
    resize(kClientWidth, kClientHeight);
    EdDesc->setFocus();
    enableHelpKey(this);
}

void TFAEdit::setTabOrders() {
    // The original's fields and buttons first, then what came after them.
    QWidget* const chain[] = {
        EdDesc,           EdHost,     EdUser,         EdPass,          BOk,
        BCancel,          CBSignIn,   CBSecretSource, EdSecretCommand, BUseProvider,
        CBOAuthProvider,  EdClientId, EdClientSecret, EdAuthEndpoint,  EdTokenEndpoint,
        EdDeviceEndpoint, EdScope,    BSignInOAuth};
    // Each call places one control after its predecessor, so the pairs must run from front to
    // back: 18 controls make 17 calls. A new control belongs in the chain at its place.
    for (std::size_t i = 1; i < std::size(chain); ++i) setTabOrder(chain[i - 1], chain[i]);
}

void TFAEdit::makeSignInChoice() {
    LabelSignIn = newLabel(uiText(OwnText::SignInLabel), "LabelSignIn", this);
    CBSignIn = new QComboBox(this);
    CBSignIn->setObjectName("CBSignIn");
    for (auto [method, caption] : kSignInEntries) {
        // The method travels as the item's data, so it is found again with findData and read with
        // currentData, whatever the entry's position or caption.
        CBSignIn->addItem(uiText(caption), static_cast<int>(method));
    }
    CBSignIn->setToolTip(uiText(OwnText::SignInToolTip));
}

void TFAEdit::makeSecretSource() {
    LabelSecretSource = newLabel(uiText(OwnText::SecretSourceLabel), "LabelSecretSource", this);
    CBSecretSource = new QComboBox(this);
    CBSecretSource->setObjectName("CBSecretSource");
    // These captions must stay in the order of kSecretSources, since only the index links the two:
    // index 2 is Command in both.
    CBSecretSource->addItems({uiText(OwnText::SecretStored), uiText(OwnText::SecretKeyring),
                              uiText(OwnText::SecretCommand), uiText(OwnText::SecretOAuth)});
    CBSecretSource->setToolTip(uiText(OwnText::SecretSourceToolTip));
    LabelSecretCommand = newLabel(uiText(OwnText::SecretCommandLabel), "LabelSecretCommand", this);
    EdSecretCommand = newEdit("EdSecretCommand", this);
    EdSecretCommand->setPlaceholderText(uiText(OwnText::SecretCommandPlaceholder));
    LabelSecretSource->setBuddy(CBSecretSource);
    LabelSecretCommand->setBuddy(EdSecretCommand);
    // Connected after the entries are added. The first entry changes the current index from -1 to
    // 0, and the slot would then run before EdSecretCommand and GBOAuth exist.
    connect(CBSecretSource, &QComboBox::currentIndexChanged, this, &TFAEdit::secretSourceChanged);
}

void TFAEdit::makeProviderOffer() {
    EdHost->setPlaceholderText(uiText(OwnText::HostPlaceholder));
    EdHost->setToolTip(uiText(OwnText::HostToolTip));
    LabelProvider = new QLabel(this);
    LabelProvider->setObjectName("LabelProvider");
    LabelProvider->setTextFormat(Qt::PlainText);
    LabelProvider->setWordWrap(true);
    BUseProvider = new QPushButton(uiText(OwnText::UseProviderButton), this);
    BUseProvider->setObjectName("BUseProvider");
    // An auto-default button in a dialog takes over the Enter key while it has the focus; without
    // this, OK would lose it here.
    BUseProvider->setAutoDefault(false);
    LabelProvider->hide();
    BUseProvider->hide();
    connect(EdHost, &QLineEdit::textChanged, this, &TFAEdit::hostChanged);
    connect(BUseProvider, &QPushButton::clicked, this, &TFAEdit::useProviderClicked);
}

// Runs on every change of the host, also when editAccount or useProviderClicked sets it, so an
// offer can already stand when the dialog opens.
void TFAEdit::hostChanged() {
    const std::optional<ProviderAdvice> advice =
        adviceForHost(encodeText(EdHost->text(), kMaxAccountText));
    if (advice) {
        // The offer quotes the caption of the sign-in entry itself, so it names the method in the
        // words the user sees in the choice.
        const int entry = CBSignIn->findData(static_cast<int>(advice->signIn));
        LabelProvider->setText(uiText(
            OwnText::ProviderOffer,
            {advice->provider, advice->secureAddress, encodeText(CBSignIn->itemText(entry))}));
    }
    LabelProvider->setVisible(advice.has_value());
    BUseProvider->setVisible(advice.has_value());
    fitHeight();
}

void TFAEdit::fitHeight() {
    // What was shown needs height the dialog's first size has no room for.
    if (layout() == nullptr) return;
    // Brings the layout up to date first, so that the height below counts the controls just shown
    // or hidden.
    layout()->activate();
    const int needed = layout()->totalHeightForWidth(width());
    // Only grows: with 183 high and 260 needed it becomes 260, and it stays 260 when the controls
    // are hidden again.
    if (needed > height()) resize(width(), needed);
}

// The advice is worked out again from the host as it stands now; nothing is kept from hostChanged.
// It is a local copy, so it stays valid while setText below runs hostChanged again.
void TFAEdit::useProviderClicked() {
    const std::optional<ProviderAdvice> advice =
        adviceForHost(encodeText(EdHost->text(), kMaxAccountText));
    if (!advice) return;
    CBSignIn->setCurrentIndex(CBSignIn->findData(static_cast<int>(advice->signIn)));
    EdHost->setText(decodeText(advice->secureAddress));
    // The button is gone with the advice; the user name comes next.
    EdUser->setFocus();
}

bool TFAEdit::editAccount(Account& account, std::string_view caption, int helpContext) {
    SecretSettings& secret = account.secret;
    // An unknown value shows no entry, and stays unless one is chosen.
    CBSecretSource->setCurrentIndex(secret.unknownSource ? -1 : secretSourceIndex(secret.source));
    EdSecretCommand->setText(decodeText(secret.command));
    EdDesc->setText(decodeText(account.description));
    EdHost->setText(decodeText(account.host));
    EdUser->setText(decodeText(account.userName));
    EdPass->setText(decodeText(account.password));
    CBSignIn->setCurrentIndex(
        account.unknownSignIn ? -1 : CBSignIn->findData(static_cast<int>(account.signInMethod)));
    showOAuthSettings(account.oauth);
    // Set before the dialog runs, because okClicked needs the id to store the password under this
    // account.
    accountId_ = account.id;
    setHelpContext(this, helpContext);
    setWindowTitle(decodeText(caption));
    // Nothing above has written to `account`, so returning here leaves it as it was. From here on
    // OK has been pressed and okClicked has let the texts through.
    if (runModal(*this) != QDialog::Accepted) return false;
    account.description = encodeText(EdDesc->text(), kMaxAccountText);
    account.host = encodeText(EdHost->text(), kMaxAccountText);
    account.userName = encodeText(EdUser->text(), kMaxAccountText);
    // Empty after okClicked has moved a typed password into the keyring.
    account.password = encodeText(EdPass->text(), kMaxAccountText);
    // An index of -1 means that the unknown value is still shown and nothing was chosen, so both
    // the source and the unknown text are kept. The sign-in method and the provider below follow
    // the same rule.
    if (CBSecretSource->currentIndex() >= 0) {
        secret.source = chosenSource();
        secret.unknownSource.reset();
    }
    secret.command = encodeText(EdSecretCommand->text());
    if (CBSignIn->currentIndex() >= 0) {
        account.signInMethod = static_cast<SignInMethod>(CBSignIn->currentData().toInt());
        account.unknownSignIn.reset();
    }
    if (CBOAuthProvider->currentIndex() >= 0) account.oauth = typedOAuthSettings();
    return true;
}

void TFAEdit::addWatchControls(QGridLayout& fields, int row) {
    GBWatch = new AccountWatchControls(this);
    fields.addWidget(GBWatch, row, 0, 1, 2);
    setTabOrder(BSignInOAuth, GBWatch->CBWatch);
}

void TFAEdit::showWatchSettings(const WatchSettings& settings) {
    GBWatch->showSettings(settings);
}

WatchSettings TFAEdit::watchSettings() const {
    return GBWatch->chosenSettings();
}

// No entry chosen (index -1) reads as Stored, so a caller that must tell the two apart has to look
// at the index itself, as editAccount does.
SecretSource TFAEdit::chosenSource() const {
    const int index = CBSecretSource->currentIndex();
    if (index < 0 || index >= static_cast<int>(std::size(kSecretSources))) {
        return SecretSource::Stored;
    }
    return kSecretSources[index];
}

void TFAEdit::secretSourceChanged() {
    const bool command = chosenSource() == SecretSource::Command;
    EdSecretCommand->setEnabled(command);
    LabelSecretCommand->setEnabled(command);
    const bool oauth = CBSecretSource->currentIndex() >= 0 && chosenSource() == SecretSource::OAuth;
    // isVisibleTo tells whether the group would show once the dialog does, so the comparison also
    // holds before the dialog is on screen, when isVisible would be false.
    if (GBOAuth->isVisibleTo(this) == oauth) return;
    GBOAuth->setVisible(oauth);
    fitHeight();
}

// Stops at the first field that fails, in the order host, user name, password, so the user gets
// one box at a time.
bool TFAEdit::refuseUnsendableText() {
    const std::pair<QLineEdit*, OwnText> fields[] = {{EdHost, OwnText::FieldHost},
                                                     {EdUser, OwnText::FieldUser},
                                                     {EdPass, OwnText::FieldPassword}};
    for (auto [edit, field] : fields) {
        // Tests the text as it would be stored, already cut to kMaxAccountText, so a line break
        // beyond the cut does not count.
        if (fitsInCommandLine(encodeText(edit->text(), kMaxAccountText))) continue;
        showMessage(kStyleExclamation, textEntry(Text::Title),
                    ownText(OwnText::RetypeField, {unsendableText(ownText(field))}));
        edit->setFocus();
        return true;
    }
    return false;
}

void TFAEdit::okClicked() {
    // Checked before the keyring is touched, so a refused text is never stored there.
    if (refuseUnsendableText()) return;
    // With the password left empty nothing is stored, so OK can be pressed without typing it
    // again.
    if (chosenSource() == SecretSource::Keyring && !EdPass->text().isEmpty()) {
        // A temporary account built from the edits, because the caller's account is not updated
        // until the dialog has been accepted.
        Account typed;
        typed.id = accountId_;
        typed.host = encodeText(EdHost->text(), kMaxAccountText);
        typed.userName = encodeText(EdUser->text(), kMaxAccountText);
        const KeyringWait wait;
        const Attempt stored =
            storeAccountSecret(wait, typed, encodeText(EdPass->text(), kMaxAccountText));
        if (!stored.succeeded()) {
            showMessage(kStyleExclamation, textEntry(Text::Title),
                        ownText(OwnText::KeyringStoreFailed, {stored.reason()}));
            // Returns without accepting and before the edit is cleared, so the typed password is
            // still there for another try.
            return;
        }
        // The keyring has it now; the accounts file keeps none.
        EdPass->clear();
    }
    // Ends runModal with Accepted, after which editAccount copies the edits into the account.
    accept();
}

}  // namespace postvane
