#include "gui/window/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QList>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <utility>

#include "core/filters/reason_text.h"
#include "core/session/account_extensions.h"
#include "core/session/display_texts.h"
#include "core/session/learned_cells.h"
#include "core/text/message_text.h"
#include "core/text/text_table.h"
#include "gui/platform/control_helpers.h"
#include "gui/platform/help.h"
#include "gui/platform/message_box.h"
#include "gui/platform/modal.h"
#include "gui/platform/qt_text.h"
#include "gui/watch/background_watch.h"
#include "gui/window/mark_icon.h"
#include "gui/window/toolbar_icons.h"

namespace postvane {
namespace {

// Entries of the text table the commands show (the title is Text::Title).

// Size of the form, in pixels.
constexpr int kFormWidth = 579;
constexpr int kFormHeight = 324;

// The key code of a key press, or 0 for the keys the list leaves alone.
int keyCodeOf(const QKeyEvent& event) {
    const bool keypad = event.modifiers().testFlag(Qt::KeypadModifier);
    switch (event.key()) {
        case Qt::Key_Delete:
            return kKeyDelete;
        case Qt::Key_Insert:
            return kKeyInsert;
        case Qt::Key_Plus:
            return keypad ? kKeyKeypadPlus : 0;
        case Qt::Key_Minus:
            return keypad ? kKeyKeypadMinus : 0;
        default:
            return 0;
    }
}

}  // namespace

TFMain::TFMain(StartOptions options, QWidget* parent)
    : QMainWindow(parent), options_(std::move(options)) {
    setObjectName("FMain");
    resize(kFormWidth, kFormHeight);
    setWindowIcon(programIcon());
    buildToolbar();
    buildMessageList();
    buildMenus();
    connectHandlers();
    FormCreate();
    FirstActivation = true;
}

TFMain::~TFMain() {
    FormDestroy();
}

bool TFMain::event(QEvent* event) {
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::WindowActivate) FormActivate();
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        updateToolbarIcons();
        // The marked rows' pictures are drawn in the palette's colours too.
        const QIcon mark = markIcon(palette());
        for (int index = 0; index < LVMsg->topLevelItemCount(); ++index) {
            QTreeWidgetItem* row = LVMsg->topLevelItem(index);
            if (!row->icon(kColumnDelete).isNull()) row->setIcon(kColumnDelete, mark);
        }
    }
    return handled;
}

void TFMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // A window that is never activated (no window manager, focus-stealing
    // prevention, opened in the background) must still load its settings.
    if (FirstActivation && !activationQueued_) {
        activationQueued_ = true;
        // Centred on the screen when first shown, at the size it has then.
        if (const QScreen* shownOn = screen()) {
            move(shownOn->availableGeometry().center() - rect().center());
        }
        QMetaObject::invokeMethod(this, &TFMain::FormActivate, Qt::QueuedConnection);
    }
}

void TFMain::closeEvent(QCloseEvent* event) {
    if (endingWithoutQuit_ || savedAtEnd_) {
        event->accept();
        return;
    }
    if (runningOperation_ != nullptr) {
        event->ignore();
        runningOperation_->requestCancel();
        return;
    }
    if (ClosesToTray()) {
        CloseConnection();
        inTray_ = true;
        hide();
        event->ignore();
        return;
    }
    // A background check on its way is cancelled; the close comes again
    // once it has returned.
    if (watch_ && watch_->deferWhileChecking([this] { close(); })) {
        event->ignore();
        return;
    }
    CloseConnection();
    saveAtEnd(true);
    event->accept();
    // The close of a window in the tray ends no loop by itself.
    if (inTray_) QCoreApplication::exit(0);
}

bool TFMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == CBAcc && event->type() == QEvent::Wheel) return true;
    if (watched == LVMsg && event->type() == QEvent::FocusIn && LVMsg->currentItem() == nullptr) {
        // Taking the focus, the list makes its first row the current one; no
        // row has the focus until the user picks one.
        static_cast<QObject*>(LVMsg)->event(event);
        LVMsg->setCurrentItem(nullptr, 0, QItemSelectionModel::NoUpdate);
        return true;
    }
    if (watched == LVMsg && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (int code = keyCodeOf(*key); code != 0 && LVMsgKeyDown(code)) return true;
    }
    if ((watched == BB || watched == LBFilter) && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == BB) {
            BBClick();
        } else {
            LBFilterClick();
        }
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFMain::keyPressEvent(QKeyEvent* event) {
    if (int code = keyCodeOf(*event); code != 0 && LVMsgKeyDown(code)) return;
    QMainWindow::keyPressEvent(event);
}

