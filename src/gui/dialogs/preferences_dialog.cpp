/*
 * Builds the options form and its up-down control, and edits a live Settings through them. The
 * constructor lays out both pages and fills the account list; runOptionsDialog loads the general
 * fields, runs the form and reads them back after OK. The account buttons change
 * settings_.accounts and the extension store on the spot and then repeat the change in LVAcc. Row
 * i of the view must therefore stay account i, since the selected row's index is what picks the
 * account to work on.
 */
#include "gui/dialogs/preferences_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

#include "core/desktop/help_topics.h"
#include "core/session/account_changes.h"
#include "core/session/account_secret.h"
#include "core/settings/account_identity.h"
#include "core/settings/secret_source.h"
#include "core/text/own_texts.h"
#include "core/text/text_table.h"
#include "core/text/text_to_int.h"
#include "core/watch/watch_settings.h"
#include "gui/dialogs/account_dialog.h"
#include "gui/platform/control_helpers.h"
#include "gui/platform/help.h"
#include "gui/platform/keyring_wait.h"
#include "gui/platform/message_box.h"
#include "gui/platform/modal.h"
#include "gui/platform/qt_text.h"

namespace postvane {

namespace {

// Captions of the account dialog (entries of the text table).

constexpr int kClientWidth = 333;
constexpr int kClientHeight = 259;
constexpr int kButtonPanelHeight = 41;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;
constexpr int kAccountButtonWidth = 65;
constexpr int kAccountListWidth = 193;
constexpr int kAccountListHeight = 141;
constexpr int kAccountColumnWidth = 189;
constexpr int kNumberEditWidth = 33;
constexpr int kUpDownLinesWidth = 16;
constexpr int kUpDownMaxMsgWidth = 17;

// These ranges bound only the position inside each UpDown. Neither typedNumber nor stepped looks
// at them, so the settings can hold numbers outside them.
constexpr int kLinesMinimum = 0;
constexpr int kLinesMaximum = 100;
constexpr int kLinesIncrement = 1;
constexpr int kMaxMsgMinimum = 0;
constexpr int kMaxMsgMaximum = 1000;
constexpr int kMaxMsgIncrement = 5;

// Room for the widest number a 16-bit field shows, so no digit is hidden.
constexpr const char* kWidestNumber = "-000000";

// The number typed into `edit`, narrowed to 16 bits as both fields store it.
std::int16_t typedNumber(const QLineEdit& edit) {
    // The cast keeps the low 16 bits: a parsed 40000 becomes -25536 and 70000 becomes 4464.
    return static_cast<std::int16_t>(TextToInt(encodeText(edit.text())));
}

// `value` moved by one step in the direction of `button`, wrapping.
template <typename Number>
Number stepped(Number value, UpDownButton button) {
    using Unsigned = std::make_unsigned_t<Number>;
    // Down adds the all-ones value, which modulo the type's width is the same as subtracting one.
    // For 16 bits, 5 + 65535 leaves 4, and 32767 stepped up becomes -32768. Working unsigned
    // avoids the undefined overflow of a signed int at its ends.
    const Unsigned step = button == UpDownButton::Up ? Unsigned{1} : static_cast<Unsigned>(-1);
    return static_cast<Number>(static_cast<Unsigned>(static_cast<Unsigned>(value) + step));
}

QPushButton* newButton(const QString& caption, const char* name, int width, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // Only a minimum, so a longer translated caption can still widen the button.
    button->setMinimumSize(width, kButtonHeight);
    return button;
}

QLineEdit* newNumberEdit(const char* name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    const int textWidth = edit->fontMetrics().horizontalAdvance(QString::fromLatin1(kWidestNumber));
    // The larger of the two wins: a text 60 pixels wide gives an edit of 60, one of 20 pixels
    // leaves it at 33.
    edit->setFixedWidth(std::max(kNumberEditWidth, textWidth));
    return edit;
}

// An edit with its up-down control right beside it.
QHBoxLayout* numberRow(QLineEdit* edit, UpDown* upDown, int upDownWidth) {
    // The height comes from the edit, so the two arrows together stand as tall as the field beside
    // them. The row is returned without a parent; the caller's addLayout takes it over.
    upDown->setFixedSize(upDownWidth, edit->sizeHint().height());
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->addWidget(edit);
    row->addWidget(upDown);
    row->addStretch();
    return row;
}

}  // namespace

// Raising the maximum to at least the minimum keeps the later std::clamp calls valid, as they need
// low <= high. A range given as 5..2 becomes 5..5. The position starts at the minimum until
// setPosition is called.
UpDown::UpDown(int minimum, int maximum, int increment, QWidget* parent)
    : QWidget(parent),
      minimum_(minimum),
      maximum_(std::max(minimum, maximum)),
      increment_(increment),
      position_(minimum) {
    setFocusPolicy(Qt::StrongFocus);
    UpButton = new QToolButton(this);
    UpButton->setObjectName("UpButton");
    UpButton->setArrowType(Qt::UpArrow);
    DownButton = new QToolButton(this);
    DownButton->setObjectName("DownButton");
    DownButton->setArrowType(Qt::DownArrow);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QToolButton* button : {UpButton, DownButton}) {
        // The arrows take no focus, so it stays on the UpDown itself, whose keyPressEvent handles
        // the Up and Down keys. Auto-repeat makes a held arrow emit clicked again and again, each
        // time running press. The ignored size policy lets both arrows shrink into the small fixed
        // size numberRow sets.
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRepeat(true);
        button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
        layout->addWidget(button);
    }
    connect(UpButton, &QToolButton::clicked, this, [this] { press(UpDownButton::Up); });
    connect(DownButton, &QToolButton::clicked, this, [this] { press(UpDownButton::Down); });
}

