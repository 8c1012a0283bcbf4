#include "gui/dialogs/acedit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/platform/help.h"
#include "gui/platform/modal.h"
#include "gui/platform/qt_text.h"

namespace postvane {

namespace {

constexpr int kClientWidth = 263;
constexpr int kClientHeight = 183;
constexpr int kEditWidth = 121;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;

// Shown in place of each character of the password.
constexpr char kPasswordCharacter = '*';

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
    connect(BOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* fields = new QGridLayout;
    const std::pair<QLabel*, QLineEdit*> rows[] = {
        {Label1, EdDesc}, {Label2, EdHost}, {Label3, EdUser}, {Label4, EdPass}};
    int row = 0;
    for (auto [label, edit] : rows) {
        label->setBuddy(edit);
        fields->addWidget(label, row, 0);
        fields->addWidget(edit, row, 1);
        ++row;
    }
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

    setTabOrder(EdDesc, EdHost);
    setTabOrder(EdHost, EdUser);
    setTabOrder(EdUser, EdPass);
    setTabOrder(EdPass, BOk);
    setTabOrder(BOk, BCancel);
    resize(kClientWidth, kClientHeight);
    EdDesc->setFocus();
    enableHelpKey(this);
}

bool TFAEdit::editAccount(Account& account, std::string_view caption, int helpContext) {
    EdDesc->setText(decodeText(account.description));
    EdHost->setText(decodeText(account.host));
    EdUser->setText(decodeText(account.userName));
    EdPass->setText(decodeText(account.password));
    setHelpContext(this, helpContext);
    setWindowTitle(decodeText(caption));
    if (runModal(*this) != QDialog::Accepted) return false;
    account.description = encodeText(EdDesc->text(), kMaxAccountText);
    account.host = encodeText(EdHost->text(), kMaxAccountText);
    account.userName = encodeText(EdUser->text(), kMaxAccountText);
    account.password = encodeText(EdPass->text(), kMaxAccountText);
    return true;
}

}  // namespace postvane