// ---------------------------------------------------------------- life cycle

void TFMain::FormCreate() {
    decipherTextTable();
    session_ = std::make_unique<MailSession>();
    setHelpFilePath(helpFileLocation());
    session_->chooseSettingsPaths(options_.configDirectory);
    session_->settings() = newSettings();
    session_->filters() = newFilterSet();
    ToolbarHeight = kToolbarPanelHeight;
    StatusbarHeight = std::max(kStatusBarHeight, StatusBar1->sizeHint().height());
    ShowToolbar(true);
    ShowStatusbar(true);
    ShowWhyColumn(true);
    ShowScoreColumn(false);
    SetFullRowSelect(LVMsg);
    SetMenuHelpContext(MainMenu1, kHelpContextMain);
    SetMenuHelpContext(PopupMenu1, kHelpContextMain);
    SetMenuHelpContext(PopupFilter, kHelpContextMain);
    UpdateFilterLabel();
    UpdateCommandState(false);
    UpdateCaption(textEntry(Text::Title));
    session_->messages() = newMessageList();
}

void TFMain::FormActivate() {
    // A dialog opened from here reactivates the window when it closes; that
    // activation belongs to this one.
    if (!FirstActivation || activating_ || savedAtEnd_ || endingWithoutQuit_) return;
    activating_ = true;
    const bool loaded = session_->loadAccounts() == 1;
    settingsLoaded_ = true;
    // Before the preferences of a first start: what they save of the
    // accounts in the store must not replace a store that was never read.
    session_->loadExtensions();
    RestorePlacement();
    // Without an account the window can do nothing: every start leads to
    // adding one until there is one, not only the start without a file.
    if (!loaded || session_->settings().accounts.itemCount() == 0) Options1Click();
    // Once, when the settings are read: a connect to such an account says it
    // again.
    ReportUnknownSettings();
    FillAccountSelector();
    session_->loadFilters();
    OpenLearnedStore();
    ShowWhyColumn(session_->extensions().flag(kWindowGroup, kWhyColumnKey, true));
    ShowScoreColumn(session_->extensions().flag(kWindowGroup, kScoreColumnKey, false));
    UpdateFilterLabel();
    if (session_->settings().showAboutAtStart) About1Click();
    StartBackgroundWatch();
    FirstActivation = false;
    activating_ = false;
}

void TFMain::ReportUnknownSettings() {
    std::vector<UnknownSetting> unknown;
    for (const Account& account : session_->settings().accounts) {
        for (UnknownSetting& setting : session_->unknownSettingsOf(account)) {
            unknown.push_back(std::move(setting));
        }
    }
    if (unknown.empty()) return;
    showMessage(kStyleExclamation, textEntry(Text::Title),
                unknownSettingsMessage(session_->extensionsPath(), unknown));
}

bool TFMain::RefuseUnknownSettings(const Account& account) {
    const std::vector<UnknownSetting> unknown = session_->unknownSettingsOf(account);
    if (unknown.empty()) return false;
    showMessage(kStyleExclamation, textEntry(Text::Title),
                unknownSettingsMessage(session_->extensionsPath(), unknown));
    return true;
}

void TFMain::FormDestroy() {
    if (!session_) return;
    finishRun();
    watch_.reset();
    session_.reset();
}

void TFMain::endWithoutQuit() {
    if (endingWithoutQuit_) return;
    endingWithoutQuit_ = true;
    refuseModalDialogs(true);
    if (watch_) watch_->cancelCheck();
    if (runningOperation_ != nullptr) {
        // Its waits fail at once; the operation closes its connection without
        // QUIT, and the command that started it drops the connection.
        session_->context().setCancelRequested(true);
        runningOperation_->abandon();
    } else if (session_ && session_->connected()) {
        DropConnection();
    }
    // Not quit(): that closes the windows first, and a close request runs
    // Exit with its QUIT. exit() ends every running loop, modal ones too.
    QCoreApplication::exit(0);
}

