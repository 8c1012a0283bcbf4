#include "gui/window/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QList>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <utility>

#include "core/filters/reason_text.h"
#include "core/mail/host_cache.h"
#include "core/session/account_extensions.h"
#include "core/session/display_texts.h"
#include "core/text/message_text.h"
#include "core/text/text_table.h"
#include "gui/platform/control_helpers.h"
#include "gui/platform/help.h"
#include "gui/platform/message_box.h"
#include "gui/platform/modal.h"
#include "gui/platform/qt_text.h"
#include "gui/window/toolbar_icons.h"

namespace postvane {
namespace {

// Entries of the text table the commands show (the title is Text::Title).

// Layout of the form, in pixels.
constexpr int kFormWidth = 579;
constexpr int kFormHeight = 324;
constexpr int kToolbarPanelHeight = 45;
constexpr int kStatusBarHeight = 19;
constexpr int kSpeedButtonSize = 25;
constexpr int kToolbarLeft = 8;
constexpr int kSpeedButtonGap = 3;
constexpr int kAccountSelectorGap = 19;
constexpr int kAccountSelectorWidth = 145;
constexpr int kAccountSelectorRows = 4;
constexpr int kFilterLabelGap = 15;
constexpr int kGlyphSize = 16;
constexpr int kColumnWidths[] = {43, 160, 70, 100, 500, 300};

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

// ---------------------------------------------------------------- layout

void TFMain::buildToolbar() {
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    setCentralWidget(central);

    BB = new QWidget(central);
    BB->setObjectName("BB");
    BB->setFixedHeight(kToolbarPanelHeight);
    BB->setFocusPolicy(Qt::TabFocus);
    BB->setContextMenuPolicy(Qt::CustomContextMenu);
    BB->installEventFilter(this);
    auto* row = new QHBoxLayout(BB);
    row->setContentsMargins(kToolbarLeft, 0, kToolbarLeft, 0);
    row->setSpacing(kSpeedButtonGap);

    auto speedButton = [&](QToolButton*& button, const char* name, const char* hint) {
        button = new QToolButton(BB);
        button->setObjectName(name);
        button->setToolTip(hint);
        button->setAutoRaise(true);
        button->setFixedSize(kSpeedButtonSize, kSpeedButtonSize);
        button->setIconSize(QSize(kGlyphSize, kGlyphSize));
        button->setFocusPolicy(Qt::NoFocus);
        row->addWidget(button);
    };
    speedButton(BConnect, "BConnect", "Connect to server and get messages");
    speedButton(BClose, "BClose", "Close conection");
    speedButton(BView, "BView", "View Email message");
    speedButton(BMark, "BMark", "Mark/Unmark for delete");
    speedButton(BRemove, "BRemove", "Delete marked messages.");
    row->addSpacing(kAccountSelectorGap);

    CBAcc = new QComboBox(BB);
    CBAcc->setObjectName("CBAcc");
    CBAcc->setEditable(false);
    CBAcc->setMaxVisibleItems(kAccountSelectorRows);
    CBAcc->setMinimumWidth(kAccountSelectorWidth);
    CBAcc->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Choosing an account closes the connection and opens another: a wheel
    // turn that happens to pass over the selector must not do that.
    CBAcc->setFocusPolicy(Qt::StrongFocus);
    CBAcc->installEventFilter(this);
    row->addWidget(CBAcc);
    row->addSpacing(kFilterLabelGap);

    LBFilter = new QLabel(BB);
    LBFilter->setObjectName("LBFilter");
    LBFilter->setWordWrap(true);
    LBFilter->setContextMenuPolicy(Qt::CustomContextMenu);
    LBFilter->installEventFilter(this);
    row->addWidget(LBFilter, 1);
    column->addWidget(BB);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setSizeGripEnabled(true);
    StatusBar1->addWidget(new QLabel("For Help Press F1", StatusBar1), 1);
    StatusBar1->setMinimumHeight(kStatusBarHeight);
    setStatusBar(StatusBar1);
    updateToolbarIcons();
}

void TFMain::updateToolbarIcons() {
    const QPalette& colours = palette();
    BConnect->setIcon(toolbarIcon(ToolbarGlyph::Connect, colours));
    BClose->setIcon(toolbarIcon(ToolbarGlyph::Close, colours));
    BView->setIcon(toolbarIcon(ToolbarGlyph::View, colours));
    BMark->setIcon(toolbarIcon(ToolbarGlyph::Mark, colours));
    BRemove->setIcon(toolbarIcon(ToolbarGlyph::Remove, colours));
}

void TFMain::buildMessageList() {
    GBMsg = new QGroupBox(centralWidget());
    GBMsg->setObjectName("GBMsg");
    auto* inside = new QVBoxLayout(GBMsg);
    LVMsg = new QTreeWidget(GBMsg);
    LVMsg->setObjectName("LVMsg");
    LVMsg->setRootIsDecorated(false);
    LVMsg->setItemsExpandable(false);
    LVMsg->setUniformRowHeights(true);
    LVMsg->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LVMsg->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LVMsg->setContextMenuPolicy(Qt::CustomContextMenu);
    LVMsg->setHeaderLabels({"Delete", "From:", "Size", "Date", "Subject", "Why"});
    for (int column = kColumnDelete; column <= kColumnWhy; ++column) {
        LVMsg->setColumnWidth(column, kColumnWidths[column]);
    }
    LVMsg->header()->setStretchLastSection(false);
    LVMsg->installEventFilter(this);
    inside->addWidget(LVMsg);
    centralWidget()->layout()->addWidget(GBMsg);
}

void TFMain::buildMenus() {
    MainMenu1 = menuBar();
    MainMenu1->setObjectName("MainMenu1");
    auto item = [this](QMenu* menu, QAction*& action, const char* name, const char* caption,
                       const QKeySequence& shortcut = {}) {
        action = menu->addAction(caption);
        action->setObjectName(name);
        if (!shortcut.isEmpty()) action->setShortcut(shortcut);
        addAction(action);
    };
    auto separator = [](QMenu* menu, QAction*& action, const char* name) {
        action = menu->addSeparator();
        action->setObjectName(name);
    };
    auto menu = [this](QMenu*& target, const char* name, const char* caption) {
        target = MainMenu1->addMenu(caption);
        target->setObjectName(name);
    };

    menu(File, "File", "&File");
    item(File, Connect1, "Connect1", "&Open Connection", Qt::Key_F2);
    item(File, CloseConnection1, "CloseConnection1", "&Close Connection", Qt::Key_F9);
    separator(File, N2, "N2");
    item(File, Exit1, "Exit1", "&Exit", Qt::ALT | Qt::Key_F4);
    // Exit stays the last item, where every program has it.
    DeletionLog1 = new QAction("&Deletion Log", File);
    DeletionLog1->setObjectName("DeletionLog1");
    File->insertAction(Exit1, DeletionLog1);
    addAction(DeletionLog1);
    NDeletionLog = File->insertSeparator(Exit1);
    NDeletionLog->setObjectName("NDeletionLog");

    menu(Edit1, "Edit1", "&Edit");
    item(Edit1, ViewEmail1, "ViewEmail1", "&View Email", Qt::Key_F3);
    item(Edit1, ViewHeaders1, "ViewHeaders1", "View &Headers", Qt::SHIFT | Qt::Key_F3);
    separator(Edit1, N6, "N6");
    item(Edit1, MarkUnmarkforDelete1, "MarkUnmarkforDelete1", "&Mark/Unmark for Delete",
         Qt::Key_F4);
    item(Edit1, ApplyFilterstoCurrentMessages1, "ApplyFilterstoCurrentMessages1",
         "Apply Filters to Current Messages", Qt::Key_F5);
    item(Edit1, RemoveEmail, "RemoveEmail", "&Remove Marked Messages", Qt::Key_F8);
    separator(Edit1, N9, "N9");
    item(Edit1, EnableDisableFilters1, "EnableDisableFilters1", "&Enable/Disable Filters");
    item(Edit1, Friends1, "Friends1", "&Friendly Domains");
    item(Edit1, BannedDomains1, "BannedDomains1", "Banned Domains");
    item(Edit1, DefineRules1, "DefineRules1", "&Rejection Rules");
    separator(Edit1, NUndoRemovals, "NUndoRemovals");
    item(Edit1, UndoRemovals1, "UndoRemovals1", "&Undo Removals", Qt::CTRL | Qt::Key_Z);

    menu(Setup1, "Setup1", "&Options");
    item(Setup1, Options1, "Options1", "&Preferences", Qt::CTRL | Qt::Key_O);
    separator(Setup1, N8, "N8");
    item(Setup1, ViewToolbar1, "ViewToolbar1", "View &Toolbar");
    item(Setup1, ViewStatusbar1, "ViewStatusbar1", "View &Status bar");
    ViewToolbar1->setCheckable(true);
    ViewStatusbar1->setCheckable(true);

    menu(Help1, "Help1", "Help");
    item(Help1, Contents1, "Contents1", "&Index", Qt::Key_F1);
    item(Help1, HelponHelp1, "HelponHelp1", "&Help on Help");
    separator(Help1, N3, "N3");
    item(Help1, ProgramHomepage1, "ProgramHomepage1", "&Program home page");
    item(Help1, Companyhomepage1, "Companyhomepage1", "&Company home Page");
    separator(Help1, N4, "N4");
    item(Help1, About1, "About1", "&About ...", Qt::CTRL | Qt::Key_A);

    // After the original's menus, so that theirs keep their places.
    menu(View1, "View1", "&View");
    item(View1, ViewWhyColumn1, "ViewWhyColumn1", "&Why Column");
    ViewWhyColumn1->setCheckable(true);

    // The pop-up menus show the same shortcuts; the main menu's items own them.
    auto popupItem = [](QMenu* popup, QAction*& action, const char* name, const char* caption,
                        const QKeySequence& shortcut = {}) {
        action = popup->addAction(caption);
        action->setObjectName(name);
        if (!shortcut.isEmpty()) {
            action->setShortcut(shortcut);
            action->setShortcutContext(Qt::WidgetShortcut);
        }
    };
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    popupItem(PopupMenu1, OpenConnection1, "OpenConnection1", "&Open Connection", Qt::Key_F2);
    popupItem(PopupMenu1, CloseConnection2, "CloseConnection2", "&Close Connection", Qt::Key_F9);
    separator(PopupMenu1, N7, "N7");
    popupItem(PopupMenu1, ViewMessage1, "ViewMessage1", "&View Message", Qt::Key_F3);
    popupItem(PopupMenu1, POPViewHeaders, "POPViewHeaders", "View &Headers",
              Qt::SHIFT | Qt::Key_F3);
    separator(PopupMenu1, N1, "N1");
    popupItem(PopupMenu1, MarkUnmarkfordelete2, "MarkUnmarkfordelete2", "&Mark/Unmark for delete",
              Qt::Key_F4);
    popupItem(PopupMenu1, Removemarkedmessages1, "Removemarkedmessages1", "&Remove marked messages",
              Qt::Key_F8);

    PopupFilter = new QMenu(this);
    PopupFilter->setObjectName("PopupFilter");
    popupItem(PopupFilter, PopupEnableFilter, "PopupEnableFilter", "&Enable/Disable Filters");
    popupItem(PopupFilter, PopupFriendly, "PopupFriendly", "&Friendly Domains");
    popupItem(PopupFilter, PopupBanned, "PopupBanned", "&Banned Domains");
    popupItem(PopupFilter, PopupRules, "PopupRules", "&Rejection Rules");
}

void TFMain::connectHandlers() {
    auto on = [this](QAction* action, void (TFMain::*handler)()) {
        connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
    };
    auto onClick = [this](QToolButton* button, void (TFMain::*handler)()) {
        connect(button, &QToolButton::clicked, this, [this, handler] { (this->*handler)(); });
    };
    on(Connect1, &TFMain::Connect1Click);
    on(CloseConnection1, &TFMain::CloseConnection1Click);
    on(Exit1, &TFMain::Exit1Click);
    on(ViewEmail1, &TFMain::ViewEmail1Click);
    on(ViewHeaders1, &TFMain::ViewHeaders1Click);
    on(MarkUnmarkforDelete1, &TFMain::MarkUnmarkforDelete1Click);
    on(ApplyFilterstoCurrentMessages1, &TFMain::ApplyFilterstoCurrentMessages1Click);
    on(RemoveEmail, &TFMain::RemoveEmailClick);
    on(EnableDisableFilters1, &TFMain::EnableDisableFilters1Click);
    on(Friends1, &TFMain::Friends1Click);
    on(BannedDomains1, &TFMain::BannedDomains1Click);
    on(DefineRules1, &TFMain::DefineRules1Click);
    on(UndoRemovals1, &TFMain::UndoRemovals1Click);
    on(DeletionLog1, &TFMain::DeletionLog1Click);
    on(Options1, &TFMain::Options1Click);
    // A checkable item has switched its mark before it reports the click; the
    // toggles want to see the mark as it was.
    auto onToggle = [this](QAction* action, void (TFMain::*handler)()) {
        connect(action, &QAction::triggered, this, [this, action, handler] {
            action->setChecked(!action->isChecked());
            (this->*handler)();
        });
    };
    onToggle(ViewToolbar1, &TFMain::ViewToolbar1Click);
    onToggle(ViewStatusbar1, &TFMain::ViewStatusbar1Click);
    onToggle(ViewWhyColumn1, &TFMain::ViewWhyColumn1Click);
    on(Contents1, &TFMain::Contents1Click);
    on(HelponHelp1, &TFMain::HelponHelp1Click);
    on(ProgramHomepage1, &TFMain::ProgramHomepage1Click);
    on(Companyhomepage1, &TFMain::Companyhomepage1Click);
    on(About1, &TFMain::About1Click);

    on(OpenConnection1, &TFMain::OpenConnection1Click);
    on(CloseConnection2, &TFMain::CloseConnection2Click);
    on(ViewMessage1, &TFMain::ViewMessage1Click);
    on(POPViewHeaders, &TFMain::POPViewHeadersClick);
    on(MarkUnmarkfordelete2, &TFMain::MarkUnmarkfordelete2Click);
    on(Removemarkedmessages1, &TFMain::Removemarkedmessages1Click);

    on(PopupEnableFilter, &TFMain::PopupEnableFilterClick);
    on(PopupFriendly, &TFMain::PopupFriendlyClick);
    on(PopupBanned, &TFMain::PopupBannedClick);
    on(PopupRules, &TFMain::PopupRulesClick);

    onClick(BConnect, &TFMain::BConnectClick);
    onClick(BClose, &TFMain::BCloseClick);
    onClick(BView, &TFMain::BViewClick);
    onClick(BMark, &TFMain::BMarkClick);
    onClick(BRemove, &TFMain::BRemoveClick);
    connect(CBAcc, &QComboBox::activated, this, &TFMain::CBAccChange);

    connect(LVMsg, &QTreeWidget::itemDoubleClicked, this, [this] { LVMsgDblClick(); });
    connect(LVMsg, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(LVMsg->viewport()->mapToGlobal(at)); });
    connect(BB, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupFilter->popup(BB->mapToGlobal(at)); });
    connect(LBFilter, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupFilter->popup(LBFilter->mapToGlobal(at)); });
}

