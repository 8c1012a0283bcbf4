/*
 * Drives the main window through its actions, buttons and keys against a scripted mail server and
 * checks the list, the command states, the dialogs and the files it leaves. A test usually builds
 * a ScriptedPeer from listing(), writes an accounts file that points at the peer, calls start()
 * and then connect(). Dialogs run inside the call that opens them, so a DialogScript must hold the
 * expected answers before that call. The peer's script fixes the order of the protocol lines, and
 * playedToTheEnd() tells whether the window sent them all. Operations go through a log shared with
 * the fixture, which counts them and lets a test step in while one is running.
 */
#include "gui/window/main.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QWheelEvent>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/desktop/help_topics.h"
#include "core/filters/filters_file.h"
#include "core/session/display_texts.h"
#include "core/session/session_warnings.h"
#include "core/text/text_table.h"
#include "gui/dialogs/EFilter.h"
#include "gui/dialogs/options.h"
#include "gui/platform/browser.h"
#include "gui/support/dialog_script.h"
#include "gui/support/screenshot.h"
#include "gui/window/TABOUT.h"
#include "gui/window/Viewmsg.h"
#include "gui/window/scripted_operation_host.h"
#include "support/directory_entries.h"
#include "support/file_size_limit.h"
#include "support/scripted_peer.h"
#include "support/temp_dir.h"

namespace postvane {
namespace {

using test::C;
using test::DialogScript;
using test::OperationLog;
using test::PeerStep;
using test::S;
using test::ScriptedOperations;
using test::ScriptedPeer;
using test::TempDir;

std::string text(Text entry) {
    return textEntry(entry);
}

// Fills in the number as the program does for its questions, so a test can expect the finished
// text. The entry must contain "%d": without it find() gives npos and replace() throws
// std::out_of_range.
std::string withCount(Text entry, int count) {
    std::string format = text(entry);
    format.replace(format.find("%d"), 2, std::to_string(count));
    return format;
}

// The size is what the peer answers to LIST and the header is what it sends for TOP. The two need
// not agree, so a test can claim 10239 bytes for a header of a few lines.
struct Message {
    std::int32_t size;
    std::string header;
};

// Each field ends with CRLF but the empty line that closes a header is left out; listing() adds
// it. An empty date leaves the Date field out altogether, which is how a test gets a message
// without one.
std::string headerOf(int n, const std::string& date = "Fri, 5 Mar 1999 09:05:07 +0100") {
    std::string header = "From: sender" + std::to_string(n) + "@example.com\r\nSubject: Subject " +
                         std::to_string(n) + "\r\n";
    if (!date.empty()) header += "Date: " + date + "\r\n";
    return header;
}

// The numbers start at 1 as on the server, so row 0 of the list is message 1 with size 100 and
// sender1, and row 2 is message 3 with size 300 and sender3.
std::vector<Message> messages(int count) {
    std::vector<Message> list;
    for (int n = 1; n <= count; ++n) list.push_back({100 * n, headerOf(n)});
    return list;
}

// Login, STAT and one LIST and TOP per message, then `more`.
std::vector<PeerStep> listing(const std::vector<Message>& list, std::vector<PeerStep> more = {}) {
    // Seven steps come before the first message, and the answer to STAT is the last of them; a
    // test that needs another message count replaces that step. The total of 1000 bytes is the
    // same whatever the list holds.
    std::vector<PeerStep> steps = {S("+OK ready\r\n"),
                                   C("USER bob\r\n"),
                                   S("+OK\r\n"),
                                   C("PASS secret\r\n"),
                                   S("+OK\r\n"),
                                   C("STAT\r\n"),
                                   S("+OK " + std::to_string(list.size()) + " 1000\r\n")};
    // Four steps per message, so two messages make 7 + 8 = 15 steps. Tests that cut the script
    // short count on this.
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        steps.push_back(C("LIST " + n + "\r\n"));
        steps.push_back(S("+OK " + n + " " + std::to_string(list[i].size) + "\r\n"));
        steps.push_back(C("TOP " + n + " 0\r\n"));
        // The header already ends with CRLF, so the CRLF added here makes the empty line after it,
        // and the lone dot ends the multi-line answer.
        steps.push_back(S("+OK\r\n" + list[i].header + "\r\n.\r\n"));
    }
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

// The user name and password are the ones listing() expects in its USER and PASS lines; changing
// them here alone makes every scripted login fail.
Account accountOn(const std::string& description, const std::string& host) {
    Account account;
    account.description = description;
    account.host = host;
    account.userName = "bob";
    account.password = "secret";
    return account;
}

// Each test gets its own settings directory, so files written by one are not seen by another. The
// members outlive the windows made in a test body, which matters because a window may still save
// into the directory when it is destroyed.
class MainWindowTest : public ::testing::Test {
protected:
    // Writes the accounts file of the settings directory: one account per
    // host, the first one current, no About box at start.
    void writeAccounts(const std::vector<std::string>& hosts, int displayLines = 5,
                       std::int32_t maxMessages = kDefaultMaxMessages) {
        Settings settings = newSettings();
        settings.maxMessages = maxMessages;
        settings.showAboutAtStart = false;
        settings.displayLines = static_cast<std::int16_t>(displayLines);
        int number = 0;
        for (const std::string& host : hosts) {
            auto account =
                std::make_unique<Account>(accountOn("Account " + std::to_string(++number), host));
            // The ids run from 1 in the order of the hosts, as do the descriptions: two hosts give
            // "Account 1" and "Account 2", while the index of the current account counts from 0.
            account->id = static_cast<std::int16_t>(number);
            settings.accounts.append(std::move(account));
        }
        // A fatal assertion in a helper ends only the helper, so the calling test goes on after a
        // failure here. The same holds for connect().
        ASSERT_EQ(saveSettings(config.file(text(Text::AccountsFileName)), settings), 1);
    }

    // The accounts file must be there before this is called: without one the first activation
    // opens the preferences. FormActivate() is called by hand, so the window is loaded without
    // being shown and without waiting for events.
    std::unique_ptr<TFMain> start() {
        auto window = std::make_unique<TFMain>(StartOptions{config.path().string()});
        window->FormActivate();
        return window;
    }

    // Connects and expects the window to list `count` rows.
    void connect(TFMain& window, int count) {
        // The click returns only when the listing is over, so the checks can follow directly.
        // Dialogs expected on the way must be scripted before.
        window.BConnect->click();
        ASSERT_TRUE(window.state().IsConnected);
        ASSERT_EQ(window.LVMsg->topLevelItemCount(), count);
    }

    // The row must exist, since topLevelItem() gives a null pointer for an index out of range;
    // tests check the row count first.
    QString cell(TFMain& window, int row, int column) {
        return window.LVMsg->topLevelItem(row)->text(column);
    }