int TFMain::finishRun() {
    if (session_) {
        // A connection still open is abandoned, not ended with QUIT: the
        // server then discards the deletions made over it.
        session_->drop();
        saveAtEnd(false);
    }
    return saveFailedAtEnd_ ? 1 : 0;
}

void TFMain::saveAtEnd(bool showFailure) {
    if (savedAtEnd_ || !session_) return;
    savedAtEnd_ = true;
    if (!settingsLoaded_) return;
    RememberPlacement();
    const Attempt saved = session_->saveAccounts();
    if (saved.succeeded()) return;
    saveFailedAtEnd_ = true;
    if (showFailure) {
        showSaveFailure(session_->accountsPath(), saved);
    } else {
        std::fprintf(stderr, "postvane: %s\n",
                     saveFailedText(session_->accountsPath(), saved).c_str());
    }
}

void TFMain::showSaveFailure(const std::string& path, const Attempt& save) {
    showMessage(kStyleExclamation, textEntry(Text::Title), saveFailedText(path, save));
}

void TFMain::saveAccountsAfterDialog() {
    const Attempt saved = session_->saveAccounts();
    if (!saved.succeeded()) showSaveFailure(session_->accountsPath(), saved);
}

void TFMain::saveExtensionsAfterDialog(const std::string& before) {
    if (session_->extensions().serialized() != before) saveExtensionsAfterChange();
}

void TFMain::saveFiltersAfterDialog() {
    const Attempt saved = session_->saveFilters();
    if (!saved.succeeded()) showSaveFailure(session_->filtersPath(), saved);
}

void TFMain::saveFilterOptionsIfChanged(const FilterOptions& before) {
    if (session_->filters().options == before) return;
    writeFilterOptions(session_->extensions(), session_->filters().options);
    saveExtensionsAfterChange();
}

void TFMain::saveExtensionsAfterChange() {
    const Attempt saved = session_->saveExtensions();
    if (!saved.succeeded()) showSaveFailure(session_->extensionsPath(), saved);
}

// ---------------------------------------------------------------- display routines

void TFMain::UpdateCommandState(bool connected) {
    Connect1->setEnabled(!connected);
    for (QAction* item : {CloseConnection1, ViewEmail1, ViewHeaders1, RemoveEmail,
                          MarkUnmarkforDelete1, ApplyFilterstoCurrentMessages1, Junk1, NotJunk1}) {
        item->setEnabled(connected);
    }
    OpenConnection1->setEnabled(!connected);
    for (QAction* item : {CloseConnection2, ViewMessage1, POPViewHeaders, MarkUnmarkfordelete2,
                          Removemarkedmessages1, PopupJunk, PopupNotJunk}) {
        item->setEnabled(connected);
    }
    BConnect->setEnabled(!connected);
    for (QToolButton* button : {BClose, BView, BMark, BRemove}) button->setEnabled(connected);
    UpdateUndoState();
}

void TFMain::UpdateUndoState() {
    UndoRemovals1->setEnabled(session_ && session_->canUndoRemovals());
}

void TFMain::UpdateCaption(std::string_view title) {
    std::optional<std::string> host;
    if (session_->connected()) {
        if (const Account* account = session_->account()) host = account->host;
    }
    setWindowTitle(decodeText(windowCaptionText(title, host)));
}

void TFMain::UpdateFilterLabel() {
    LBFilter->setText(decodeText(filterLabelText(session_->filters())));
}

void TFMain::UpdateMessageCount() {
    const MessageList& messages = session_->messages();
    GBMsg->setTitle(decodeText(
        messageCountText(session_->connected(), messages.itemCount(), countNew(messages))));
}

void TFMain::FillAccountSelector() {
    CBAcc->clear();
    for (const Account& account : session_->settings().accounts) {
        CBAcc->addItem(decodeText(account.description));
    }
    if (session_->settings().accounts.itemCount() > 0) {
        CBAcc->setCurrentIndex(session_->settings().currentAccount);
    }
}

