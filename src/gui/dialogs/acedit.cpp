/*
 * Shows one account's texts and sign-in method in a modal dialog and writes them back when it is
 * accepted. The constructor builds the controls once and connects OK and Cancel straight to accept
 * and reject, with no check of the texts. editAccount then copies the account into the controls,
 * runs the dialog and copies the controls back, so the account is not touched while the dialog is
 * open.
 */
#include "gui/dialogs/acedit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <utility>

#include "gui/platform/help.h"
#include "gui/platform/modal.h"
#include "gui/platform/qt_text.h"

namespace postvane {

namespace {

// The starting size for resize, not a limit: the layout can make the dialog larger where its
// contents need more room.
constexpr int kClientWidth = 263;
constexpr int kClientHeight = 183;
constexpr int kEditWidth = 121;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;

// Shown in place of each character of the password.
constexpr char kPasswordCharacter = '*';

// The sign-in choice's entries, in the order of SignInMethod.
constexpr std::pair<SignInMethod, const char*> kSignInEntries[] = {
    {SignInMethod::Automatic, "Automatic"}, {SignInMethod::UserPass, "USER/PASS"},
    {SignInMethod::Apop, "APOP"},           {SignInMethod::SaslPlain, "SASL PLAIN"},
    {SignInMethod::OAuth2, "OAuth 2"},
};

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
    // Masks the display only; text() still returns the real password, which editAccount reads. The
    // style sheet below takes the mask as a character code, so '*' goes in as 42.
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
    LabelSignIn = newLabel(tr("Sign-in:"), "LabelSignIn", this);
    CBSignIn = new QComboBox(this);
    CBSignIn->setObjectName("CBSignIn");
    // The method is stored as the entry's data, and editAccount selects and reads by that data.
    // The captions and their order can change without affecting which method is saved.
    for (auto [method, caption] : kSignInEntries) {
        CBSignIn->addItem(tr(caption), static_cast<int>(method));
    }
    CBSignIn->setToolTip(
        tr("Automatic signs in as before (APOP when the preferences ask for it), with AUTH "
           "PLAIN instead on a secured connection that offers it. For OAuth 2 the password "
           "holds the access token."));
    connect(BOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* fields = new QGridLayout;
    const std::pair<QLabel*, QLineEdit*> rows[] = {
        {Label1, EdDesc}, {Label2, EdHost}, {Label3, EdUser}, {Label4, EdPass}};
    int row = 0;
    // Leaves `row` at 4, the first free row, where the sign-in choice goes.
    for (auto [label, edit] : rows) {
        label->setBuddy(edit);
        fields->addWidget(label, row, 0);
        fields->addWidget(edit, row, 1);
        ++row;
    }
    LabelSignIn->setBuddy(CBSignIn);
    fields->addWidget(LabelSignIn, row, 0);
    fields->addWidget(CBSignIn, row, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BOk);
    // Integer division: 75 / 4 leaves a gap of 18 pixels.
    buttons->addSpacing(kButtonWidth / 4);
    buttons->addWidget(BCancel);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addStretch();
    layout->addLayout(buttons);

    // Each call puts its second widget right after its first, so the chain has to be built from
    // front to back. The sign-in choice comes last although it stands above the buttons.
    setTabOrder(EdDesc, EdHost);
    setTabOrder(EdHost, EdUser);
    setTabOrder(EdUser, EdPass);
    setTabOrder(EdPass, BOk);
    setTabOrder(BOk, BCancel);
    setTabOrder(BCancel, CBSignIn);
    resize(kClientWidth, kClientHeight);
    EdDesc->setFocus();
    enableHelpKey(this);
}

// The controls are all loaded from `account` first, so a dialog used again shows nothing of an
// earlier run.
bool TFAEdit::editAccount(Account& account, std::string_view caption, int helpContext) {
    EdDesc->setText(decodeText(account.description));
    EdHost->setText(decodeText(account.host));
    EdUser->setText(decodeText(account.userName));
    EdPass->setText(decodeText(account.password));
    // findData compares the stored integer, hence the same cast as when the entries were added.
    CBSignIn->setCurrentIndex(CBSignIn->findData(static_cast<int>(account.signInMethod)));
    setHelpContext(this, helpContext);
    setWindowTitle(decodeText(caption));
    // Returns before the first assignment, which is what keeps a cancelled edit out of `account`.
    if (runModal(*this) != QDialog::Accepted) return false;
    account.description = encodeText(EdDesc->text(), kMaxAccountText);
    account.host = encodeText(EdHost->text(), kMaxAccountText);
    account.userName = encodeText(EdUser->text(), kMaxAccountText);
    account.password = encodeText(EdPass->text(), kMaxAccountText);
    account.signInMethod = static_cast<SignInMethod>(CBSignIn->currentData().toInt());
    return true;
}

}  // namespace postvane