bool TFMain::event(QEvent* event) {
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::WindowActivate) FormActivate();
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        updateToolbarIcons();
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
    CloseConnection();
    saveAtEnd(true);
    event->accept();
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
    createHostCache(kHostCacheCapacity);
    session_ = std::make_unique<MailSession>();
    setHelpPath(state());
    setHelpFilePath(state().HelpPath);
    session_->chooseSettingsPaths(options_.configDirectory);
    state().Settings = newSettings();
    state().FilterSet = newFilterSet();
    ToolbarHeight = kToolbarPanelHeight;
    StatusbarHeight = std::max(kStatusBarHeight, StatusBar1->sizeHint().height());
    ShowToolbar(true);
    ShowStatusbar(true);
    ShowWhyColumn(true);
    SetFullRowSelect(LVMsg);
    SetMenuHelpContext(MainMenu1, kHelpContextMain);
    SetMenuHelpContext(PopupMenu1, kHelpContextMain);
    SetMenuHelpContext(PopupFilter, kHelpContextMain);
    UpdateFilterLabel();
    UpdateCommandState(false);
    UpdateCaption(textEntry(Text::Title));
    state().Client.reset();
    StartWinsock(state());
    state().MessageList = newMessageList();
    state().IsConnected = false;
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
    if (!loaded) Options1Click();
    // Once, when the settings are read: a connect to such an account says it
    // again.
    ReportUnknownSettings();
    FillAccountSelector();
    session_->loadFilters();
    ShowWhyColumn(state().Extensions.flag(kWindowGroup, kWhyColumnKey, true));
    UpdateFilterLabel();
    if (state().Settings.showAboutAtStart) About1Click();
    FirstActivation = false;
    activating_ = false;
}