void UpDown::setPosition(int position) {
    position_ = std::clamp(position, minimum_, maximum_);
}

void UpDown::press(UpDownButton button) {
    // The step is added first and clamped afterwards, so the last one is cut short: at 998 with an
    // increment of 5 and a maximum of 1000, the position becomes 1000.
    const long moved = static_cast<long>(position_) +
                       (button == UpDownButton::Up ? increment_ : -static_cast<long>(increment_));
    position_ = static_cast<int>(std::clamp<long>(moved, minimum_, maximum_));
    // Emitted after position_ is updated, so a listener that calls position() reads the new value.
    emit clicked(button);
}

void UpDown::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Up) {
        press(UpDownButton::Up);
    } else if (event->key() == Qt::Key_Down) {
        press(UpDownButton::Down);
    } else {
        // The base class ignores the key, which lets it travel on to the dialog; without this,
        // Escape and Enter would do nothing while the control has the focus.
        QWidget::keyPressEvent(event);
    }
}

// The order of the steps matters: PageControl1 must exist before the page builders, which add
// their tabs to it, and FormCreate comes last because it fills the LVAcc that makeAccountsPage
// creates.
TFOptions::TFOptions(Settings& settings, QWidget* owner, ExtensionStore* extensions)
    : QDialog(owner), settings_(settings), extensions_(extensions) {
    setObjectName("FOptions");
    setWindowTitle(tr("Options"));

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFixedHeight(kButtonPanelHeight);
    BOk = newButton(tr("&OK"), "BOk", kButtonWidth, Panel1);
    BOk->setDefault(true);
    BCancel = newButton(tr("&Cancel"), "BCancel", kButtonWidth, Panel1);
    auto* buttonLayout = new QHBoxLayout(Panel1);
    buttonLayout->addStretch();
    buttonLayout->addWidget(BOk);
    buttonLayout->addSpacing(kButtonWidth / 2);
    buttonLayout->addWidget(BCancel);
    buttonLayout->addStretch();
    connect(BOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BCancel, &QPushButton::clicked, this, &QDialog::reject);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");

    makeAccountsPage();
    makeGeneralPage();
    PageControl1->setCurrentIndex(0);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PageControl1, 1);
    layout->addWidget(Panel1);
    resize(kClientWidth, kClientHeight);
    enableHelpKey(this);
    FormCreate();
}