void TFMain::RefreshMessageList() {
    QTreeWidgetItem* focused = LVMsg->currentItem();
    const int focusedIndex = focused != nullptr ? LVMsg->indexOfTopLevelItem(focused) : -1;
    LVMsg->clear();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(session_->messages().itemCount());
    for (const MessageSummary& summary : session_->messages()) {
        auto* row = new QTreeWidgetItem();
        ShowSummaryRow(summary, row);
        rows.append(row);
    }
    LVMsg->addTopLevelItems(rows);
    LVMsg->clearSelection();
    if (focusedIndex >= 0 && focusedIndex < LVMsg->topLevelItemCount()) {
        LVMsg->setCurrentItem(LVMsg->topLevelItem(focusedIndex), 0, QItemSelectionModel::NoUpdate);
    } else {
        LVMsg->setCurrentItem(nullptr, 0, QItemSelectionModel::NoUpdate);
    }
    UpdateMessageCount();
    UpdateFilterLabel();
}

void TFMain::ShowSummaryRow(const MessageSummary& summary, QTreeWidgetItem* row) {
    row->setText(kColumnDelete, decodeText(markCellText(summary.mark)));
    // Beside the original's text, a picture and bold type that a glance
    // down the column finds.
    const bool marked = summary.mark != DeletionMark::Unmarked;
    row->setIcon(kColumnDelete, marked ? markIcon(palette()) : QIcon());
    row->setText(kColumnFrom, decodeText(shownSender(summary)));
    row->setText(kColumnSize, decodeText(sizeCellText(summary.size)));
    row->setText(kColumnDate, decodeText(dateCellText(summary.date)));
    row->setText(kColumnSubject, decodeText(shownSubject(summary)));
    // A message no listing of the account has shown stands out until the
    // next one; a marked one's Delete cell is bold whether new or not.
    for (int column = kColumnDelete; column <= kColumnScore; ++column) {
        QFont font = LVMsg->font();
        font.setBold(summary.isNew || (column == kColumnDelete && marked));
        row->setFont(column, font);
    }
    // The reason in its column and, for a hidden column or a narrow window,
    // over the whole row.
    const QString why = decodeText(reasonText(summary));
    row->setText(kColumnWhy, why);
    for (int column = kColumnDelete; column <= kColumnWhy; ++column) row->setToolTip(column, why);
    // The score says in its own tip what weighed most, whether it decided
    // the mark or not.
    row->setText(kColumnScore, decodeText(learnedScoreCellText(summary)));
    row->setTextAlignment(kColumnScore, Qt::AlignRight | Qt::AlignVCenter);
    const std::string scoreTip = learnedScoreText(summary);
    row->setToolTip(kColumnScore, scoreTip.empty() ? why : decodeText(scoreTip));
}

void TFMain::ShowToolbar(bool show) {
    ViewToolbar1->setChecked(show);
    BB->setFixedHeight(show ? ToolbarHeight : 0);
    BB->setVisible(show);
}

void TFMain::ShowWhyColumn(bool show) {
    ViewWhyColumn1->setChecked(show);
    LVMsg->setColumnHidden(kColumnWhy, !show);
}

void TFMain::ShowScoreColumn(bool show) {
    ViewScoreColumn1->setChecked(show);
    LVMsg->setColumnHidden(kColumnScore, !show);
}

void TFMain::ShowStatusbar(bool show) {
    ViewStatusbar1->setChecked(show);
    StatusBar1->setFixedHeight(show ? StatusbarHeight : 0);
    StatusBar1->setVisible(show);
}

// ---------------------------------------------------------------- shared routines

TFMain::RunningOperation::RunningOperation(TFMain& window, std::unique_ptr<OperationHost> host)
    : window_(window), host_(std::move(host)), previous_(window.runningOperation_) {
    window_.runningOperation_ = host_.get();
    // Once the run is ending no operation may talk to the server any more.
    if (window_.endingWithoutQuit_) host_->abandon();
}

// ---------------------------------------------------------------- connection commands

// ---------------------------------------------------------------- message commands

// ---------------------------------------------------------------- filter commands

// ---------------------------------------------------------------- preferences

// ---------------------------------------------------------------- help and about

}  // namespace postvane
