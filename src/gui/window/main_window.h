#pragma once

#include <QMainWindow>
#include <cstddef>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/session/mail_session.h"
#include "core/session/operation_host.h"
#include "core/session/removal_lessons.h"
#include "core/settings/window_placement.h"
#include "core/text/text_entries.h"

class QAction;
class QCloseEvent;
class QComboBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QMenuBar;
class QMenu;
class QShowEvent;
class QStatusBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace postvane {

// Makes the display that each server operation runs under (the Processing
// dialog of the desktop; a scripted display in tests). One is made per
// operation and destroyed after it.
using OperationHostFactory = std::function<std::unique_ptr<OperationHost>(QWidget* owner)>;
// Installs `factory` (an empty one restores the Processing dialog) and returns
// the one it replaces.
OperationHostFactory setOperationHostFactory(OperationHostFactory factory);

// Heights of the tool bar's panel and the status bar, in pixels.
inline constexpr int kToolbarPanelHeight = 45;
inline constexpr int kStatusBarHeight = 19;

// Key codes the message list reacts to.
inline constexpr int kKeyInsert = 45;
inline constexpr int kKeyDelete = 46;
inline constexpr int kKeyKeypadPlus = 107;
inline constexpr int kKeyKeypadMinus = 109;

// Indexes of the message list's columns; the reason and the learned score
// come after the original's five.
enum MessageColumn {
    kColumnDelete,
    kColumnFrom,
    kColumnSize,
    kColumnDate,
    kColumnSubject,
    kColumnWhy,
    kColumnScore
};

// The columns' widths at a first start, in pixels; the reason's and the
// score's after the original's.
inline constexpr int kDefaultColumnWidths[] = {43, 160, 70, 100, 500, 300, 50};
inline constexpr std::size_t kColumnCount = std::size(kDefaultColumnWidths);

// The key in the store's kWindowGroup that says whether the Why column is
// shown (it is unless the key says otherwise).
inline constexpr std::string_view kWhyColumnKey = "why-column";
// The key in kWindowGroup that says whether the Score column is shown (it is
// not unless the key says so).
inline constexpr std::string_view kScoreColumnKey = "score-column";

// What the program was started with.
struct StartOptions {
    // The settings directory the user chose (--config-dir), overriding the
    // usual choice.
    std::optional<std::string> configDirectory;
};

// The program's main window: the tool bar, the filter label, the list of the
// messages waiting on the server, the menus, and every command. It owns the
// application state for the whole run: made (FormCreate) when the window is
// constructed, loaded at its first activation (or just after it is first
// shown, should it never be activated), saved when the run ends and released
// (FormDestroy) when the window is destroyed.
//
// Every way the run ends goes through the same steps, of which each way takes
// its share:
//   - Exit, the close box, Alt+F4 and any other close request (closeEvent):
//     while an operation runs, only its Cancel question; otherwise Close
//     connection with its question and QUIT, then the save, with a message
//     box when it fails; the window closes and the loop ends.
//   - The session ending and SIGTERM or SIGHUP (endWithoutQuit): an operation
//     running is cancelled without a question, the connection is dropped
//     without QUIT (so nothing is deleted behind the user's back), dialogs
//     are refused and the loop ends without closing through the windows;
//     finishRun then saves, telling a failure on the standard error stream.
//   - In every case finishRun (from main, else from FormDestroy) abandons a
//     connection still open and saves the accounts file unless that was done;
//     nothing is saved when the settings were never loaded, so that a run
//     ended before its first activation cannot overwrite the file with the
//     defaults.
class TFMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFMain(StartOptions options = {}, QWidget* parent = nullptr);
    ~TFMain() override;

    // The mail session the window drives.
    MailSession& session() { return *session_; }
    bool firstActivation() const { return FirstActivation; }

    // Life cycle. FormCreate runs from the constructor, FormDestroy from the
    // destructor; FormActivate on every activation, working only on the first.
    void FormCreate();
    void FormActivate();
    void FormDestroy();