    TempDir config;
    OperationLog log;
    ScriptedOperations operations{log};
};

// Gives the state of the commands that need a connection, eleven menu actions and then four
// toolbar buttons. Tests compare the result with fifteen equal values, so a command added here
// changes that number in each of them.
std::vector<bool> connectedCommands(TFMain& window) {
    std::vector<bool> states;
    for (QAction* item :
         {window.CloseConnection1, window.ViewEmail1, window.ViewHeaders1, window.RemoveEmail,
          window.MarkUnmarkforDelete1, window.ApplyFilterstoCurrentMessages1,
          window.CloseConnection2, window.ViewMessage1, window.POPViewHeaders,
          window.MarkUnmarkfordelete2, window.Removemarkedmessages1}) {
        states.push_back(item->isEnabled());
    }
    for (QToolButton* button : {window.BClose, window.BView, window.BMark, window.BRemove}) {
        states.push_back(button->isEnabled());
    }
    return states;
}

// The three ways to connect, which are enabled exactly when the commands of connectedCommands()
// are not.
std::vector<bool> disconnectedCommands(TFMain& window) {
    return {window.Connect1->isEnabled(), window.OpenConnection1->isEnabled(),
            window.BConnect->isEnabled()};
}

// Commands that must stay usable in both states; the test reads them once before and once after
// connecting.
std::vector<bool> always(TFMain& window) {
    return {window.EnableDisableFilters1->isEnabled(), window.Options1->isEnabled(),
            window.Exit1->isEnabled(), window.Contents1->isEnabled(), window.CBAcc->isEnabled()};
}

TEST_F(MainWindowTest, LayoutMenusAndTheirShortcuts) {
    writeAccounts({"pop.example.com"});
    auto window = start();
    EXPECT_EQ(window->LVMsg->columnCount(), 5);
    const int widths[] = {43, 160, 70, 100, 500};
    const char* captions[] = {"Delete", "From:", "Size", "Date", "Subject"};
    for (int column = 0; column < 5; ++column) {
        EXPECT_EQ(window->LVMsg->columnWidth(column), widths[column]);
        EXPECT_EQ(window->LVMsg->headerItem()->text(column), captions[column]);
    }
    EXPECT_FALSE(window->LVMsg->rootIsDecorated());
    EXPECT_EQ(window->LVMsg->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(window->LVMsg->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(window->BB->height(), 45);
    EXPECT_EQ(window->BConnect->toolTip(), "Connect to server and get messages");
    EXPECT_EQ(window->BClose->toolTip(), "Close conection");
    EXPECT_EQ(window->BRemove->toolTip(), "Delete marked messages.");
    EXPECT_FALSE(window->BConnect->icon().isNull());
    EXPECT_NE(window->StatusBar1->findChild<QLabel*>(), nullptr);
    EXPECT_EQ(window->StatusBar1->findChild<QLabel*>()->text(), "For Help Press F1");

    // An empty shortcut in the table is a check too: the action must have none. The caption is
    // compared with its ampersand, which marks the access key.
    struct Item {
        QAction* action;
        const char* caption;
        QKeySequence shortcut;
    };
    for (const Item& item :
         {Item{window->Connect1, "&Open Connection", Qt::Key_F2},
          Item{window->CloseConnection1, "&Close Connection", Qt::Key_F9},
          Item{window->Exit1, "&Exit", Qt::ALT | Qt::Key_F4},
          Item{window->ViewEmail1, "&View Email", Qt::Key_F3},
          Item{window->ViewHeaders1, "View &Headers", Qt::SHIFT | Qt::Key_F3},
          Item{window->MarkUnmarkforDelete1, "&Mark/Unmark for Delete", Qt::Key_F4},
          Item{window->ApplyFilterstoCurrentMessages1, "Apply Filters to Current Messages",
               Qt::Key_F5},
          Item{window->RemoveEmail, "&Remove Marked Messages", Qt::Key_F8},
          Item{window->BannedDomains1, "Banned Domains", {}},
          Item{window->Options1, "&Preferences", Qt::CTRL | Qt::Key_O},
          Item{window->Contents1, "&Index", Qt::Key_F1},
          Item{window->Companyhomepage1, "&Company home Page", {}},
          Item{window->About1, "&About ...", Qt::CTRL | Qt::Key_A},
          Item{window->POPViewHeaders, "View &Headers", Qt::SHIFT | Qt::Key_F3},
          Item{window->PopupBanned, "&Banned Domains", {}}}) {
        EXPECT_EQ(item.action->text(), item.caption);
        EXPECT_EQ(item.action->shortcut(), item.shortcut) << item.caption;
    }
    EXPECT_EQ(window->Setup1->title(), "&Options");
    // actions() counts separators as well as commands, so either kind added to a popup menu
    // changes these numbers.
    EXPECT_EQ(window->PopupMenu1->actions().size(), 8);
    EXPECT_EQ(window->PopupFilter->actions().size(), 4);
    EXPECT_EQ(helpContextOf(window->Removemarkedmessages1), kHelpContextMain);
    EXPECT_EQ(helpContextOf(window->PopupRules), kHelpContextMain);
}

TEST_F(MainWindowTest, CommandStatesCaptionAndCellsFollowTheConnection) {
    // The sizes sit on both sides of the change from bytes to Kb and just below a full step, and
    // the last message puts percent signs into the sender and the subject.
    std::vector<Message> list = {{1023, headerOf(1)},
                                 {1024, headerOf(2, "Sat, 31 Dec 2022 23:59:59 +0000")},
                                 {2047, headerOf(3, "")},  // no Date field
                                 {10239,
                                  "From: 100% <x%s@example.com>\r\nSubject: %d %n\r\n"
                                  "Date: Mon, 1 Jan 2001 0:0:0 GMT\r\n"}};
    ScriptedPeer peer(listing(list, {C("QUIT\r\n"), S("+OK bye\r\n")}));
    writeAccounts({peer.address()});
    auto window = start();
    // Before connecting, the caption ends with the text for no connection; while connected it ends
    // with the host, and it must return to the first form after closing.
    EXPECT_EQ(window->windowTitle().toStdString(), "Postvane - " + text(Text::NotConnected));
    EXPECT_EQ(connectedCommands(*window), std::vector<bool>(15, false));
    EXPECT_EQ(disconnectedCommands(*window), std::vector<bool>(3, true));
    EXPECT_EQ(always(*window), std::vector<bool>(5, true));
    EXPECT_EQ(window->GBMsg->title(), "");

    connect(*window, 4);
    EXPECT_EQ(connectedCommands(*window), std::vector<bool>(15, true));
    EXPECT_EQ(disconnectedCommands(*window), std::vector<bool>(3, false));
    EXPECT_EQ(always(*window), std::vector<bool>(5, true));
    EXPECT_EQ(window->windowTitle().toStdString(), "Postvane - " + peer.address());
    EXPECT_EQ(window->GBMsg->title(), "Messages on the server: 4");
    // Login, STAT and the fetching of all four headers run as one operation under one title.
    EXPECT_EQ(log.titles, std::vector<std::string>{text(Text::ListTitle)});

    // Below 1024 the plain byte count is shown. Above it one decimal is kept and the rest cut, not
    // rounded: 2047 / 1024 is 1.999 and shows as 1.9, and 10239 / 1024 is 9.999 and shows as 9.9.
    EXPECT_EQ(cell(*window, 0, kColumnSize), "1023 b");
    EXPECT_EQ(cell(*window, 1, kColumnSize), "1.0 Kb");
    EXPECT_EQ(cell(*window, 2, kColumnSize), "1.9 Kb");
    EXPECT_EQ(cell(*window, 3, kColumnSize), "9.9 Kb");
    // The parts of the date lose their leading zeros, so 09:05:07 becomes 9:5:7. The hour is the
    // sender's own: the +0100 of the header changes nothing.
    EXPECT_EQ(cell(*window, 0, kColumnDate), "5 Mar 1999 - 9:5:7");
    EXPECT_EQ(cell(*window, 1, kColumnDate), "31 Dec 2022 - 23:59:59");
    EXPECT_EQ(cell(*window, 2, kColumnDate).toStdString(), text(Text::NoDate));
    EXPECT_EQ(cell(*window, 0, kColumnFrom), "sender1@example.com");
    // Text from a message must reach the cell as it is. Were it used as a format, %s, %d and %n
    // would be replaced or do worse.
    EXPECT_EQ(cell(*window, 3, kColumnFrom), "100% <x%s@example.com>");
    EXPECT_EQ(cell(*window, 3, kColumnSubject), "%d %n");
    EXPECT_EQ(cell(*window, 0, kColumnDelete).toStdString(), text(Text::Unmarked));
    test::saveScreenshot(*window, "TFMain");

    // Closing must undo all that connecting set up: the client, the socket layer flag, the rows,
    // the command states and both captions. The checks below go through them one by one.
    window->CloseConnection1->trigger();
    EXPECT_FALSE(window->state().IsConnected);
    EXPECT_FALSE(window->state().Client);
    EXPECT_FALSE(window->state().WinsockStarted);
    EXPECT_EQ(window->LVMsg->topLevelItemCount(), 0);
    EXPECT_EQ(connectedCommands(*window), std::vector<bool>(15, false));
    EXPECT_EQ(disconnectedCommands(*window), std::vector<bool>(3, true));
    EXPECT_EQ(window->GBMsg->title(), "");
    EXPECT_EQ(window->windowTitle().toStdString(), "Postvane - " + text(Text::NotConnected));
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
}

TEST_F(MainWindowTest, AnEmptyMailboxSendsQuitAndSaysSo) {
    // An empty list makes the peer answer STAT with 0 messages, so no LIST or TOP is expected and
    // QUIT has to follow at once.
    ScriptedPeer peer(listing({}, {C("QUIT\r\n"), S("+OK bye\r\n")}));
    writeAccounts({peer.address()});
    auto window = start();
    DialogScript script;
    // The box opens inside the trigger() below and waits for its answer there, so it has to be
    // announced first.
    script.expectMessageBox(kStyleInformation, text(Text::NoMessages), kAnswerOk,
                            text(Text::Title));
    window->Connect1->trigger();
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
    EXPECT_FALSE(window->state().IsConnected);
    EXPECT_FALSE(window->state().Client);
    EXPECT_EQ(connectedCommands(*window), std::vector<bool>(15, false));
}

TEST_F(MainWindowTest, MarkUnmarkSwitchesEachSelectedRowElseTheFocusedRow) {
    ScriptedPeer peer(listing(messages(4), {C("QUIT\r\n"), S("+OK\r\n")}));
    writeAccounts({peer.address()});
    auto window = start();
    connect(*window, 4);
    MessageList& list = window->state().MessageList;
    // The mark is set in the list behind the window's back, so the rows show it only after the
    // refresh.
    list.itemAt(0)->mark = DeletionMark::MarkedForDeletion;
    window->RefreshMessageList();

    // Rows 1 and 3 selected, row 1 marked: each switches on its own.
    window->LVMsg->topLevelItem(0)->setSelected(true);
    window->LVMsg->topLevelItem(2)->setSelected(true);
    // NoUpdate moves the focus without touching the selection. The plain setCurrentItem() would
    // select row 4 and drop the two rows selected above.
    window->LVMsg->setCurrentItem(window->LVMsg->topLevelItem(3), 0, QItemSelectionModel::NoUpdate);
    window->BMark->click();
    EXPECT_EQ(list.itemAt(0)->mark, DeletionMark::Unmarked);
    EXPECT_EQ(list.itemAt(2)->mark, DeletionMark::MarkedForDeletion);
    EXPECT_EQ(list.itemAt(3)->mark, DeletionMark::Unmarked);  // focused but not selected
    EXPECT_EQ(cell(*window, 0, kColumnDelete).toStdString(), text(Text::Unmarked));
    EXPECT_EQ(cell(*window, 2, kColumnDelete).toStdString(), text(Text::Marked));

    // Nothing selected: the focused row switches.
    window->LVMsg->clearSelection();
    // clearSelection() leaves the current item where it was, on the fourth row, so that row is the
    // one that switches. With the third row marked before, the count becomes 2.
    window->MarkUnmarkforDelete1->trigger();
    EXPECT_EQ(list.itemAt(3)->mark, DeletionMark::MarkedForDeletion);
    EXPECT_EQ(countMarked(list), 2);

    // The refresh keeps the focused row but not the selection.
    window->LVMsg->topLevelItem(1)->setSelected(true);
    window->RefreshMessageList();
    EXPECT_EQ(window->LVMsg->indexOfTopLevelItem(window->LVMsg->currentItem()), 3);
    EXPECT_TRUE(window->LVMsg->selectedItems().isEmpty());

    // Neither focus nor selection: nothing happens.
    window->LVMsg->setCurrentItem(nullptr);
    window->LVMsg->clearSelection();
    window->BMark->click();
    EXPECT_EQ(countMarked(list), 2);

    DialogScript script;
    // Two rows are still marked, so closing has to ask. No keeps the messages on the server, and
    // the peer expects QUIT without a DELE before it.
    script.expectMessageBox(kStyleQuestion, withCount(Text::CloseQuestionFormat, 2), kAnswerNo,
                            text(Text::Title));
    window->BClose->click();
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
}

TEST_F(MainWindowTest, InsertSwitchesTheFocusedRowAndWalksDownStayingOnTheLastRow) {
    // No steps follow the listing: the test works on the rows only, ends while still connected and
    // does not ask whether the peer is finished.
    ScriptedPeer peer(listing(messages(3)));
    writeAccounts({peer.address()});
    auto window = start();
    connect(*window, 3);
    MessageList& list = window->state().MessageList;
    QTreeWidget* rows = window->LVMsg;

    rows->setCurrentItem(rows->topLevelItem(1));  // focused and selected
    // The key marks the second row, takes the selection off it and moves both focus and selection
    // to the third, so that pressing it again and again marks one row after the other.
    QTest::keyClick(rows, Qt::Key_Insert);
    EXPECT_EQ(list.itemAt(1)->mark, DeletionMark::MarkedForDeletion);
    EXPECT_FALSE(rows->topLevelItem(1)->isSelected());
    EXPECT_EQ(rows->currentItem(), rows->topLevelItem(2));
    EXPECT_TRUE(rows->topLevelItem(2)->isSelected());

    // There is no row below, so focus and selection stay. The next press therefore hits the same
    // row and takes the mark off again.
    QTest::keyClick(rows, Qt::Key_Insert);  // on the last row
    EXPECT_EQ(list.itemAt(2)->mark, DeletionMark::MarkedForDeletion);
    EXPECT_EQ(rows->currentItem(), rows->topLevelItem(2));
    EXPECT_TRUE(rows->topLevelItem(2)->isSelected());
    EXPECT_EQ(cell(*window, 2, kColumnDelete).toStdString(), text(Text::Marked));

    QTest::keyClick(rows, Qt::Key_Insert);  // again: unmarked, still the last row
    EXPECT_EQ(list.itemAt(2)->mark, DeletionMark::Unmarked);
    EXPECT_TRUE(rows->topLevelItem(2)->isSelected());
}

TEST_F(MainWindowTest, DeleteKeySwitchesTheSelectedRowsThenAsksAboutAllMarked) {
    // The DELE numbers are the server's message numbers, which stay the same during a session:
    // after message 1 is deleted the third message is still number 3.
    ScriptedPeer peer(listing(messages(3), {C("DELE 1\r\n"), S("+OK\r\n"), C("DELE 3\r\n"),
                                            S("+OK\r\n"), C("QUIT\r\n"), S("+OK\r\n")}));
    writeAccounts({peer.address()});
    auto window = start();
    connect(*window, 3);
    MessageList& list = window->state().MessageList;
    QTreeWidget* rows = window->LVMsg;
    list.itemAt(0)->mark = DeletionMark::MarkedForDeletion;

    DialogScript script;
    // Delete on the marked row alone unmarks it: then nothing is marked.
    rows->setCurrentItem(rows->topLevelItem(0));
    // The key switches the marks first and counts them afterwards. The only marked row is the
    // selected one, so the count drops from 1 to 0 and the box says that nothing is marked.
    script.expectMessageBox(kStyleInformation, text(Text::NothingMarked), kAnswerOk,
                            text(Text::Title));
    QTest::keyClick(rows, Qt::Key_Delete);
    EXPECT_EQ(countMarked(list), 0);

    // Rows 1 and 3: both marked, asked with 2, Cancel keeps everything.
    rows->topLevelItem(2)->setSelected(true);
    rows->topLevelItem(0)->setSelected(true);
    // The count of 2 shows that both selected rows were switched before the question came up.
    // Cancel stops the deletion but does not take back the marks.
    script.expectMessageBox(kStyleThreeWay, withCount(Text::RemoveQuestionFormat, 2), kAnswerCancel,
                            text(Text::Title));
    QTest::keyClick(rows, Qt::Key_Delete);
    EXPECT_EQ(countMarked(list), 2);
    EXPECT_EQ(rows->topLevelItemCount(), 3);

    // Remove marked with Yes deletes them: they leave the list at once.
    script.expectMessageBox(kStyleThreeWay, withCount(Text::RemoveQuestionFormat, 2), kAnswerYes,
                            text(Text::Title));
    // The marks survived the Cancel, so the command can ask about the same two messages without
    // marking them again.
    window->RemoveEmail->trigger();
    // Fatal, because the next check reads row 0. One row is left, the second message, which moved
    // up when the other two were removed.
    ASSERT_EQ(rows->topLevelItemCount(), 1);
    EXPECT_EQ(cell(*window, 0, kColumnSubject), "Subject 2");
    EXPECT_EQ(window->GBMsg->title(), "Messages on the server: 1");
    EXPECT_TRUE(window->state().IsConnected);

    // The marked messages left the list together with their marks, so closing finds none and goes
    // straight to QUIT.
    window->CloseConnection2->trigger();  // nothing marked: no question
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
    EXPECT_TRUE(script.finished());
}

TEST_F(MainWindowTest, CloseWithThreeMarkedAsksWithThreeAndNoQuitsWithoutDeleting) {
    ScriptedPeer peer(listing(messages(4), {C("QUIT\r\n"), S("+OK bye\r\n")}));
    writeAccounts({peer.address()});
    auto window = start();
    connect(*window, 4);
    for (int index : {0, 1, 3})
        window->state().MessageList.itemAt(index)->mark = DeletionMark::MarkedForDeletion;
    DialogScript script;
    // Three of the four messages are marked, at indexes 0, 1 and 3, and the question must show
    // that 3 and not the number of rows.
    script.expectMessageBox(kStyleQuestion, withCount(Text::CloseQuestionFormat, 3), kAnswerNo,
                            text(Text::Title));
    window->BClose->click();
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();  // QUIT, and no DELE
    EXPECT_EQ(window->state().MessageList.itemCount(), 0);
    EXPECT_FALSE(window->state().IsConnected);
}

// The server carries out deletions only on a successful QUIT: a refused one
// after accepted DELEs is told; without deletions there is nothing to tell.
TEST_F(MainWindowTest, RefusedQuitAfterDeletionsSaysTheyMayNotHaveBeenMade) {
    // The server takes the DELE and then refuses the QUIT, so the window has removed the row
    // before it can learn that the deletion may not hold.
    ScriptedPeer peer(listing(
        messages(2), {C("DELE 1\r\n"), S("+OK\r\n"), C("QUIT\r\n"), S("-ERR cannot commit\r\n")}));
    writeAccounts({peer.address()});
    auto window = start();
    connect(*window, 2);
    window->state().MessageList.itemAt(0)->mark = DeletionMark::MarkedForDeletion;
    DialogScript script;
    script.expectMessageBox(kStyleThreeWay, withCount(Text::RemoveQuestionFormat, 1), kAnswerYes,
                            text(Text::Title));
    window->RemoveEmail->trigger();
    ASSERT_EQ(window->LVMsg->topLevelItemCount(), 1);
    // This box comes during closing, after the refused QUIT, and has one button only: the
    // connection is closed whatever the server said.
    script.expectMessageBox(kStyleInformation, std::string(kDeletionsNotMadeText), kAnswerOk,
                            text(Text::Title));
    window->CloseConnection1->trigger();
    EXPECT_TRUE(script.finished());
    EXPECT_FALSE(window->state().IsConnected);
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();

    // The same refusal without a DELE before it. The second window reads the rewritten accounts
    // file and talks to its own peer.
    ScriptedPeer plain(listing(messages(1), {C("QUIT\r\n"), S("-ERR cannot commit\r\n")}));
    writeAccounts({plain.address()});
    auto second = start();
    connect(*second, 1);
    // Nothing is scripted, because no box may appear; that is the difference from the first half.
    DialogScript none;
    second->CloseConnection1->trigger();  // no box: nothing was deleted
    EXPECT_TRUE(none.finished());
    EXPECT_TRUE(plain.playedToTheEnd()) << plain.failure();
}

// A mailbox larger than the list holds is listed up to the limit, with a note
// in the status bar; nothing past the limit is fetched.
TEST_F(MainWindowTest, ListingCutByTheListLimitSaysSoInTheStatusBar) {
    // With no messages and nothing more to add, the script ends with the answer to STAT, which the
    // next line replaces by one that announces 20000 messages.
    std::vector<PeerStep> script = listing({}, {});
    script.back() = S("+OK 20000 2000000\r\n");
    // The steps are written by hand because listing() would take the announced count from the
    // number of messages it describes, and here the two must differ.
    for (int n = 1; n <= kMaxListItems; ++n) {
        const std::string number = std::to_string(n);
        script.push_back(C("LIST " + number + "\r\n"));
        script.push_back(S("+OK " + number + " 100\r\n"));
        script.push_back(C("TOP " + number + " 0\r\n"));
        script.push_back(S("+OK\r\n" + headerOf(n) + "\r\n.\r\n"));
    }
    script.push_back(C("QUIT\r\n"));
    script.push_back(S("+OK bye\r\n"));
    ScriptedPeer peer(script);
    // The account settings allow 30000 messages, more than the 20000 on the server, so the limit
    // of the list is the one that cuts the listing.
    writeAccounts({peer.address()}, 5, 30000);
    auto window = start();
    connect(*window, kMaxListItems);
    // The text shows both numbers, the rows listed and the messages announced. The note belongs to
    // the connection: closing it must clear the status bar, as the next check shows.
    EXPECT_EQ(window->StatusBar1->currentMessage().toStdString(),
              "listed 16380 of 20000 messages (the list holds at most 16380)");
    window->CloseConnection1->trigger();
    EXPECT_EQ(window->StatusBar1->currentMessage(), "");
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();  // no TOP 16381
}

TEST_F(MainWindowTest, RemoveWithNothingMarkedSaysSoWithoutContactingTheServer) {
    ScriptedPeer peer(listing(messages(2), {C("QUIT\r\n"), S("+OK\r\n")}));
    writeAccounts({peer.address()});
    auto window = start();
    connect(*window, 2);
    // Taken after connecting, since the listing itself counts as an operation. An unchanged count
    // afterwards proves that no request was started.
    const int before = log.operations;
    DialogScript script;
    script.expectMessageBox(kStyleInformation, text(Text::NothingMarked), kAnswerOk,
                            text(Text::Title));
    window->BRemove->click();
    EXPECT_EQ(log.operations, before);
    // The exit command runs the ordinary closing of the connection, so the QUIT in the peer's
    // script is consumed here and not when the window is destroyed.
    window->Exit1->trigger();  // closes the connection with QUIT, then the window
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindowTest, ChoosingTheCurrentAccountDoesNothingAndAnotherReconnects) {
    ScriptedPeer first(listing(messages(2), {C("QUIT\r\n"), S("+OK\r\n")}));
    ScriptedPeer second(listing(messages(1)));
    writeAccounts({first.address(), second.address()});
    auto window = start();
    ASSERT_EQ(window->CBAcc->count(), 2);
    EXPECT_EQ(window->CBAcc->currentIndex(), 0);
    // The current account is chosen while nothing is connected: this must not be taken as a wish
    // to connect, so the operation count stays at 0.
    window->CBAccChange(0);
    EXPECT_EQ(log.operations, 0);
    connect(*window, 2);

    window->CBAccChange(0);  // still the current one, while connected
    // The single operation is the listing made by connect(); choosing the same account again adds
    // none and keeps both rows.
    EXPECT_EQ(log.operations, 1);
    EXPECT_EQ(window->state().MessageList.itemCount(), 2);

    window->state().MessageList.itemAt(1)->mark = DeletionMark::MarkedForDeletion;
    DialogScript script;
    // Changing the account closes the old connection first, and that closing asks about marked
    // messages as any other. Only after the answer and the QUIT to the first server does the
    // second listing begin.
    script.expectMessageBox(kStyleQuestion, withCount(Text::CloseQuestionFormat, 1), kAnswerNo,
                            text(Text::Title));
    window->CBAccChange(1);
    EXPECT_TRUE(first.playedToTheEnd()) << first.failure();
    EXPECT_EQ(window->state().Settings.currentAccount, 1);
    EXPECT_TRUE(window->state().IsConnected);
    EXPECT_EQ(window->LVMsg->topLevelItemCount(), 1);
    EXPECT_EQ(window->windowTitle().toStdString(), "Postvane - " + second.address());
}

TEST_F(MainWindowTest, ViewingAMessageTwiceFetchesItOnceAndHeadersNeedNoRequest) {
    // The 5 in TOP 2 5 is the number of display lines given to writeAccounts(). The peer expects
    // it once only, so a second retrieval would not fit the script.
    ScriptedPeer peer(listing(
        messages(2), {C("TOP 2 5\r\n"), S("+OK\r\n" + headerOf(2) + "\r\nHello there\r\n.\r\n"),
                      C("QUIT\r\n"), S("+OK\r\n")}));
    writeAccounts({peer.address()}, 5);
    auto window = start();
    connect(*window, 2);
    window->LVMsg->setCurrentItem(window->LVMsg->topLevelItem(1));
    std::vector<QString> shown;
    DialogScript script;
    // Runs inside the viewer's modal loop: it notes the caption and the text, joined by a bar, and
    // closes the viewer so that the command that opened it can return.
    auto readAndClose = [&](QDialog& viewer) {
        shown.push_back(viewer.windowTitle() + "|" +
                        viewer.findChild<QPlainTextEdit*>("MMsg")->toPlainText());
        viewer.accept();
    };
    script.onNextDialog(readAndClose);
    script.onNextDialog(readAndClose);
    script.onNextDialog(readAndClose);
    // The first command fetches the message. The second must show the same text from what was
    // kept, and the third shows the header received with the listing.
    window->BView->click();
    window->ViewMessage1->trigger();
    window->ViewHeaders1->trigger();
    ASSERT_EQ(shown.size(), 3u);
    // The viewer shows the closing dot line of the server's answer as well, so it is part of the
    // expected text.
    EXPECT_EQ(shown[0].toStdString(), text(Text::MessageViewerCaption) + "|Hello there\n.\n");
    EXPECT_EQ(shown[1], shown[0]);
    EXPECT_TRUE(shown[2].startsWith(QString::fromStdString(text(Text::HeaderViewerCaption)) +
                                    "|From: sender2@example.com"));
    EXPECT_EQ(log.operations, 2);  // the listing and one retrieval
    window->BClose->click();
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
}

TEST_F(MainWindowTest, ACancelledPreviewDropsTheConnection) {
    // The peer stops answering after the listing, so the retrieval stays open until it is
    // cancelled.
    ScriptedPeer peer(listing(messages(2), {test::Stall()}));
    writeAccounts({peer.address()});
    auto window = start();
    connect(*window, 2);
    window->LVMsg->setCurrentItem(window->LVMsg->topLevelItem(0));
    DialogScript script;
    script.expectMessageBox(kStyleQuestion, text(Text::CancelQuestion), kAnswerYes,
                            text(Text::Title));
    // The log presses Cancel the next time the running operation handles events, which brings up
    // the question scripted above.
    log.pressCancelAtNextPump = true;
    window->ViewEmail1->trigger();  // no viewer follows
    // An interrupted answer leaves the session unusable for further commands, so the window drops
    // the connection and empties the list instead of going back to it.
    EXPECT_FALSE(window->state().IsConnected);
    EXPECT_FALSE(window->state().Client);
    EXPECT_EQ(window->state().MessageList.itemCount(), 0);
    EXPECT_EQ(window->LVMsg->topLevelItemCount(), 0);
    EXPECT_EQ(connectedCommands(*window), std::vector<bool>(15, false));
    EXPECT_EQ(window->GBMsg->title(), "");
}

TEST_F(MainWindowTest, MarkBySenderWithTheKeypadKeys) {
    std::vector<Message> list = {{100, "From: a@spam.example\r\n"},
                                 {100, "From: b@friend.example\r\n"},
                                 {100, "From: c@spam.example\r\n"}};
    ScriptedPeer peer(listing(list));
    writeAccounts({peer.address()});
    auto window = start();
    connect(*window, 3);
    // From here on the name hides the helper messages(), so the listing had to be built before.
    MessageList& messages = window->state().MessageList;
    DialogScript script;
    script.answerNextPrompt("spam.example");
    // The modifier tells the key as coming from the number pad; plus marks and minus unmarks.
    QTest::keyClick(window->LVMsg, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(countMarked(messages), 2);
    EXPECT_EQ(cell(*window, 2, kColumnDelete).toStdString(), text(Text::Marked));
    script.answerNextPrompt("nobody.example");  // matches no one: nothing changes
    QTest::keyClick(window->LVMsg, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(countMarked(messages), 2);
    script.answerNextPrompt("a@spam.example");
    QTest::keyClick(window->LVMsg, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(countMarked(messages), 1);
    EXPECT_EQ(messages.itemAt(0)->mark, DeletionMark::Unmarked);
    // The prompt without a match is counted too, so index 2 is the unmarking one.
    ASSERT_EQ(script.prompts().size(), 3u);
    EXPECT_EQ(script.prompts()[0].caption, text(Text::MarkBySenderCaption));
    EXPECT_EQ(script.prompts()[2].caption, text(Text::UnmarkBySenderCaption));
    EXPECT_EQ(script.prompts()[0].helpContext, kHelpContextMain);
}

TEST_F(MainWindowTest, ConnectWithoutAccountsOrSocketsDoesNothing) {
    // The file is written with no account in it, which is not the same as no file: it loads, and
    // the preferences stay closed.
    writeAccounts({});
    auto window = start();
    window->BConnect->click();
    EXPECT_EQ(log.operations, 0);
    // The starter is shared by the whole process, so the old one is kept and put back at the end
    // of the test.
    SocketLayerStarter previous = setSocketLayerStarter([] { return false; });
    writeAccounts({"127.0.0.1:1"});
    auto other = start();
    // The window may have started the socket layer already; stopping it forces the next connect to
    // start it again, and that start now fails.
    StopWinsock(other->state());
    other->BConnect->click();
    EXPECT_EQ(log.operations, 0);
    setSocketLayerStarter(std::move(previous));
}

TEST_F(MainWindowTest, ToolbarAndStatusbarHideAndComeBackAtTheirHeight) {
    writeAccounts({"pop.example.com"});
    auto window = start();
    // A child of a hidden window never counts as visible, so isVisible() tells something only once
    // the window is shown.
    window->show();
    window->ViewToolbar1->trigger();
    EXPECT_FALSE(window->ViewToolbar1->isChecked());
    EXPECT_FALSE(window->BB->isVisible());
    window->ViewToolbar1->trigger();
    EXPECT_TRUE(window->ViewToolbar1->isChecked());
    EXPECT_TRUE(window->BB->isVisible());
    // The bar must come back with the height it was laid out with, not merely be visible.
    EXPECT_EQ(window->BB->height(), 45);
    window->ViewStatusbar1Click();
    EXPECT_FALSE(window->StatusBar1->isVisible());
    window->ViewStatusbar1Click();
    EXPECT_TRUE(window->StatusBar1->isVisible());
    EXPECT_GE(window->StatusBar1->height(), 19);
}

TEST_F(MainWindowTest, AccountSelectorShowsTheAccountsAndTheCurrentOne) {
    writeAccounts({"a.example", "b.example", "c.example"});
    {
        // Changes two values in the file just written. It is loaded first so that the three
        // accounts stay in it when it is saved again.
        Settings settings = newSettings();
        ASSERT_EQ(loadSettings(config.file(text(Text::AccountsFileName)), settings), 1);
        settings.currentAccount = 2;
        settings.showAboutAtStart = false;
        ASSERT_EQ(saveSettings(config.file(text(Text::AccountsFileName)), settings), 1);
    }
    auto window = start();
    ASSERT_EQ(window->CBAcc->count(), 3);
    EXPECT_EQ(window->CBAcc->itemText(0), "Account 1");
    // The index counts from 0, so 2 is the third account, the one stored as current.
    EXPECT_EQ(window->CBAcc->currentIndex(), 2);
    // Empties the accounts in memory and refills the selector from them: no entries, and -1 as
    // Qt's index for no selection.
    window->state().Settings.accounts.clearList();
    window->FillAccountSelector();
    EXPECT_EQ(window->CBAcc->count(), 0);
    EXPECT_EQ(window->CBAcc->currentIndex(), -1);
}

TEST_F(MainWindowTest, AboutBoxAtTheFirstActivationOnlyWhenTheOptionSaysSo) {
    writeAccounts({"pop.example.com"});
    {
        Settings settings = newSettings();
        ASSERT_EQ(loadSettings(config.file(text(Text::AccountsFileName)), settings), 1);
        settings.showAboutAtStart = true;
        ASSERT_EQ(saveSettings(config.file(text(Text::AccountsFileName)), settings), 1);
    }
    // start() cannot be used here: it would activate the window before the dialog script exists,
    // and the box would find no answer.
    auto window = std::make_unique<TFMain>(StartOptions{config.path().string()});
    EXPECT_TRUE(window->firstActivation());
    DialogScript script;
    // This runs while FormActivate() is still waiting for the box, so the window can be examined
    // in the middle of its first activation.
    script.onNextDialog([&](QDialog& dialog) {
        auto* about = qobject_cast<TAboutB1*>(&dialog);
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(about->windowTitle().toStdString(), text(Text::AboutCaption));
        EXPECT_EQ(about->Id1->text().toStdString(), text(Text::About));
        EXPECT_EQ(helpContextOf(about), kHelpContextAbout);
        // The selector and the label were filled before the box came up.
        EXPECT_EQ(window->CBAcc->count(), 1);
        EXPECT_FALSE(window->LBFilter->text().isEmpty());
        test::saveScreenshot(*about, "TAboutB1");
        // Escape usually rejects a dialog in Qt; this box has to count it as accepted.
        QTest::keyClick(about, Qt::Key_Escape);
        EXPECT_EQ(about->result(), QDialog::Accepted);
    });
    window->FormActivate();
    window->FormActivate();  // the second activation does nothing
    EXPECT_FALSE(window->firstActivation());
    EXPECT_TRUE(script.finished());
}

TEST_F(MainWindowTest, HelpAndHomePageCommands) {
    writeAccounts({"pop.example.com"});
    auto window = start();
    std::vector<std::vector<std::string>> started;
    // Records the arguments instead of starting a browser. The call is noted first and then
    // answered: the size is 1 on the first call, which succeeds, and 2 on the second, which fails.
    ProgramStarter previous = setProgramStarter([&](const std::vector<std::string>& arguments) {
        started.push_back(arguments);
        return started.size() == 1;  // the second page fails to open
    });
    DialogScript script;
    window->Contents1->trigger();
    window->HelponHelp1->trigger();
    EXPECT_EQ(script.helpTopics(), (std::vector<std::string>{"index", "help-on-help"}));
    window->ProgramHomepage1->trigger();
    script.expectMessageBox(kStyleInformation, text(Text::CompanyPageFailed), kAnswerOk,
                            text(Text::PageFailureCaption));
    window->Companyhomepage1->trigger();
    // The replacement refers to the local vector, so it must be gone before the test returns.
    setProgramStarter(std::move(previous));
    ASSERT_EQ(started.size(), 2u);
    // The page address is the last argument of the started command, whatever stands before it.
    EXPECT_EQ(started[0].back(), text(Text::ProgramPage));
    EXPECT_EQ(started[1].back(), text(Text::CompanyPage));
}

TEST_F(MainWindowTest, WithoutAnAccountsFileTheFirstActivationOpensPreferencesOnce) {
    auto window = std::make_unique<TFMain>(StartOptions{config.path().string()});
    DialogScript script;
    // The dialogs are answered in the order they are scripted: the preferences first, then the
    // About box.
    script.onNextDialog([&](QDialog& dialog) {
        auto* options = qobject_cast<TFOptions*>(&dialog);
        ASSERT_NE(options, nullptr);
        EXPECT_EQ(window->state().Settings.accounts.itemCount(), 0);
        // Adds the account directly to the window's settings while the dialog is open and then
        // cancels, which stands for changes the dialog has made in place.
        window->state().Settings.accounts.append(
            std::make_unique<Account>(accountOn("Left by the dialog", "pop.example.com")));
        options->BCancel->click();
    });
    // The About box is on by default; it follows the preferences.
    script.onNextDialog([](QDialog& dialog) {
        EXPECT_NE(qobject_cast<TAboutB1*>(&dialog), nullptr);
        dialog.accept();
    });
    // Showing the window activates it: the first activation does the loading.
    window->show();
    window->activateWindow();
    // The activation arrives as an event, so the test has to let the event loop run. The dialogs
    // are answered during this wait, which ends after five seconds at the latest.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->firstActivation(); }, 5000));
    window->FormActivate();  // a second activation does nothing
    EXPECT_TRUE(script.finished());
    ASSERT_EQ(window->CBAcc->count(), 1);
    EXPECT_EQ(window->CBAcc->itemText(0), "Left by the dialog");
    // Cancelled: nothing saved until the window goes.
    EXPECT_FALSE(std::filesystem::exists(config.file(text(Text::AccountsFileName))));
    // Destroying the window saves the settings, so the account that was only in memory is found in
    // the file afterwards.
    window.reset();
    Settings saved = newSettings();
    ASSERT_EQ(loadSettings(config.file(text(Text::AccountsFileName)), saved), 1);
    EXPECT_EQ(saved.accounts.itemCount(), 1);
}

TEST_F(MainWindowTest, ADamagedAccountsFileIsKeptAsBackupBeforeTheFirstSave) {
    const std::string path = config.file(text(Text::AccountsFileName));
    // The content does not load as an accounts file, so the window starts as if there were none
    // and opens the preferences.
    test::writeFileBytes(path,
                         "\x1A"
                         "KELDAROWNCxx damaged");
    auto window = std::make_unique<TFMain>(StartOptions{config.path().string()});
    DialogScript script;
    script.onNextDialog([](QDialog& dialog) {
        // Without this the About box would follow the preferences, and the script has no answer
        // for it.
        static_cast<TFOptions&>(dialog).CBAbout->setChecked(false);
        static_cast<TFOptions&>(dialog).BOk->click();
    });
    window->FormActivate();
    // The bytes must be the same as before the start: the damaged file is set aside whole, and the
    // settings saved by OK then go to the usual name and load again.
    EXPECT_EQ(test::readFileBytes(path + ".bak"),
              "\x1A"
              "KELDAROWNCxx damaged");
    Settings saved = newSettings();
    EXPECT_EQ(loadSettings(path, saved), 1);
}

TEST_F(MainWindowTest, DeletingAnAccountInPreferencesThenCancellingStillRefreshesTheSelector) {
    writeAccounts({"a.example", "b.example"});
    auto window = start();
    ASSERT_EQ(window->CBAcc->count(), 2);
    DialogScript script;
    script.onNextDialog([](QDialog& dialog) {
        auto& options = static_cast<TFOptions&>(dialog);
        // Deleting takes effect on the window's accounts at once and Cancel does not bring the
        // account back. The selector must be refilled on Cancel too, or it would still offer two
        // entries.
        options.BDeleteClick();
        options.BCancel->click();
    });
    window->Options1->trigger();
    ASSERT_EQ(window->CBAcc->count(), 1);
    EXPECT_EQ(window->CBAcc->itemText(0), "Account 2");
}

TEST_F(MainWindowTest, FilterSwitchesConfirmedSaveTheFileAndRelabelButKeepTheMarks) {
    ScriptedPeer peer(listing({{100, "From: a@spam.example\r\n"}}));
    writeAccounts({peer.address()});
    auto window = start();
    connect(*window, 1);
    // The domain goes straight into the filters in memory. It does not judge anything yet, because
    // the switch for banned domains is turned on in the dialog below.
    window->state().FilterSet.bannedDomains.addSorted(
        std::make_unique<std::string>("spam.example"));
    const QString before = window->LBFilter->text();
    DialogScript script;
    script.onNextDialog([](QDialog& dialog) {
        auto& switches = static_cast<TFEFilter&>(dialog);
        switches.CBBanned->setChecked(true);
        switches.BOk->click();
    });
    window->PopupEnableFilter->trigger();
    EXPECT_NE(window->LBFilter->text(), before);
    EXPECT_EQ(window->LBFilter->text().toStdString(), filterLabelText(window->state().FilterSet));
    // The new switch would mark this sender, but saving it must not touch the messages listed;
    // only the apply command further down does.
    EXPECT_EQ(window->state().MessageList.itemAt(0)->mark, DeletionMark::Unmarked);
    FilterSet saved = newFilterSet();
    ASSERT_EQ(loadFilters(saved, config.file(text(Text::FiltersFileName))), 1);
    EXPECT_TRUE(saved.bannedEnabled);

    // Cancel writes nothing.
    std::filesystem::remove(config.file(text(Text::FiltersFileName)));
    script.onNextDialog([](QDialog& dialog) { static_cast<TFEFilter&>(dialog).BCancel->click(); });
    window->EnableDisableFilters1->trigger();
    EXPECT_FALSE(std::filesystem::exists(config.file(text(Text::FiltersFileName))));

    // Apply filters judges the listed messages again.
    window->ApplyFilterstoCurrentMessages1->trigger();
    EXPECT_EQ(window->state().MessageList.itemAt(0)->mark, DeletionMark::MarkedForDeletion);
    EXPECT_EQ(cell(*window, 0, kColumnDelete).toStdString(), text(Text::Marked));
}

// ---------------------------------------------------------------- ending the run

TEST_F(MainWindowTest, AWindowClosedBeforeItWasEverActivatedKeepsTheAccountsFile) {
    const std::string path = config.file(text(Text::AccountsFileName));
    // The environment variable must name the directory with the test data, or there is no file to
    // compare with.
    const std::string original = test::readFileBytes(
        std::string(std::getenv("POSTVANE_TEST_DATA")) + "/settings/two-accounts.cnf");
    test::writeFileBytes(path, original);
    auto window = std::make_unique<TFMain>(StartOptions{config.path().string()});
    window->show();
    // No event has been handled since show(), so the settings were never loaded. Saving now would
    // replace two accounts by an empty list, which is what the test guards against.
    EXPECT_TRUE(window->close());  // before any event, the activation among them
    EXPECT_EQ(window->finishRun(), 0);
    window.reset();
    EXPECT_EQ(test::readFileBytes(path), original);
    // The size guards the comparison above, which would also hold if both reads had come back
    // empty.
    EXPECT_EQ(test::readFileBytes(path).size(), 106u);
    EXPECT_FALSE(std::filesystem::exists(path + ".bak"));
}

// Keeps every activation event from `window` while it lives.
class ActivationBlocker : public QObject {
public:
    explicit ActivationBlocker(QWidget* window) : window_(window) {
        // A filter on the application object sees an event before the window does, so it can hold
        // it back.
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~ActivationBlocker() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // False lets an event pass, which goes for all events of other objects and all other
        // kinds; true ends the delivery.
        if (watched != window_ || event->type() != QEvent::WindowActivate) return false;
        // Counts what was held back, so a test can tell that an activation really came and was
        // stopped.
        ++blocked;
        return true;
    }
    int blocked = 0;

private:
    QWidget* window_;
};

TEST_F(MainWindowTest, AWindowShownWithoutActivationStillLoadsAndCentresOnTheScreen) {
    writeAccounts({"a.example", "b.example"});
    auto window = std::make_unique<TFMain>(StartOptions{config.path().string()});
    // As under a desktop that opens the window in the background: the window
    // never hears of an activation.
    ActivationBlocker blocker(window.get());
    window->show();
    // Loading must happen although no activation gets through, so it has to hang on something else
    // that follows from showing the window.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->firstActivation(); }, 5000));
    EXPECT_GT(blocker.blocked, 0);
    EXPECT_EQ(window->CBAcc->count(), 2);
    // The available geometry leaves out panels and docks, so the centre can differ from that of
    // the whole screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The frame is what is centred; rounding and the frame's width allow a
    // few pixels either way.
    const QPoint offset = window->frameGeometry().center() - screen.center();
    EXPECT_LE(std::abs(offset.x()), 3) << offset.x();
    EXPECT_LE(std::abs(offset.y()), 3) << offset.y();
}

TEST_F(MainWindowTest, ACloseRequestWithMarkedMessagesAsksWithTheCountAndSendsQuit) {
    // One answer and the protocol lines that have to follow it; both cases start from the same
    // three messages.
    struct Case {
        int answer;
        std::vector<PeerStep> after;
    };
    // The marks are on indexes 0 and 2, which are messages 1 and 3 on the server. Yes sends a DELE
    // for each and then QUIT; No sends QUIT alone.
    for (const Case& c : {Case{kAnswerYes,
                               {C("DELE 1\r\n"), S("+OK\r\n"), C("DELE 3\r\n"), S("+OK\r\n"),
                                C("QUIT\r\n"), S("+OK\r\n")}},
                          Case{kAnswerNo, {C("QUIT\r\n"), S("+OK\r\n")}}}) {
        SCOPED_TRACE(c.answer);
        ScriptedPeer peer(listing(messages(3), c.after));
        writeAccounts({peer.address()});
        auto window = start();
        connect(*window, 3);
        for (int index : {0, 2})
            window->state().MessageList.itemAt(index)->mark = DeletionMark::MarkedForDeletion;
        DialogScript script;
        script.expectMessageBox(kStyleQuestion, withCount(Text::CloseQuestionFormat, 2), c.answer,
                                text(Text::Title));
        // close() returns true for either answer: the question is about the marked messages, not
        // about whether the window may go.
        EXPECT_TRUE(window->close());
        EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
        EXPECT_FALSE(window->state().IsConnected);
        EXPECT_EQ(window->finishRun(), 0);
    }
}

TEST_F(MainWindowTest, ACloseRequestDuringAListingAsksTheCancelQuestionInstead) {
    {  // No: the listing goes on and the window stays.
        ScriptedPeer peer(listing(messages(2), {C("QUIT\r\n"), S("+OK\r\n")}));
        writeAccounts({peer.address()});
        auto window = start();
        // Starts as true so that the check fails if the hook is never called and no close request
        // was made.
        bool closed = true;
        // The hook runs while the listing is being fetched, so the close request arrives in the
        // middle of an operation. That operation asks whether to cancel, and the window itself
        // refuses to close.
        log.onPump = [&] {
            log.onPump = nullptr;
            closed = window->close();
        };
        DialogScript script;
        script.expectMessageBox(kStyleQuestion, text(Text::CancelQuestion), kAnswerNo,
                                text(Text::Title));
        // With No as the answer the listing finishes as if nothing had happened, with both rows.
        connect(*window, 2);
        EXPECT_FALSE(closed);
        window->BClose->click();
        EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
    }
    {  // Yes, between two messages: the listing stops without QUIT.
        // Two messages announced, the second never sent.
        std::vector<PeerStep> steps = listing(messages(2));
        // Takes off the four steps of the second message: 15 steps become 11, the last being the
        // header of the first message. After that the peer falls silent.
        steps.resize(steps.size() - 4);
        steps.push_back(test::Stall());
        ScriptedPeer peer(steps);
        writeAccounts({peer.address()});
        auto window = start();
        log.onPump = [&] {
            // Waits until the first message is in the list, so that the question falls between two
            // messages and not into the login.
            if (window->state().MessageList.itemCount() < 1) return;
            log.onPump = nullptr;
            // Yes cancels the listing only. The close request itself is still refused, so the
            // window has to be closed again by the user.
            EXPECT_FALSE(window->close());
        };
        DialogScript script;
        script.expectMessageBox(kStyleQuestion, text(Text::CancelQuestion), kAnswerYes,
                                text(Text::Title));
        window->BConnect->click();
        EXPECT_FALSE(window->state().IsConnected);
        EXPECT_FALSE(window->state().Client);
        peer.playedToTheEnd();
        // The result of the line above is not looked at; what counts is what the peer received,
        // and a cancelled listing must not end with QUIT.
        EXPECT_EQ(peer.received().find("QUIT"), std::string::npos) << peer.received();
    }
}

TEST_F(MainWindowTest, FocusIntoTheListLeavesNoRowFocusedUntilOneIsPicked) {
    ScriptedPeer peer(listing(messages(3)));
    writeAccounts({peer.address()});
    auto window = start();
    connect(*window, 3);
    // A fresh listing has no current row, which the rest of the test starts from.
    ASSERT_EQ(window->LVMsg->currentItem(), nullptr);
    QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
    // Qt's item views make the first row current when they get the focus and have none. The window
    // must prevent that, or a key pressed next would mark a message nobody picked.
    QCoreApplication::sendEvent(window->LVMsg, &focusIn);
    EXPECT_EQ(window->LVMsg->currentItem(), nullptr);
    window->MarkUnmarkforDelete1->trigger();  // F4 has no row to act on
    EXPECT_EQ(countMarked(window->state().MessageList), 0);
    // A row the user picked stays the focused one.
    window->LVMsg->setCurrentItem(window->LVMsg->topLevelItem(1));
    // The guard may only hold back the automatic choice; a current row that was there before
    // stays.
    QCoreApplication::sendEvent(window->LVMsg, &focusIn);
    EXPECT_EQ(window->LVMsg->currentItem(), window->LVMsg->topLevelItem(1));
}

TEST_F(MainWindowTest, AWheelTurnOverTheAccountSelectorChangesNothing) {
    writeAccounts({"127.0.0.1:1", "127.0.0.1:2", "127.0.0.1:3"});
    auto window = start();
    DialogScript script;  // a reconnection would come with a question or a failure
    // The middle one of three entries, so that a turn in either direction would have somewhere to
    // go.
    window->CBAcc->setCurrentIndex(1);
    window->state().Settings.currentAccount = 1;
    // 120 is one notch of an ordinary wheel in Qt's units, and the sign gives the direction. A
    // plain QComboBox would step to the next or previous entry, which here would mean another
    // account.
    for (int turn : {-120, 120}) {
        const QPointF at(5, 5);
        QWheelEvent wheel(at, window->CBAcc->mapToGlobal(at), QPoint(), QPoint(0, turn),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window->CBAcc, &wheel);
        EXPECT_EQ(window->CBAcc->currentIndex(), 1);
    }
    EXPECT_EQ(window->state().Settings.currentAccount, 1);
    EXPECT_EQ(log.operations, 0);
    // Strong focus takes Tab and mouse clicks but not the wheel, so turning it does not move the
    // focus here either.
    EXPECT_EQ(window->CBAcc->focusPolicy(), Qt::StrongFocus);
}

TEST_F(MainWindowTest, AFailedSaveIsShownAndKeepsTheOldFileAndExitThenEndsWithStatusOne) {
    writeAccounts({"a.example"});
    const std::string accounts = config.file(text(Text::AccountsFileName));
    const std::string filters = config.file(text(Text::FiltersFileName));
    const std::string before = test::readFileBytes(accounts);
    auto window = start();
    DialogScript script;
    {
        // While this lives, a file cannot grow past 10 bytes, and a write beyond that fails with
        // EFBIG, the error the boxes below must show.
        test::FileSizeLimit limit(10);  // as a full disk would
        script.onNextDialog([](QDialog& dialog) { static_cast<TFOptions&>(dialog).BOk->click(); });
        script.expectMessageBox(kStyleExclamation, saveFailedText(accounts, EFBIG), kAnswerOk,
                                text(Text::Title));
        window->Options1->trigger();
        script.onNextDialog([](QDialog& dialog) { static_cast<TFEFilter&>(dialog).BOk->click(); });
        script.expectMessageBox(kStyleExclamation, saveFailedText(filters, EFBIG), kAnswerOk,
                                text(Text::Title));
        window->EnableDisableFilters1->trigger();
        EXPECT_TRUE(script.finished());
        // A failed save must leave the old file as it was, and a file that did not exist before
        // must not appear half written.
        EXPECT_EQ(test::readFileBytes(accounts), before);
        EXPECT_FALSE(std::filesystem::exists(filters));

        window->state().Settings.currentAccount = 0;
        script.expectMessageBox(kStyleExclamation, saveFailedText(accounts, EFBIG), kAnswerOk,
                                text(Text::Title));
        // Closing saves once more and fails again, but the window still goes: the user is told and
        // not held back.
        EXPECT_TRUE(window->close());
        EXPECT_TRUE(script.finished());  // the box came while the window was still there
    }
    // The limit is lifted by now, so a new save would succeed. The 1 has to come from the
    // remembered failure at closing.
    EXPECT_EQ(window->finishRun(), 1);
    window.reset();  // no second save, no second box
    EXPECT_EQ(test::readFileBytes(accounts), before);
    // Only the accounts file is left in the directory, so the failed saves have cleaned up
    // whatever they wrote on the way.
    EXPECT_EQ(test::directoryEntries(config.path()),
              std::vector<std::string>{text(Text::AccountsFileName)});
}

TEST_F(MainWindowTest, TheMessageViewerIsAFixedSizeDialog) {
    TFViewMsg viewer;
    // Equal minimum and maximum sizes are what keeps a Qt window from being resized.
    EXPECT_EQ(viewer.minimumSize(), QSize(357, 176));
    EXPECT_EQ(viewer.maximumSize(), QSize(357, 176));
}

}  // namespace
}  // namespace postvane
