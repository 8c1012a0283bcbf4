// The main window's components, which TFMain keeps to itself: the tests
// reach them here, by the names the window gives them (also their
// objectName), through controlsOf(window).
#pragma once

#include <memory>

#include "gui/window/main_window.h"

// Copies the component pointers of a TFMain into public members, so that tests can click buttons,
// trigger actions and read rows that the window itself does not expose. The constructor takes them
// from a finished window, and the controlsOf overloads wrap it for a reference, a raw pointer and
// a unique_ptr, so a test writes the same call whichever it holds. The snapshot owns no widget; it
// is a bundle of addresses, cheap enough to be made anew in an expression. The Qt classes are
// merely declared here, so a test that calls their members includes their headers itself.
class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QMenuBar;
class QStatusBar;
class QToolButton;
class QTreeWidget;
class QWidget;

namespace postvane {

// A copy of the window's component pointers, taken after it was built (it
// never replaces them); valid while the window lives.
struct MainWindowControls {
    // The members are const pointers, so a new component needs both a declaration below and an
    // entry here; a forgotten entry does not compile. Initialisation follows the order of the
    // declarations, not of this list, and the two are kept in step.
    explicit MainWindowControls(const TFMain& window)
        : BB(window.BB),
          BConnect(window.BConnect),
          BClose(window.BClose),
          BView(window.BView),
          BMark(window.BMark),
          BRemove(window.BRemove),
          CBAcc(window.CBAcc),
          LBFilter(window.LBFilter),
          StatusBar1(window.StatusBar1),
          GBMsg(window.GBMsg),
          LVMsg(window.LVMsg),
          MainMenu1(window.MainMenu1),
          File(window.File),
          Connect1(window.Connect1),
          CloseConnection1(window.CloseConnection1),
          N2(window.N2),
          DeletionLog1(window.DeletionLog1),
          NDeletionLog(window.NDeletionLog),
          Exit1(window.Exit1),
          Edit1(window.Edit1),
          ViewEmail1(window.ViewEmail1),
          ViewHeaders1(window.ViewHeaders1),
          N6(window.N6),
          MarkUnmarkforDelete1(window.MarkUnmarkforDelete1),
          ApplyFilterstoCurrentMessages1(window.ApplyFilterstoCurrentMessages1),
          RemoveEmail(window.RemoveEmail),
          N9(window.N9),
          EnableDisableFilters1(window.EnableDisableFilters1),
          Friends1(window.Friends1),
          BannedDomains1(window.BannedDomains1),
          DefineRules1(window.DefineRules1),
          NUndoRemovals(window.NUndoRemovals),
          UndoRemovals1(window.UndoRemovals1),
          NLearning(window.NLearning),
          Junk1(window.Junk1),
          NotJunk1(window.NotJunk1),
          Setup1(window.Setup1),
          Options1(window.Options1),
          N8(window.N8),
          ViewToolbar1(window.ViewToolbar1),
          ViewStatusbar1(window.ViewStatusbar1),
          Help1(window.Help1),
          Contents1(window.Contents1),
          HelponHelp1(window.HelponHelp1),
          N3(window.N3),
          ProgramHomepage1(window.ProgramHomepage1),
          Companyhomepage1(window.Companyhomepage1),
          N4(window.N4),
          About1(window.About1),
          View1(window.View1),
          ViewWhyColumn1(window.ViewWhyColumn1),
          ViewScoreColumn1(window.ViewScoreColumn1),
          PopupMenu1(window.PopupMenu1),
          OpenConnection1(window.OpenConnection1),
          CloseConnection2(window.CloseConnection2),
          N7(window.N7),
          ViewMessage1(window.ViewMessage1),
          POPViewHeaders(window.POPViewHeaders),
          N1(window.N1),
          MarkUnmarkfordelete2(window.MarkUnmarkfordelete2),
          Removemarkedmessages1(window.Removemarkedmessages1),
          NPopupLearning(window.NPopupLearning),
          PopupJunk(window.PopupJunk),
          PopupNotJunk(window.PopupNotJunk),
          PopupFilter(window.PopupFilter),
          PopupEnableFilter(window.PopupEnableFilter),
          PopupFriendly(window.PopupFriendly),
          PopupBanned(window.PopupBanned),
          PopupRules(window.PopupRules) {}