    // Ends the run without its user (the session ends, SIGTERM, SIGHUP): see
    // the class comment. Safe to call from inside any modal loop.
    void endWithoutQuit();
    // The last step of every way of ending (see the class comment); returns
    // the exit status: 1 when the settings could not be saved, else 0. Later
    // calls only return the status.
    int finishRun();

    // Display routines: they bring the window in step with the state.
    void UpdateCommandState(bool connected);
    // Undo removals is enabled only while the session has removals to take
    // back (MailSession::canUndoRemovals).
    void UpdateUndoState();
    void UpdateCaption(std::string_view title);
    void UpdateFilterLabel();
    void UpdateMessageCount();
    void FillAccountSelector();
    void RefreshMessageList();
    void ShowSummaryRow(const MessageSummary& summary, QTreeWidgetItem* row);
    void ShowToolbar(bool show);
    void ShowStatusbar(bool show);
    // Shows or hides the Why column and checks its View menu item to match.
    void ShowWhyColumn(bool show);
    // Shows or hides the Score column and checks its View menu item to match.
    void ShowScoreColumn(bool show);

    // The size, position and column widths the window has now (see
    // RememberPlacement for what a maximised window or a hidden column gives).
    WindowPlacement CurrentPlacement() const;

    // Connection and message commands.
    void BConnectClick();
    void Connect1Click();
    void OpenConnection1Click();
    void BCloseClick();
    void CloseConnection1Click();
    void CloseConnection2Click();
    void Exit1Click();
    void CBAccChange(int index);
    void BViewClick();
    void ViewEmail1Click();
    void ViewMessage1Click();
    void ViewHeaders1Click();
    void POPViewHeadersClick();
    void BMarkClick();
    void MarkUnmarkforDelete1Click();
    void MarkUnmarkfordelete2Click();
    void LVMsgDblClick();
    void BRemoveClick();
    void RemoveEmailClick();
    void Removemarkedmessages1Click();
    void ApplyFilterstoCurrentMessages1Click();
    void SelectForDelete1Click();
    void Unselectfordelete1Click();
    void ViewToolbar1Click();
    void ViewStatusbar1Click();
    // Switches the Why column and keeps the choice in the extension store.
    void ViewWhyColumn1Click();
    // Switches the Score column and keeps the choice in the extension store.
    void ViewScoreColumn1Click();
    // Taking back the removals of this connection, and the record of the
    // deletions.
    void UndoRemovals1Click();
    void DeletionLog1Click();
    // Teaching the learned score: the selected messages (or, without a
    // selection, the focused one) as junk or as not junk.
    void Junk1Click();
    void NotJunk1Click();
    void PopupJunkClick();
    void PopupNotJunkClick();
    // The list's keys by code (kKeyDelete, ...). Returns whether the key was
    // one of them; other keys are left to the list.
    bool LVMsgKeyDown(int key);

    // Filter, preferences, help and about commands.
    void EnableDisableFilters1Click();
    void PopupEnableFilterClick();
    void BBClick();
    void LBFilterClick();
    void Friends1Click();
    void PopupFriendlyClick();
    void BannedDomains1Click();
    void PopupBannedClick();
    void DefineRules1Click();
    void PopupRulesClick();
    void Options1Click();
    void Contents1Click();
    void HelponHelp1Click();
    void ProgramHomepage1Click();
    void Companyhomepage1Click();
    void About1Click();

    // The shared routines of the commands.
    void DropConnection();
    void DeleteMarked();

private:
    // The tests reach these through MainWindowControls, by the same names.
    friend struct MainWindowControls;

    // Components, also named by their objectName. Null until the layout
    // makes them: the event filter already sees the tool bar's events while
    // the widgets after it are being built.
    QWidget* BB = nullptr;
    QToolButton* BConnect = nullptr;
    QToolButton* BClose = nullptr;
    QToolButton* BView = nullptr;
    QToolButton* BMark = nullptr;
    QToolButton* BRemove = nullptr;
    QComboBox* CBAcc = nullptr;
    QLabel* LBFilter = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QGroupBox* GBMsg = nullptr;
    QTreeWidget* LVMsg = nullptr;

