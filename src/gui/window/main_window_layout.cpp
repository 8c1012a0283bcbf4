// The window's widgets, menus and the connections of their signals.
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/text/own_texts.h"
#include "gui/platform/qt_text.h"
#include "gui/window/main_window.h"
#include "gui/window/toolbar_icons.h"

namespace postvane {
namespace {

// Layout of the tool bar and the message list, in pixels.
constexpr int kSpeedButtonSize = 25;
// Serves as both the left and the right margin of the tool bar's row.
constexpr int kToolbarLeft = 8;
constexpr int kSpeedButtonGap = 3;
// Added to the row's own spacing: with kSpeedButtonGap at 3, the selector starts 22 pixels after
// the last button.
constexpr int kAccountSelectorGap = 19;
constexpr int kAccountSelectorWidth = 145;
constexpr int kAccountSelectorRows = 4;
constexpr int kFilterLabelGap = 15;
constexpr int kGlyphSize = 16;

// The separator `name` at the end of `menu`.
void addSeparator(QMenu* menu, QAction*& action, const char* name) {
    // The menu makes and owns the separator; the caller's pointer only refers to it. Some
    // separators are used again as the place where later items are inserted, as NUndoRemovals is.
    action = menu->addSeparator();
    action->setObjectName(name);
}

}  // namespace

// Creates the central widget and its column layout, to which buildMessageList later adds the list,
// so this has to run first. The tool bar panel has a fixed height and leaves the rest of the
// column to the list.
void TFMain::buildToolbar() {
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    setCentralWidget(central);

    BB = new QWidget(central);
    BB->setObjectName("BB");
    BB->setFixedHeight(kToolbarPanelHeight);
    // The panel can be reached with the Tab key, but a click on it does not take the focus.
    BB->setFocusPolicy(Qt::TabFocus);
    // With this policy Qt shows no menu itself but emits customContextMenuRequested, which
    // connectHandlers answers with PopupFilter.
    BB->setContextMenuPolicy(Qt::CustomContextMenu);
    BB->installEventFilter(this);
    auto* row = new QHBoxLayout(BB);
    row->setContentsMargins(kToolbarLeft, 0, kToolbarLeft, 0);
    row->setSpacing(kSpeedButtonGap);

    // Sets the member through the reference, so the pointer is valid as soon as the call returns.
    // Buttons stand in the row in the order of these calls.
    auto speedButton = [&](QToolButton*& button, const char* name, const char* hint) {
        button = new QToolButton(BB);
        button->setObjectName(name);
        button->setToolTip(hint);
        button->setAutoRaise(true);
        button->setFixedSize(kSpeedButtonSize, kSpeedButtonSize);
        button->setIconSize(QSize(kGlyphSize, kGlyphSize));
        // A click leaves the keyboard focus where it was, for example on the message list, so its
        // keys go on working.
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
    // The width follows the minimum and not the longest entry, so a long account name cannot push
    // the filter label aside.
    CBAcc->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Choosing an account closes the connection and opens another: a wheel
    // turn that happens to pass over the selector must not do that.
    CBAcc->setFocusPolicy(Qt::StrongFocus);
    // The focus policy only keeps the wheel from giving the selector the focus; a combo box
    // without focus still receives wheel events. The filter lets the window see them before the
    // selector does.
    CBAcc->installEventFilter(this);
    row->addWidget(CBAcc);
    row->addSpacing(kFilterLabelGap);

    LBFilter = new QLabel(BB);
    LBFilter->setObjectName("LBFilter");
    LBFilter->setWordWrap(true);
    LBFilter->setContextMenuPolicy(Qt::CustomContextMenu);
    LBFilter->installEventFilter(this);
    // The stretch of 1 gives the label all the width that the buttons and the selector leave over.
    row->addWidget(LBFilter, 1);
    column->addWidget(BB);

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setSizeGripEnabled(true);
    // A normal status bar widget, so a text from showMessage covers it and clearMessage brings it
    // back.
    StatusBar1->addWidget(new QLabel("For Help Press F1", StatusBar1), 1);
    StatusBar1->setMinimumHeight(kStatusBarHeight);
    setStatusBar(StatusBar1);
    // Has to come after the speedButton calls, because it uses all five button pointers.
    updateToolbarIcons();
}

// Draws the icons in the colours of the window's palette at the time of the call. After a change
// of palette the icons stay as they are until this runs again.
void TFMain::updateToolbarIcons() {
    const QPalette& colours = palette();
    BConnect->setIcon(toolbarIcon(ToolbarGlyph::Connect, colours));
    BClose->setIcon(toolbarIcon(ToolbarGlyph::Close, colours));
    BView->setIcon(toolbarIcon(ToolbarGlyph::View, colours));
    BMark->setIcon(toolbarIcon(ToolbarGlyph::Mark, colours));
    BRemove->setIcon(toolbarIcon(ToolbarGlyph::Remove, colours));
}

// Needs the central widget and layout from buildToolbar. The rows must keep the order of the
// session's messages: the commands find a message by the index of its row, so sorting the rows
// alone would make them act on the wrong messages.
void TFMain::buildMessageList() {
    GBMsg = new QGroupBox(centralWidget());
    GBMsg->setObjectName("GBMsg");
    auto* inside = new QVBoxLayout(GBMsg);
    LVMsg = new QTreeWidget(GBMsg);
    LVMsg->setObjectName("LVMsg");
    LVMsg->setRootIsDecorated(false);
    // The list is flat; with expanding off, a double click is left to mean only mark or unmark.
    LVMsg->setItemsExpandable(false);
    // Every row is one height, so the view need not measure each row of a long listing.
    LVMsg->setUniformRowHeights(true);
    // Several rows can be selected with Ctrl and Shift; marking and teaching work on the whole
    // selection.
    LVMsg->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LVMsg->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LVMsg->setContextMenuPolicy(Qt::CustomContextMenu);
    // Labels are placed by position, while the widths below go by the column constants. A new
    // column needs its label, constant and default width at the same position.
    LVMsg->setHeaderLabels({"Delete", "From:", "Size", "Date", "Subject",
                            uiText(OwnText::WhyColumn), uiText(OwnText::ScoreColumn)});
    for (int column = kColumnDelete; column <= kColumnScore; ++column) {
        LVMsg->setColumnWidth(column, kDefaultColumnWidths[column]);
    }
    // Keeps the last column at its own width; Qt would otherwise stretch it to fill the view and
    // override the width set above.
    LVMsg->header()->setStretchLastSection(false);
    LVMsg->installEventFilter(this);
    inside->addWidget(LVMsg);
    centralWidget()->layout()->addWidget(GBMsg);
}

// Creates the actions that connectHandlers connects, so it has to run before that. Menus and items
// appear in the order of the calls, except where insertAction or insertSeparator names a place.
void TFMain::buildMenus() {
    MainMenu1 = menuBar();
    MainMenu1->setObjectName("MainMenu1");
    // The action is added to the window as well as to the menu, so its shortcut belongs to the
    // window and does not depend on the menu alone. Without a shortcut argument the sequence is
    // empty and none is set.
    auto item = [this](QMenu* menu, QAction*& action, const char* name, const char* caption,
                       const QKeySequence& shortcut = {}) {
        action = menu->addAction(caption);
        action->setObjectName(name);
        if (!shortcut.isEmpty()) action->setShortcut(shortcut);
        addAction(action);
    };
    auto menu = [this](QMenu*& target, const char* name, const char* caption) {
        target = MainMenu1->addMenu(caption);
        target->setObjectName(name);
    };

    menu(File, "File", "&File");
    item(File, Connect1, "Connect1", "&Open Connection", Qt::Key_F2);
    item(File, CloseConnection1, "CloseConnection1", "&Close Connection", Qt::Key_F9);
    addSeparator(File, N2, "N2");
    // Made before the deletion log item, because the insertions below need Exit1 as their place.
    item(File, Exit1, "Exit1", "&Exit", Qt::ALT | Qt::Key_F4);
    // Exit stays the last item, where every program has it.
    DeletionLog1 = new QAction(uiText(OwnText::DeletionLogItem), File);
    DeletionLog1->setObjectName("DeletionLog1");
    // Both insertions go directly before Exit1, so the later one ends up nearer to it. The File
    // menu then reads Connect1, CloseConnection1, N2, DeletionLog1, NDeletionLog, Exit1.
    File->insertAction(Exit1, DeletionLog1);
    addAction(DeletionLog1);
    NDeletionLog = File->insertSeparator(Exit1);
    NDeletionLog->setObjectName("NDeletionLog");

    menu(Edit1, "Edit1", "&Edit");
    item(Edit1, ViewEmail1, "ViewEmail1", "&View Email", Qt::Key_F3);
    item(Edit1, ViewHeaders1, "ViewHeaders1", "View &Headers", Qt::SHIFT | Qt::Key_F3);
    addSeparator(Edit1, N6, "N6");
    item(Edit1, MarkUnmarkforDelete1, "MarkUnmarkforDelete1", "&Mark/Unmark for Delete",
         Qt::Key_F4);
    item(Edit1, ApplyFilterstoCurrentMessages1, "ApplyFilterstoCurrentMessages1",
         "Apply Filters to Current Messages", Qt::Key_F5);
    item(Edit1, RemoveEmail, "RemoveEmail", "&Remove Marked Messages", Qt::Key_F8);
    addSeparator(Edit1, N9, "N9");
    item(Edit1, EnableDisableFilters1, "EnableDisableFilters1", "&Enable/Disable Filters");
    item(Edit1, Friends1, "Friends1", "&Friendly Domains");
    item(Edit1, BannedDomains1, "BannedDomains1", "Banned Domains");
    item(Edit1, DefineRules1, "DefineRules1", "&Rejection Rules");
    addSeparator(Edit1, NUndoRemovals, "NUndoRemovals");
    item(Edit1, UndoRemovals1, "UndoRemovals1", ownText(OwnText::UndoRemovalsItem),
         Qt::CTRL | Qt::Key_Z);
    // Needs Edit1 and NUndoRemovals, so it cannot move above the separator's creation.
    buildTeachingItems();

    menu(Setup1, "Setup1", "&Options");
    item(Setup1, Options1, "Options1", "&Preferences", Qt::CTRL | Qt::Key_O);
    addSeparator(Setup1, N8, "N8");
    item(Setup1, ViewToolbar1, "ViewToolbar1", "View &Toolbar");
    item(Setup1, ViewStatusbar1, "ViewStatusbar1", "View &Status bar");
    // Only makes the item able to carry a mark. A click's own switch is taken back in
    // connectHandlers, so the mark has to be set from elsewhere.
    ViewToolbar1->setCheckable(true);
    ViewStatusbar1->setCheckable(true);

    menu(Help1, "Help1", "Help");
    item(Help1, Contents1, "Contents1", "&Index", Qt::Key_F1);
    item(Help1, HelponHelp1, "HelponHelp1", "&Help on Help");
    addSeparator(Help1, N3, "N3");
    item(Help1, ProgramHomepage1, "ProgramHomepage1", "&Program home page");
    item(Help1, Companyhomepage1, "Companyhomepage1", "&Company home Page");
    addSeparator(Help1, N4, "N4");
    item(Help1, About1, "About1", "&About ...", Qt::CTRL | Qt::Key_A);

    // After the original's menus, so that theirs keep their places.
    menu(View1, "View1", ownText(OwnText::ViewMenu));
    item(View1, ViewWhyColumn1, "ViewWhyColumn1", ownText(OwnText::WhyColumnItem));
    ViewWhyColumn1->setCheckable(true);
    item(View1, ViewScoreColumn1, "ViewScoreColumn1", ownText(OwnText::ScoreColumnItem));
    ViewScoreColumn1->setCheckable(true);
    buildPopupMenus();
}

// Teaching goes between the filters and Undo Removals, which stays last.
void TFMain::buildTeachingItems() {
    // Works like the item helper of buildMenus but inserts at a given place. Edit1 is the parent
    // and so owns the action; insertAction by itself would not take ownership.
    auto itemBefore = [this](QAction* before, QAction*& action, const char* name,
                             const char* caption, const QKeySequence& shortcut) {
        action = new QAction(caption, Edit1);
        action->setObjectName(name);
        action->setShortcut(shortcut);
        Edit1->insertAction(before, action);
        addAction(action);
    };
    // Each insertion lands directly before NUndoRemovals, so the call order is the menu order:
    // DefineRules1, NLearning, Junk1, NotJunk1, NUndoRemovals, UndoRemovals1.
    NLearning = Edit1->insertSeparator(NUndoRemovals);
    NLearning->setObjectName("NLearning");
    itemBefore(NUndoRemovals, Junk1, "Junk1", ownText(OwnText::JunkItem), Qt::CTRL | Qt::Key_J);
    itemBefore(NUndoRemovals, NotJunk1, "NotJunk1", ownText(OwnText::NotJunkItem),
               Qt::CTRL | Qt::SHIFT | Qt::Key_J);
}

// The pop-up menus show the same shortcuts; the main menu's items own them.
void TFMain::buildPopupMenus() {
    // Unlike the main menu's items, these actions are not added to the window.
    auto popupItem = [](QMenu* popup, QAction*& action, const char* name, const char* caption,
                        const QKeySequence& shortcut = {}) {
        action = popup->addAction(caption);
        action->setObjectName(name);
        if (!shortcut.isEmpty()) {
            action->setShortcut(shortcut);
            // Connect1 and OpenConnection1 both carry F2. With the default window context Qt could
            // find the key ambiguous and trigger neither action; this context limits the pop-up's
            // copy to its own menu, where it serves as a display of the key.
            action->setShortcutContext(Qt::WidgetShortcut);
        }
    };
    // The window is the parent and deletes the menu; the menu is built once and shown again for
    // each request.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName("PopupMenu1");
    popupItem(PopupMenu1, OpenConnection1, "OpenConnection1", "&Open Connection", Qt::Key_F2);
    popupItem(PopupMenu1, CloseConnection2, "CloseConnection2", "&Close Connection", Qt::Key_F9);
    addSeparator(PopupMenu1, N7, "N7");
    popupItem(PopupMenu1, ViewMessage1, "ViewMessage1", "&View Message", Qt::Key_F3);
    popupItem(PopupMenu1, POPViewHeaders, "POPViewHeaders", "View &Headers",
              Qt::SHIFT | Qt::Key_F3);
    addSeparator(PopupMenu1, N1, "N1");
    popupItem(PopupMenu1, MarkUnmarkfordelete2, "MarkUnmarkfordelete2", "&Mark/Unmark for delete",
              Qt::Key_F4);
    popupItem(PopupMenu1, Removemarkedmessages1, "Removemarkedmessages1", "&Remove marked messages",
              Qt::Key_F8);
    addSeparator(PopupMenu1, NPopupLearning, "NPopupLearning");
    popupItem(PopupMenu1, PopupJunk, "PopupJunk", ownText(OwnText::JunkItem), Qt::CTRL | Qt::Key_J);
    popupItem(PopupMenu1, PopupNotJunk, "PopupNotJunk", ownText(OwnText::NotJunkItem),
              Qt::CTRL | Qt::SHIFT | Qt::Key_J);

    // One menu for two places: the tool bar panel and the filter label both open it.
    PopupFilter = new QMenu(this);
    PopupFilter->setObjectName("PopupFilter");
    popupItem(PopupFilter, PopupEnableFilter, "PopupEnableFilter", "&Enable/Disable Filters");
    popupItem(PopupFilter, PopupFriendly, "PopupFriendly", "&Friendly Domains");
    popupItem(PopupFilter, PopupBanned, "PopupBanned", "&Banned Domains");
    popupItem(PopupFilter, PopupRules, "PopupRules", "&Rejection Rules");
}

// Uses the pointers set by buildToolbar, buildMessageList and buildMenus, so it runs after all of
// them. It must run only once: the lambdas are new connections each time, and a second run would
// make every click call its handler twice.
void TFMain::connectHandlers() {
    // The lambda drops the checked flag that triggered passes, since the handlers take no
    // argument. Naming the window as context ends the connection when the window is destroyed.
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
        // Example: the item is checked and the user clicks it. Qt clears the mark, setChecked sets
        // it again, and the handler sees a checked item. setChecked emits toggled but not
        // triggered, so this lambda does not call itself.
        connect(action, &QAction::triggered, this, [this, action, handler] {
            action->setChecked(!action->isChecked());
            (this->*handler)();
        });
    };
    onToggle(ViewToolbar1, &TFMain::ViewToolbar1Click);
    onToggle(ViewStatusbar1, &TFMain::ViewStatusbar1Click);
    onToggle(ViewWhyColumn1, &TFMain::ViewWhyColumn1Click);
    onToggle(ViewScoreColumn1, &TFMain::ViewScoreColumn1Click);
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
    on(Junk1, &TFMain::Junk1Click);
    on(NotJunk1, &TFMain::NotJunk1Click);
    on(PopupJunk, &TFMain::PopupJunkClick);
    on(PopupNotJunk, &TFMain::PopupNotJunkClick);

    on(PopupEnableFilter, &TFMain::PopupEnableFilterClick);
    on(PopupFriendly, &TFMain::PopupFriendlyClick);
    on(PopupBanned, &TFMain::PopupBannedClick);
    on(PopupRules, &TFMain::PopupRulesClick);

    onClick(BConnect, &TFMain::BConnectClick);
    onClick(BClose, &TFMain::BCloseClick);
    onClick(BView, &TFMain::BViewClick);
    onClick(BMark, &TFMain::BMarkClick);
    onClick(BRemove, &TFMain::BRemoveClick);
    // The activated signal comes only from a choice by the user. Filling the selector or setting
    // its index in code therefore opens no connection, which currentIndexChanged would do. It also
    // comes when the same entry is chosen again, which CBAccChange ignores.
    connect(CBAcc, &QComboBox::activated, this, &TFMain::CBAccChange);

    connect(LVMsg, &QTreeWidget::itemDoubleClicked, this, [this] { LVMsgDblClick(); });
    // A scroll area reports this position in the coordinates of its viewport, so the viewport has
    // to map it. Mapping with LVMsg itself would shift the menu up by the height of the header.
    connect(LVMsg, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu1->popup(LVMsg->viewport()->mapToGlobal(at)); });
    connect(BB, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupFilter->popup(BB->mapToGlobal(at)); });
    // The label has a context menu policy of its own, so its requests arrive here in its own
    // coordinates and not through BB.
    connect(LBFilter, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupFilter->popup(LBFilter->mapToGlobal(at)); });
}

}  // namespace postvane