    // Here and below the pointer is const but the widget is not: a test may click or select
    // through it, even when it reached the window as const, but cannot point it elsewhere. Const
    // members also rule out assignment, so another window needs a new snapshot.
    QWidget* const BB;
    QToolButton* const BConnect;
    QToolButton* const BClose;
    QToolButton* const BView;
    QToolButton* const BMark;
    QToolButton* const BRemove;
    QComboBox* const CBAcc;
    QLabel* const LBFilter;
    QStatusBar* const StatusBar1;
    QGroupBox* const GBMsg;
    // Holds one top-level item per listed message, with rows counted from 0: after a fresh
    // listing, row 1 shows message 2. Removed messages leave the list and the later rows move up.
    QTreeWidget* const LVMsg;
    QMenuBar* const MainMenu1;
    QMenu* const File;
    QAction* const Connect1;
    QAction* const CloseConnection1;
    QAction* const N2;
    QAction* const DeletionLog1;
    QAction* const NDeletionLog;
    QAction* const Exit1;
    QMenu* const Edit1;
    QAction* const ViewEmail1;
    QAction* const ViewHeaders1;
    QAction* const N6;
    QAction* const MarkUnmarkforDelete1;
    QAction* const ApplyFilterstoCurrentMessages1;
    QAction* const RemoveEmail;
    QAction* const N9;
    QAction* const EnableDisableFilters1;
    QAction* const Friends1;
    QAction* const BannedDomains1;
    QAction* const DefineRules1;
    QAction* const NUndoRemovals;
    // Triggering it starts a dialog that sends RSET and lists again, so a test queues the handler
    // for that dialog first.
    QAction* const UndoRemovals1;
    QAction* const NLearning;
    QAction* const Junk1;
    QAction* const NotJunk1;
    QMenu* const Setup1;
    QAction* const Options1;
    QAction* const N8;
    QAction* const ViewToolbar1;
    QAction* const ViewStatusbar1;
    QMenu* const Help1;
    QAction* const Contents1;
    QAction* const HelponHelp1;
    QAction* const N3;
    QAction* const ProgramHomepage1;
    QAction* const Companyhomepage1;
    QAction* const N4;
    QAction* const About1;
    QMenu* const View1;
    QAction* const ViewWhyColumn1;
    QAction* const ViewScoreColumn1;
    QMenu* const PopupMenu1;
    // The popup has QAction objects of its own, apart from those of the menu bar. The state of one
    // does not follow from the other, so tests look at both, such as Connect1 and OpenConnection1.
    QAction* const OpenConnection1;
    QAction* const CloseConnection2;
    QAction* const N7;
    QAction* const ViewMessage1;
    QAction* const POPViewHeaders;
    QAction* const N1;
    QAction* const MarkUnmarkfordelete2;
    QAction* const Removemarkedmessages1;
    QAction* const NPopupLearning;
    QAction* const PopupJunk;
    QAction* const PopupNotJunk;
    QMenu* const PopupFilter;
    QAction* const PopupEnableFilter;
    QAction* const PopupFriendly;
    QAction* const PopupBanned;
    QAction* const PopupRules;
};

// The returned temporary lives to the end of the full expression, which is enough for
// controlsOf(window).BMark->click(). A pointer or reference taken out of it stays good as long as
// the window does.
inline MainWindowControls controlsOf(const TFMain& window) {
    return MainWindowControls(window);
}
// The pointer is dereferenced without a check, so it must not be null.
inline MainWindowControls controlsOf(const TFMain* window) {
    return MainWindowControls(*window);
}
// Takes the unique_ptr by reference, so ownership stays with the test. It must still hold a
// window: after window.reset() there is nothing to dereference.
inline MainWindowControls controlsOf(const std::unique_ptr<TFMain>& window) {
    return MainWindowControls(*window);
}

}  // namespace postvane