    QMenuBar* MainMenu1;
    QMenu* File;
    QAction* Connect1;
    QAction* CloseConnection1;
    QAction* N2;
    QAction* DeletionLog1;
    QAction* NDeletionLog;
    QAction* Exit1;
    QMenu* Edit1;
    QAction* ViewEmail1;
    QAction* ViewHeaders1;
    QAction* N6;
    QAction* MarkUnmarkforDelete1;
    QAction* ApplyFilterstoCurrentMessages1;
    QAction* RemoveEmail;
    QAction* N9;
    QAction* EnableDisableFilters1;
    QAction* Friends1;
    QAction* BannedDomains1;
    QAction* DefineRules1;
    QAction* NUndoRemovals;
    QAction* UndoRemovals1;
    QAction* NLearning;
    QAction* Junk1;
    QAction* NotJunk1;
    QMenu* Setup1;
    QAction* Options1;
    QAction* N8;
    QAction* ViewToolbar1;
    QAction* ViewStatusbar1;
    QMenu* Help1;
    QAction* Contents1;
    QAction* HelponHelp1;
    QAction* N3;
    QAction* ProgramHomepage1;
    QAction* Companyhomepage1;
    QAction* N4;
    QAction* About1;
    QMenu* View1;
    QAction* ViewWhyColumn1;
    QAction* ViewScoreColumn1;

    QMenu* PopupMenu1;
    QAction* OpenConnection1;
    QAction* CloseConnection2;
    QAction* N7;
    QAction* ViewMessage1;
    QAction* POPViewHeaders;
    QAction* N1;
    QAction* MarkUnmarkfordelete2;
    QAction* Removemarkedmessages1;
    QAction* NPopupLearning;
    QAction* PopupJunk;
    QAction* PopupNotJunk;

    QMenu* PopupFilter;
    QAction* PopupEnableFilter;
    QAction* PopupFriendly;
    QAction* PopupBanned;
    QAction* PopupRules;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Every close request runs Exit: the window manager delivers Alt+F4, which
    // the menu gives Exit, as the same request as the close box.
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildToolbar();
    void buildMessageList();
    void buildMenus();
    // Junk and Not Junk in the Edit menu.
    void buildTeachingItems();
    void buildPopupMenus();
    void connectHandlers();
    // Draws the buttons' glyphs in the colours of the current palette.
    void updateToolbarIcons();

    // The commands the handlers run.
    void Connect();
    void CloseConnection();
    void ViewMessage();
    void ViewHeaders();
    void MarkUnmark();
    void RemoveMarked();
    void MarkBySender(bool mark);
    void UndoRemovals();
    void OpenDeletionLog();
    void SwitchFocusedRowAndMoveOn();
    void EnableDisableFilters();
    void FriendlyDomains();
    void BannedDomains();
    void RejectionRules();
    void OpenHomePage(Text addressText, Text failureText);

    // Shows one box about every value of postvane.ini that names nothing this
    // program knows, for all accounts; nothing when there is none.
    void ReportUnknownSettings();
    // Shows the box about `account`'s unknown values and returns true when it
    // has any: no sign-in uses it then.
    bool RefuseUnknownSettings(const Account& account);
    // Ends the connection's state in the window once its socket is gone.
    void ShowDisconnected();
    // What a listing's end shows: the messages, or the "no messages" box
    // when the mailbox was empty; the list's limit in the status bar.
    void ShowListingEnd(const ListingEnd& end);
    // What the status bar says of a listing's news: why it could say less
    // than usual, and a failed save of the account's seen messages.
    std::vector<std::string> newsNotes(const News& news) const;
    // Ends the connection with QUIT and tells what went wrong: deletions the
    // server may not have made, a deletion log that could not be written.
    void QuitAndReport();
    // Takes up the size, position and column widths the store remembers: a
    // size no larger than the screen, a position only where the window is
    // still seen on one of the screens. Records what the window then has.
    void RestorePlacement();
    // Writes the placement into the store and saves it when it differs from
    // what RestorePlacement recorded (a run that moved nothing writes
    // nothing). A maximised, minimised or full-screen window keeps the
    // size and position it had, a hidden column its width. A failed save is
    // told on the standard error stream only: losing a window's size is no
    // reason for a box at the end of the run.
    void RememberPlacement();
    // At the first listing of a window whose widths were not remembered:
    // Delete wide enough for a marked row's picture, Date and Why as wide as
    // their contents, where there is room (fitFirstListing). Later listings
    // keep the widths the user sees.
    void FitColumnsToFirstListing();
    // The summary a row shows, or null.
    MessageSummary* summaryOf(QTreeWidgetItem* row) const;
    // The summaries the message commands act on: the selected rows, else
    // the focused one; in list order.
    std::vector<MessageSummary*> chosenSummaries() const;