void TFOptions::makeAccountsPage() {
    // Starts without a parent; addTab at the end of this method gives the page, and with it all
    // its children, to PageControl1.
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName("TabSheet1");
    GroupBox1 = new QGroupBox(tr("POP Accounts"), TabSheet1);
    GroupBox1->setObjectName("GroupBox1");
    LVAcc = new QTreeWidget(GroupBox1);
    LVAcc->setObjectName("LVAcc");
    LVAcc->setColumnCount(1);
    LVAcc->setHeaderLabels({tr("Accounts")});
    LVAcc->setColumnWidth(0, kAccountColumnWidth);
    LVAcc->setRootIsDecorated(false);
    LVAcc->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // selectedIndex looks at the first selected item only, so more than one selected row would be
    // ignored by Edit and Delete.
    LVAcc->setSelectionMode(QAbstractItemView::SingleSelection);
    LVAcc->setMinimumSize(kAccountListWidth, kAccountListHeight);
    BAdd = newButton(tr("&Add"), "BAdd", kAccountButtonWidth, GroupBox1);
    BEdit = newButton(tr("&Edit"), "BEdit", kAccountButtonWidth, GroupBox1);
    BDelete = newButton(tr("&Delete"), "BDelete", kAccountButtonWidth, GroupBox1);
    connect(BAdd, &QPushButton::clicked, this, &TFOptions::BAddClick);
    connect(BEdit, &QPushButton::clicked, this, &TFOptions::BEditClick);
    connect(BDelete, &QPushButton::clicked, this, &TFOptions::BDeleteClick);
    auto* accountButtons = new QVBoxLayout;
    accountButtons->addWidget(BAdd);
    accountButtons->addWidget(BEdit);
    accountButtons->addWidget(BDelete);
    accountButtons->addStretch();
    auto* accountsLayout = new QHBoxLayout(GroupBox1);
    accountsLayout->addWidget(LVAcc, 1);
    accountsLayout->addLayout(accountButtons);
    (new QVBoxLayout(TabSheet1))->addWidget(GroupBox1);
    PageControl1->addTab(TabSheet1, tr("Accounts"));
}

void TFOptions::makeGeneralPage() {
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName("TabSheet2");
    GroupBox2 = new QGroupBox(tr("General Settings"), TabSheet2);
    GroupBox2->setObjectName("GroupBox2");
    CBAbout = new QCheckBox(tr("Show About box at startup"), GroupBox2);
    CBAbout->setObjectName("CBAbout");
    Label1 = new QLabel(tr("Lines of message to display:"), GroupBox2);
    Label1->setObjectName("Label1");
    EdLines = newNumberEdit("EdLines", GroupBox2);
    UpDownLines = new UpDown(kLinesMinimum, kLinesMaximum, kLinesIncrement, GroupBox2);
    UpDownLines->setObjectName("UpDownLines");
    Label2 = new QLabel(tr("Max Messages to retrieve:"), GroupBox2);
    Label2->setObjectName("Label2");
    EdMaxMsg = newNumberEdit("EdMaxMsg", GroupBox2);
    UpDownMaxMsg = new UpDown(kMaxMsgMinimum, kMaxMsgMaximum, kMaxMsgIncrement, GroupBox2);
    UpDownMaxMsg->setObjectName("UpDownMaxMsg");
    CBApop = new QCheckBox(tr("Use APOP (secure) Authentication when possible"), GroupBox2);
    CBApop->setObjectName("CBApop");
    // Keeps a translated caption from being taken for rich text.
    for (QLabel* label : {Label1, Label2}) label->setTextFormat(Qt::PlainText);
    Label1->setBuddy(EdLines);
    Label2->setBuddy(EdMaxMsg);
    connect(UpDownLines, &UpDown::clicked, this, &TFOptions::UpDownLinesClick);
    connect(UpDownMaxMsg, &UpDown::clicked, this, &TFOptions::UpDownMaxMsgClick);
    auto* generalLayout = new QGridLayout(GroupBox2);
    generalLayout->addWidget(CBAbout, 0, 0, 1, 2);
    generalLayout->addWidget(Label1, 1, 0);
    generalLayout->addLayout(numberRow(EdLines, UpDownLines, kUpDownLinesWidth), 1, 1);
    generalLayout->addWidget(Label2, 2, 0);
    generalLayout->addLayout(numberRow(EdMaxMsg, UpDownMaxMsg, kUpDownMaxMsgWidth), 2, 1);
    generalLayout->addWidget(CBApop, 3, 0, 1, 2);
    generalLayout->setRowStretch(4, 1);
    generalLayout->setColumnStretch(1, 1);
    (new QVBoxLayout(TabSheet2))->addWidget(GroupBox2);
    PageControl1->addTab(TabSheet2, tr("General"));
    // Each call places its second widget right after its first, so the calls must run in chain
    // order. The focus goes from the line count to CBAbout, although that box stands above it on
    // the page.
    setTabOrder(EdLines, UpDownLines);
    setTabOrder(UpDownLines, CBAbout);
    setTabOrder(CBAbout, EdMaxMsg);
    setTabOrder(EdMaxMsg, UpDownMaxMsg);
    setTabOrder(UpDownMaxMsg, CBApop);
}