void TFMain::ReportUnknownSettings() {
    std::vector<UnknownSetting> unknown;
    for (const Account& account : state().Settings.accounts) {
        for (UnknownSetting& setting : session_->unknownSettingsOf(account)) {
            unknown.push_back(std::move(setting));
        }
    }
    if (unknown.empty()) return;
    showMessage(kStyleExclamation, textEntry(Text::Title),
                unknownSettingsMessage(state().ExtensionsPath, unknown));
}

bool TFMain::RefuseUnknownSettings(const Account& account) {
    const std::vector<UnknownSetting> unknown = session_->unknownSettingsOf(account);
    if (unknown.empty()) return false;
    showMessage(kStyleExclamation, textEntry(Text::Title),
                unknownSettingsMessage(state().ExtensionsPath, unknown));
    return true;
}

void TFMain::FormDestroy() {
    if (!session_) return;
    finishRun();
    session_.reset();
    destroyHostCache();
}

void TFMain::endWithoutQuit() {
    if (endingWithoutQuit_) return;
    endingWithoutQuit_ = true;
    refuseModalDialogs(true);
    if (runningOperation_ != nullptr) {
        // Its waits fail at once; the operation closes its connection without
        // QUIT, and the command that started it drops the connection.
        setCancelRequested(true);
        runningOperation_->abandon();
    } else if (session_ && state().Client) {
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
    int error = 0;
    if (session_->saveAccounts(&error) == 1) return;
    saveFailedAtEnd_ = true;
    if (showFailure) {
        showSaveFailure(state().AccountsPath, error);
    } else {
        std::fprintf(stderr, "postvane: %s\n", saveFailedText(state().AccountsPath, error).c_str());
    }
}

void TFMain::showSaveFailure(const std::string& path, int error) {
    showMessage(kStyleExclamation, textEntry(Text::Title), saveFailedText(path, error));
}

void TFMain::saveAccountsAfterDialog() {
    int error = 0;
    if (session_->saveAccounts(&error) != 1) showSaveFailure(state().AccountsPath, error);
}

void TFMain::saveExtensionsAfterDialog(const std::string& before) {
    if (state().Extensions.serialized() != before) saveExtensionsAfterChange();
}

void TFMain::saveFiltersAfterDialog() {
    int error = 0;
    if (session_->saveFilters(&error) != 1) {
        showSaveFailure(state().FiltersPath, error);
    }
}

void TFMain::saveFilterOptionsIfChanged(const FilterOptions& before) {
    if (state().FilterSet.options == before) return;
    writeFilterOptions(state().Extensions, state().FilterSet.options);
    saveExtensionsAfterChange();
}

void TFMain::saveExtensionsAfterChange() {
    const StoreSave saved = saveExtensions(state());
    if (saved.saved) return;
    showMessage(kStyleExclamation, textEntry(Text::Title),
                formatMessageTextF(textEntry(Text::SaveFailedFormat),
                                   state().ExtensionsPath.c_str(), saved.error.c_str()));
}

// ---------------------------------------------------------------- display routines

void TFMain::UpdateCommandState(bool connected) {
    Connect1->setEnabled(!connected);
    for (QAction* item : {CloseConnection1, ViewEmail1, ViewHeaders1, RemoveEmail,
                          MarkUnmarkforDelete1, ApplyFilterstoCurrentMessages1}) {
        item->setEnabled(connected);
    }
    OpenConnection1->setEnabled(!connected);
    for (QAction* item : {CloseConnection2, ViewMessage1, POPViewHeaders, MarkUnmarkfordelete2,
                          Removemarkedmessages1}) {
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
    if (state().IsConnected) {
        if (const Account* account = session_->account()) host = account->host;
    }
    setWindowTitle(decodeText(windowCaptionText(title, host)));
}

void TFMain::UpdateFilterLabel() {
    LBFilter->setText(decodeText(filterLabelText(state().FilterSet)));
}

void TFMain::UpdateMessageCount() {
    GBMsg->setTitle(
        decodeText(messageCountText(state().Client.has_value(), state().MessageList.itemCount())));
}

void TFMain::FillAccountSelector() {
    CBAcc->clear();
    for (const Account& account : state().Settings.accounts) {
        CBAcc->addItem(decodeText(account.description));
    }
    if (state().Settings.accounts.itemCount() > 0) {
        CBAcc->setCurrentIndex(state().Settings.currentAccount);
    }
}

void TFMain::RefreshMessageList() {
    QTreeWidgetItem* focused = LVMsg->currentItem();
    const int focusedIndex = focused != nullptr ? LVMsg->indexOfTopLevelItem(focused) : -1;
    LVMsg->clear();
    QList<QTreeWidgetItem*> rows;
    rows.reserve(state().MessageList.itemCount());
    for (const MessageSummary& summary : state().MessageList) {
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
    row->setText(kColumnFrom, decodeText(shownSender(summary)));
    row->setText(kColumnSize, decodeText(sizeCellText(summary.size)));
    row->setText(kColumnDate, decodeText(dateCellText(summary.date)));
    row->setText(kColumnSubject, decodeText(shownSubject(summary)));
    // The reason in its column and, for a hidden column or a narrow window,
    // over the whole row.
    const QString why = decodeText(reasonText(summary));
    row->setText(kColumnWhy, why);
    for (int column = kColumnDelete; column <= kColumnWhy; ++column) row->setToolTip(column, why);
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