    // Learning from the user. OpenLearnedStore opens the store for the run
    // when there is one, and tells, once, when it had to set a damaged one
    // aside or cannot open it. Teach teaches `summaries` in one teaching and shows what it
    // did (ShowTeaching): the status bar's note, the new scores of the
    // listed messages, or the one box about a store that cannot be written.
    void OpenLearnedStore();
    // Opens the store for teaching unless it is open so; makes it when there
    // is none. Returns whether it can be written.
    bool OpenLearnedStoreForWriting();
    void TeachChosen(Teaching teaching);
    void Teach(const std::vector<MessageSummary*>& summaries, Teaching teaching);
    void ShowTeaching(const TeachOutcome& outcome, Teaching teaching);
    // Scores every listed message again with the model as it is now; the
    // marks stay as they were judged.
    void RescoreList();
    // Tells the learned store's trouble in a box, the first time only.
    void ShowLearnedTrouble(const std::string& text);

    // The display of one operation, known to the window while it lives so
    // that a close request or the end of the session can reach its Cancel.
    class RunningOperation {
    public:
        RunningOperation(TFMain& window, std::unique_ptr<OperationHost> host);
        ~RunningOperation();
        RunningOperation(const RunningOperation&) = delete;
        RunningOperation& operator=(const RunningOperation&) = delete;
        OperationHost& operator*() const { return *host_; }

    private:
        TFMain& window_;
        std::unique_ptr<OperationHost> host_;
        OperationHost* previous_;
    };
    RunningOperation makeOperationHost();

    // Saves the accounts file after a dialog's OK; a failure is shown.
    void saveAccountsAfterDialog();
    void saveFiltersAfterDialog();
    // Saves postvane.ini after a dialog's OK when its text differs from
    // `before` (what it was when the dialog opened); a failure is shown.
    void saveExtensionsAfterDialog(const std::string& before);
    // Writes the filter options into the extension store and saves it when
    // they differ from `before`; a failure is shown.
    void saveFilterOptionsIfChanged(const FilterOptions& before);
    // Saves the extension store after a change; a failure is shown.
    void saveExtensionsAfterChange();
    // The message box of a save that failed with `error` (an errno value).
    static void showSaveFailure(const std::string& path, const Attempt& save);
    // The save at the end of the run (see the class comment), once.
    void saveAtEnd(bool showFailure);

    StartOptions options_;
    std::unique_ptr<MailSession> session_;
    bool FirstActivation = false;
    int ToolbarHeight = 0;
    int StatusbarHeight = 0;
    bool activating_ = false;
    // The first activation's work was queued when the window was first shown.
    bool activationQueued_ = false;
    // The accounts file was read (or found missing) at the first activation:
    // only then may the end of the run save over it.
    bool settingsLoaded_ = false;
    bool savedAtEnd_ = false;
    bool saveFailedAtEnd_ = false;
    bool endingWithoutQuit_ = false;
    OperationHost* runningOperation_ = nullptr;
    // What RestorePlacement found and gave; the column widths were stored.
    WindowPlacement restoredPlacement_;
    bool columnsRemembered_ = false;
    bool columnsFitted_ = false;
    // The removals of the open connection, taught as junk once its QUIT
    // made them real.
    RemovalLessons removals_;
    // A box has told that the learned store was set aside or cannot be
    // written: the run goes on without a second one.
    bool learnedTroubleShown_ = false;
};

}  // namespace postvane