void TFOptions::FormCreate() {
    SetFullRowSelect(LVAcc);
    // Emptying the view first lets a second call rebuild the rows instead of doubling them.
    LVAcc->clear();
    for (const Account& account : settings_.accounts) {
        // Passing the view as parent appends the row and makes the view its owner.
        auto* item = new QTreeWidgetItem(LVAcc);
        item->setText(0, decodeText(account.description));
    }
}

bool TFOptions::runOptionsDialog() {
    // setPosition emits no clicked(), so loading the controls does not step the settings.
    UpDownLines->setPosition(settings_.displayLines);
    // Narrowing and clamping touch the control's position alone: a maxMessages of 70000 gives
    // 4464, then a position of 1000, while the edit still shows 70000.
    UpDownMaxMsg->setPosition(static_cast<std::int16_t>(settings_.maxMessages));
    setHelpContext(this, kHelpContextSettings);
    EdLines->setText(QString::number(settings_.displayLines));
    CBAbout->setChecked(settings_.showAboutAtStart);
    CBApop->setChecked(settings_.useApop);
    EdMaxMsg->setText(QString::number(settings_.maxMessages));
    if (runModal(*this) != QDialog::Accepted) return false;
    settings_.displayLines = typedNumber(*EdLines);
    settings_.showAboutAtStart = CBAbout->isChecked();
    settings_.useApop = CBApop->isChecked();
    settings_.maxMessages = typedNumber(*EdMaxMsg);
    return true;
}

// The 0 for no selection is also returned for an empty list, so a caller cannot take it as proof
// that an account exists. BEditClick checks itemAt for null, BAddClick checks the count, and
// BDeleteClick checks what removeAccount returns.
int TFOptions::selectedIndex() const {
    const QList<QTreeWidgetItem*> selected = LVAcc->selectedItems();
    return selected.isEmpty() ? 0 : LVAcc->indexOfTopLevelItem(selected.first());
}

void TFOptions::selectRow(int index) {
    // Null when the index is outside the rows; setCurrentItem then clears the current row, and
    // only setSelected needs the guard.
    QTreeWidgetItem* item = LVAcc->topLevelItem(index);
    LVAcc->setCurrentItem(item);
    if (item != nullptr) item->setSelected(true);
    LVAcc->setFocus();
}

void TFOptions::BAddClick() {
    settings_.currentAccount = static_cast<std::int16_t>(selectedIndex());
    // The dialog edits this separate account, so cancelling adds nothing to the list. The ids
    // given to existing accounts below stay even then.
    std::unique_ptr<Account> scratch = newAccount();
    // Known before the dialog, which may store a keyring item under it; the
    // accounts without one get theirs first, so that none takes it later.
    assignAccountIds(settings_.accounts, store());
    scratch->id = nextAccountId(settings_.accounts, store());
    TFAEdit form(this);
    form.setSessionContext(session_);
    if (!form.editAccount(*scratch, textEntry(Text::AddAccountCaption), kHelpContextSettings))
        return;
    ItemList<Account>& accounts = settings_.accounts;
    const bool wasEmpty = accounts.itemCount() == 0;
    // With row 2 selected the new account goes to index 3. In an empty list selectedIndex gave 0,
    // which is used as it is, since 1 would lie past the end.
    const int index = wasEmpty ? settings_.currentAccount : settings_.currentAccount + 1;
    // A full list refuses the account; list and view then stay as they were.
    if (addAccount(settings_, store(), index, *scratch) < 0) return;
    // Written only once the account is in the list, so a cancelled or refused one leaves no watch
    // settings behind.
    writeWatchSettings(store(), *accounts.itemAt(index), form.watchSettings());
    settings_.currentAccount = static_cast<std::int16_t>(index);
    auto* item = new QTreeWidgetItem;
    item->setText(0, decodeText(accounts.itemAt(index)->description));
    // Must use the same index as addAccount, or every later row would stand for the wrong account.
    LVAcc->insertTopLevelItem(index, item);
    selectRow(index);
}

void TFOptions::BEditClick() {
    settings_.currentAccount = static_cast<std::int16_t>(selectedIndex());
    ItemList<Account>& accounts = settings_.accounts;
    const int index = settings_.currentAccount;
    const Account* current = accounts.itemAt(index);
    // Reached with an empty list, where selectedIndex still gives 0.
    if (current == nullptr) return;
    std::unique_ptr<Account> scratch = newAccount();
    assignAccount(*scratch, *current);
    TFAEdit form(this);
    // The stored watch settings have to be in the form before it runs, because whatever the form
    // holds after OK is written back over them.
    form.showWatchSettings(readWatchSettings(store(), *current).settings);
    form.setSessionContext(session_);
    if (!form.editAccount(*scratch, textEntry(Text::EditAccountCaption), kHelpContextSettings))
        return;
    replaceAccount(settings_, store(), index, *scratch);
    // The entry is fetched again by index, since `current` was taken before the replacement.
    writeWatchSettings(store(), *accounts.itemAt(index), form.watchSettings());
    if (QTreeWidgetItem* item = LVAcc->topLevelItem(index)) {
        item->setText(0, decodeText(accounts.itemAt(index)->description));
    }
    selectRow(index);
}

ExtensionStore& TFOptions::store() {
    // The fallback is a member, not a temporary, so what an Add writes there can be read by a
    // later Edit in the same dialog.
    return extensions_ != nullptr ? *extensions_ : ownStore_;
}

void TFOptions::BDeleteClick() {
    ItemList<Account>& accounts = settings_.accounts;
    int index = selectedIndex();
    const Account* doomed = accounts.itemAt(index);
    // Noted before removeAccount runs, while `doomed` still points at an account in the list.
    const bool inKeyring = doomed != nullptr && doomed->secret.source == SecretSource::Keyring;
    const std::unique_ptr<Account> removed = removeAccount(settings_, store(), index);
    // takeTopLevelItem only detaches the row and hands over its ownership, so it is deleted here.
    // When nothing was removed the row stays, which keeps view and list in step.
    if (removed != nullptr) delete LVAcc->takeTopLevelItem(index);
    const int count = accounts.itemCount();
    // Of three accounts, deleting index 2 leaves a count of 2 and selects min(2, 1) = 1; deleting
    // index 0 selects the account that moved up to 0. An emptied list gives 0 rather than -1.
    index = count == 0 ? 0 : std::min(index, count - 1);
    settings_.currentAccount = static_cast<std::int16_t>(index);
    if (count > 0) selectRow(index);
    // Asked last, when list, view and currentAccount already agree again. `removed` owns the
    // account, so its user name and host are still there for the question.
    if (inKeyring) offerKeyringRemoval(*removed);
}

void TFOptions::offerKeyringRemoval(const Account& removed) {
    const std::string question =
        ownText(OwnText::KeyringRemoveQuestion, {removed.userName, keyringHost(removed.host)});
    // Any answer but Yes leaves the keyring item in place; the account is already out of the list
    // either way.
    if (showMessage(kStyleQuestion, textEntry(Text::Title), question) != kAnswerYes) return;
    const KeyringWait wait;
    const Attempt done = removeAccountSecret(wait, removed);
    // A failure is only reported: the deleted account does not come back and the removal is not
    // tried again.
    if (!done.succeeded()) {
        showMessage(kStyleExclamation, textEntry(Text::Title),
                    ownText(OwnText::KeyringRemoveFailed, {done.reason()}));
    }
}

void TFOptions::UpDownLinesClick(UpDownButton button) {
    // Steps the stored value, not the text in the edit, which the next line overwrites: from a
    // stored 10, Up gives 11.
    settings_.displayLines = stepped(settings_.displayLines, button);
    EdLines->setText(QString::number(settings_.displayLines));
}

void TFOptions::UpDownMaxMsgClick(UpDownButton button) {
    // The control moves its own position by 5 while the setting moves by 1: with both at 50, Up
    // gives a position of 55 and a maxMessages of 51.
    settings_.maxMessages = stepped(settings_.maxMessages, button);
    EdMaxMsg->setText(QString::number(settings_.maxMessages));
}

}  // namespace postvane
