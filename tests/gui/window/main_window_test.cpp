// The main window itself: its layout, menus, bars, selector and list, and how its state follows the
// connection.
#include "gui/window/main_window_fixture.h"

namespace postvane::window_test {
namespace {

TEST_F(MainWindowTest, LayoutMenusAndTheirShortcuts) {
    writeAccounts({"pop.example.com"});
    auto window = start();
    // The original's five columns come first, as they were; the reason and
    // the learned score follow.
    EXPECT_EQ(controlsOf(window).LVMsg->columnCount(), 7);
    // Widths and captions are parallel arrays indexed by column, so they must stay in step with
    // each other and with the loop's limit of five.
    const int widths[] = {43, 160, 70, 100, 500};
    const char* captions[] = {"Delete", "From:", "Size", "Date", "Subject"};
    for (int column = 0; column < 5; ++column) {
        EXPECT_EQ(controlsOf(window).LVMsg->columnWidth(column), widths[column]);
        EXPECT_EQ(controlsOf(window).LVMsg->headerItem()->text(column), captions[column]);
    }
    EXPECT_FALSE(controlsOf(window).LVMsg->rootIsDecorated());
    EXPECT_EQ(controlsOf(window).LVMsg->selectionMode(), QAbstractItemView::ExtendedSelection);
    EXPECT_EQ(controlsOf(window).LVMsg->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(controlsOf(window).BB->height(), 45);
    EXPECT_EQ(controlsOf(window).BConnect->toolTip(), "Connect to server and get messages");
    EXPECT_EQ(controlsOf(window).BClose->toolTip(), "Close conection");
    EXPECT_EQ(controlsOf(window).BRemove->toolTip(), "Delete marked messages.");
    EXPECT_FALSE(controlsOf(window).BConnect->icon().isNull());
    // The label is looked up by its type, not by a name. It is checked for null first, although
    // the next line would still dereference it after a failed expectation.
    EXPECT_NE(controlsOf(window).StatusBar1->findChild<QLabel*>(), nullptr);
    EXPECT_EQ(controlsOf(window).StatusBar1->findChild<QLabel*>()->text(), "For Help Press F1");

    struct Item {
        QAction* action;
        const char* caption;
        QKeySequence shortcut;
    };
    // An empty shortcut in this table is a check too: it pins that the command has no key of its
    // own. The ampersands are part of the compared text, since they set the menu's access keys.
    for (const Item& item :
         {Item{controlsOf(window).Connect1, "&Open Connection", Qt::Key_F2},
          Item{controlsOf(window).CloseConnection1, "&Close Connection", Qt::Key_F9},
          Item{controlsOf(window).Exit1, "&Exit", Qt::ALT | Qt::Key_F4},
          Item{controlsOf(window).ViewEmail1, "&View Email", Qt::Key_F3},
          Item{controlsOf(window).ViewHeaders1, "View &Headers", Qt::SHIFT | Qt::Key_F3},
          Item{controlsOf(window).MarkUnmarkforDelete1, "&Mark/Unmark for Delete", Qt::Key_F4},
          Item{controlsOf(window).ApplyFilterstoCurrentMessages1,
               "Apply Filters to Current Messages", Qt::Key_F5},
          Item{controlsOf(window).RemoveEmail, "&Remove Marked Messages", Qt::Key_F8},
          Item{controlsOf(window).BannedDomains1, "Banned Domains", {}},
          Item{controlsOf(window).Options1, "&Preferences", Qt::CTRL | Qt::Key_O},
          Item{controlsOf(window).Contents1, "&Index", Qt::Key_F1},
          Item{controlsOf(window).Companyhomepage1, "&Company home Page", {}},
          Item{controlsOf(window).About1, "&About ...", Qt::CTRL | Qt::Key_A},
          Item{controlsOf(window).POPViewHeaders, "View &Headers", Qt::SHIFT | Qt::Key_F3},
          Item{controlsOf(window).PopupBanned, "&Banned Domains", {}}}) {
        EXPECT_EQ(item.action->text(), item.caption);
        EXPECT_EQ(item.action->shortcut(), item.shortcut) << item.caption;
    }
    EXPECT_EQ(controlsOf(window).Setup1->title(), "&Options");
    EXPECT_EQ(controlsOf(window).PopupMenu1->actions().size(), 11);
    EXPECT_EQ(controlsOf(window).PopupFilter->actions().size(), 4);
    EXPECT_EQ(helpContextOf(controlsOf(window).Removemarkedmessages1), kHelpContextMain);
    EXPECT_EQ(helpContextOf(controlsOf(window).PopupRules), kHelpContextMain);
}

TEST_F(MainWindowTest, CommandStatesCaptionAndCellsFollowTheConnection) {
    // The sizes sit at the edges of the display format. 1023 is still shown in bytes and 1024
    // becomes 1.0 Kb. 2047 / 1024 is 1.999 and 10239 / 1024 is 9.999, yet they show as 1.9 and
    // 9.9, so the decimal is cut off, not rounded. The last message has percent signs in its
    // sender and subject, which would be garbled if header text were ever used as a format string.
    std::vector<Message> list = {{1023, headerOf(1)},
                                 {1024, headerOf(2, "Sat, 31 Dec 2022 23:59:59 +0000")},
                                 {2047, headerOf(3, "")},  // no Date field
                                 {10239,
                                  "From: 100% <x%s@example.com>\r\nSubject: %d %n\r\n"
                                  "Date: Mon, 1 Jan 2001 0:0:0 GMT\r\n"}};
    ScriptedPeer peer(listing(list, {C("QUIT\r\n"), S("+OK bye\r\n")}));
    writeAccounts({peer.address()});
    auto window = start();
    EXPECT_EQ(window->windowTitle().toStdString(), "Postvane - " + text(Text::NotConnected));
    // Comparing whole vectors checks the number of commands in each group as well as their states.
    // The three groups are those that need a connection, those that need there to be none, and
    // those that do not depend on it.
    EXPECT_EQ(connectedCommands(*window), std::vector<bool>(15, false));
    EXPECT_EQ(disconnectedCommands(*window), std::vector<bool>(3, true));
    EXPECT_EQ(always(*window), std::vector<bool>(5, true));
    EXPECT_EQ(controlsOf(window).GBMsg->title(), "");

    connect(*window, 4);
    EXPECT_EQ(connectedCommands(*window), std::vector<bool>(15, true));
    EXPECT_EQ(disconnectedCommands(*window), std::vector<bool>(3, false));
    EXPECT_EQ(always(*window), std::vector<bool>(5, true));
    EXPECT_EQ(window->windowTitle().toStdString(), "Postvane - " + peer.address());
    EXPECT_EQ(controlsOf(window).GBMsg->title(), "Messages on the server: 4");
    EXPECT_EQ(log.titles, std::vector<std::string>{text(Text::ListTitle)});

    EXPECT_EQ(cell(*window, 0, kColumnSize), "1023 b");
    EXPECT_EQ(cell(*window, 1, kColumnSize), "1.0 Kb");
    EXPECT_EQ(cell(*window, 2, kColumnSize), "1.9 Kb");
    EXPECT_EQ(cell(*window, 3, kColumnSize), "9.9 Kb");
    EXPECT_EQ(cell(*window, 0, kColumnDate), "5 Mar 1999 - 9:5:7");
    // Together with the line above this fixes the date format: the numbers are not padded with
    // zeros, and two-digit ones are shown in full.
    EXPECT_EQ(cell(*window, 1, kColumnDate), "31 Dec 2022 - 23:59:59");
    EXPECT_EQ(cell(*window, 2, kColumnDate).toStdString(), text(Text::NoDate));
    EXPECT_EQ(cell(*window, 0, kColumnFrom), "sender1@example.com");
    EXPECT_EQ(cell(*window, 3, kColumnFrom), "100% <x%s@example.com>");
    EXPECT_EQ(cell(*window, 3, kColumnSubject), "%d %n");
    EXPECT_EQ(cell(*window, 0, kColumnDelete).toStdString(), text(Text::Unmarked));
    test::saveScreenshot(*window, "TFMain");

    // Closing sends the QUIT at the end of the peer's script and must bring back every state
    // checked before the connection: the empty list, the command states, the group title and the
    // caption.
    controlsOf(window).CloseConnection1->trigger();
    EXPECT_FALSE(window->session().connected());
    EXPECT_EQ(controlsOf(window).LVMsg->topLevelItemCount(), 0);
    EXPECT_EQ(connectedCommands(*window), std::vector<bool>(15, false));
    EXPECT_EQ(disconnectedCommands(*window), std::vector<bool>(3, true));
    EXPECT_EQ(controlsOf(window).GBMsg->title(), "");
    EXPECT_EQ(window->windowTitle().toStdString(), "Postvane - " + text(Text::NotConnected));
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
}

TEST_F(MainWindowTest, FromAndSubjectColumnsShowEncodedWordsDecoded) {
    // Three cases in one listing: encoded words in Base64 and in the Q encoding with two character
    // sets, an encoded word inside quotes and another inside an address, and a character that is
    // split between two words.
    std::vector<Message> list = {
        {100,
         "From: =?UTF-8?B?w4RubmUgQmVpc3BpZWw=?= <anne@example.com>\r\n"
         "Subject: =?iso-8859-1?q?Caf=E9_au_lait?= =?UTF-8?Q?_=E2=98=95?=\r\n"},
        {200,
         "From: \"=?UTF-8?Q?kept?=\" <=?UTF-8?Q?x?=@example.com>\r\nSubject: Gr\xfc\xdf"
         "e\r\n"},
        // "été" with its first character split across two Base64 words.
        {300, "From: b@example.com\r\nSubject: =?UTF-8?B?ww==?= =?UTF-8?B?qXTDqQ==?=\r\n"}};
    ScriptedPeer peer(listing(list, {C("QUIT\r\n"), S("+OK bye\r\n")}));
    writeAccounts({peer.address()});
    auto window = start();
    connect(*window, 3);

    EXPECT_EQ(cell(*window, 0, kColumnFrom), QString::fromUtf8("Änne Beispiel <anne@example.com>"));
    // White space between two adjacent encoded words is dropped, so the space before the last
    // character comes from the underscore that opens the second word.
    EXPECT_EQ(cell(*window, 0, kColumnSubject), QString::fromUtf8("Café au lait ☕"));
    // Words in a quoted display name are decoded; the address stays as sent.
    EXPECT_EQ(cell(*window, 1, kColumnFrom), "\"kept\" <=?UTF-8?Q?x?=@example.com>");
    // The subject is sent as raw bytes, FC and DF, without any encoding declared. They are not
    // valid UTF-8, so they have to be read as single-byte characters to give these letters.
    EXPECT_EQ(cell(*window, 1, kColumnSubject), QString::fromUtf8("Grüße"));
    // The first word decodes to the lone byte C3 and the second to A9 74 C3 A9. Only when the
    // bytes are joined before they are converted does C3 A9 become one letter; converting each
    // word alone would spoil the first character.
    EXPECT_EQ(cell(*window, 2, kColumnSubject), QString::fromUtf8("été"));
    // The filters and the files go on working on the bytes the server sent.
    const MessageSummary& first = *window->session().messages().itemAt(0);
    EXPECT_EQ(first.sender, "=?UTF-8?B?w4RubmUgQmVpc3BpZWw=?= <anne@example.com>");
    EXPECT_EQ(first.subject, "=?iso-8859-1?q?Caf=E9_au_lait?= =?UTF-8?Q?_=E2=98=95?=");
    // The literal is split after the second escape because a hex escape takes in all the hex
    // digits that follow, and the final e is one of them.
    EXPECT_EQ(window->session().messages().itemAt(1)->subject,
              "Gr\xfc\xdf"
              "e");

    controlsOf(window).CloseConnection1->trigger();
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
}

TEST_F(MainWindowTest, ToolbarAndStatusbarHideAndComeBackAtTheirHeight) {
    writeAccounts({"pop.example.com"});
    auto window = start();
    // A child widget counts as visible only while its window is shown, so without this the checks
    // for visible bars would fail regardless of the commands.
    window->show();
    controlsOf(window).ViewToolbar1->trigger();
    EXPECT_FALSE(controlsOf(window).ViewToolbar1->isChecked());
    EXPECT_FALSE(controlsOf(window).BB->isVisible());
    controlsOf(window).ViewToolbar1->trigger();
    EXPECT_TRUE(controlsOf(window).ViewToolbar1->isChecked());
    EXPECT_TRUE(controlsOf(window).BB->isVisible());
    EXPECT_EQ(controlsOf(window).BB->height(), 45);
    // The status bar is toggled through the handler itself, whereas the toolbar above goes through
    // its menu action.
    window->ViewStatusbar1Click();
    EXPECT_FALSE(controlsOf(window).StatusBar1->isVisible());
    window->ViewStatusbar1Click();
    EXPECT_TRUE(controlsOf(window).StatusBar1->isVisible());
    EXPECT_GE(controlsOf(window).StatusBar1->height(), 19);
}

TEST_F(MainWindowTest, AccountSelectorShowsTheAccountsAndTheCurrentOne) {
    writeAccounts({"a.example", "b.example", "c.example"});
    {
        Settings settings = newSettings();
        ASSERT_EQ(loadSettings(config.file(text(Text::AccountsFileName)), settings), 1);
        // The last valid index for three accounts. A selector that always started at the first
        // account would not pass with it.
        settings.currentAccount = 2;
        settings.showAboutAtStart = false;
        ASSERT_TRUE(saveSettings(config.file(text(Text::AccountsFileName)), settings).succeeded());
    }
    auto window = start();
    ASSERT_EQ(controlsOf(window).CBAcc->count(), 3);
    EXPECT_EQ(controlsOf(window).CBAcc->itemText(0), "Account 1");
    EXPECT_EQ(controlsOf(window).CBAcc->currentIndex(), 2);
    // The list is emptied while the current account is still 2. Refilling must then select nothing
    // instead of using the index that has become invalid.
    window->session().settings().accounts.clearList();
    window->FillAccountSelector();
    EXPECT_EQ(controlsOf(window).CBAcc->count(), 0);
    EXPECT_EQ(controlsOf(window).CBAcc->currentIndex(), -1);
}

// Keeps every activation event from `window` while it lives.
class ActivationBlocker : public QObject {
public:
    // A filter on the application sees an event before the receiving widget does, and before
    // filters installed on that widget. The window therefore has no chance to notice the
    // activation.
    explicit ActivationBlocker(QWidget* window) : window_(window) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    // In the test below the blocker is declared after the window, so it is destroyed first and
    // never compares against a window that has gone.
    ~ActivationBlocker() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Returning false lets the event go on as usual, returning true ends its delivery. Only
        // activations of this one window are held back.
        if (watched != window_ || event->type() != QEvent::WindowActivate) return false;
        ++blocked;
        return true;
    }
    // Counts the events held back, so that a test can tell a blocked activation from one that
    // never came.
    int blocked = 0;

private:
    // Not owned, and used only for comparing addresses.
    QWidget* window_;
};

TEST_F(MainWindowTest, AWindowShownWithoutActivationStillLoadsAndCentresOnTheScreen) {
    writeAccounts({"a.example", "b.example"});
    auto window = std::make_unique<TFMain>(StartOptions{config.path().string()});
    // As under a desktop that opens the window in the background: the window
    // never hears of an activation.
    ActivationBlocker blocker(window.get());
    window->show();
    // With the activation event withheld, loading has to be set off by something else that follows
    // from showing the window.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->firstActivation(); }, 5000));
    // Without this check the test would also pass if no activation had been sent, and would then
    // say nothing about the blocking.
    EXPECT_GT(blocker.blocked, 0);
    EXPECT_EQ(controlsOf(window).CBAcc->count(), 2);
    // The available area leaves out panels and task bars, so its centre can differ from that of
    // the full screen.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The frame is what is centred; rounding and the frame's width allow a
    // few pixels either way.
    const QPoint offset = window->frameGeometry().center() - screen.center();
    EXPECT_LE(std::abs(offset.x()), 3) << offset.x();
    EXPECT_LE(std::abs(offset.y()), 3) << offset.y();
}

TEST_F(MainWindowTest, FocusIntoTheListLeavesNoRowFocusedUntilOneIsPicked) {
    ScriptedPeer peer(listing(messages(3)));
    writeAccounts({peer.address()});
    auto window = start();
    connect(*window, 3);
    ASSERT_EQ(controlsOf(window).LVMsg->currentItem(), nullptr);
    // The event is sent straight to the list, so the test does not depend on the desktop granting
    // real keyboard focus. Qt's item views react to gaining focus without a current row by
    // choosing one, and that is what must not show here.
    QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(controlsOf(window).LVMsg, &focusIn);
    EXPECT_EQ(controlsOf(window).LVMsg->currentItem(), nullptr);
    // A row made current behind the user's back would be marked for deletion by this command,
    // which is the harm in letting focus pick one.
    controlsOf(window).MarkUnmarkforDelete1->trigger();  // F4 has no row to act on
    EXPECT_EQ(countMarked(window->session().messages()), 0);
    // A row the user picked stays the focused one.
    controlsOf(window).LVMsg->setCurrentItem(controlsOf(window).LVMsg->topLevelItem(1));
    // The second focus event must leave a valid choice alone. Clearing the current row on every
    // focus event would satisfy the first half of the test but fail here.
    QCoreApplication::sendEvent(controlsOf(window).LVMsg, &focusIn);
    EXPECT_EQ(controlsOf(window).LVMsg->currentItem(), controlsOf(window).LVMsg->topLevelItem(1));
}

TEST_F(MainWindowTest, AWheelTurnOverTheAccountSelectorChangesNothing) {
    writeAccounts({"127.0.0.1:1", "127.0.0.1:2", "127.0.0.1:3"});
    auto window = start();
    DialogScript script;  // a reconnection would come with a question or a failure
    // The middle of three entries leaves room in both directions. At either end, a turn that did
    // work could go unnoticed because there is nowhere to go.
    controlsOf(window).CBAcc->setCurrentIndex(1);
    window->session().settings().currentAccount = 1;
    // One wheel notch down and one up, in Qt's units of an eighth of a degree: 120 stands for 15
    // degrees.
    for (int turn : {-120, 120}) {
        const QPointF at(5, 5);
        QWheelEvent wheel(at, controlsOf(window).CBAcc->mapToGlobal(at), QPoint(), QPoint(0, turn),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(controlsOf(window).CBAcc, &wheel);
        EXPECT_EQ(controlsOf(window).CBAcc->currentIndex(), 1);
    }
    EXPECT_EQ(window->session().settings().currentAccount, 1);
    // The selector keeping its index is not enough; no operation may have been started either,
    // since a change of account would mean a reconnection.
    EXPECT_EQ(log.operations, 0);
    // Strong focus accepts the Tab key and clicks but not the wheel, so turning it over the
    // selector does not draw the focus there.
    EXPECT_EQ(controlsOf(window).CBAcc->focusPolicy(), Qt::StrongFocus);
}

TEST_F(MainWindowTest, TheMessageViewerIsAFixedSizeDialog) {
    TFViewMsg viewer;
    // Equal minimum and maximum sizes are what stop the user from resizing the dialog, so both
    // have to be changed together.
    EXPECT_EQ(viewer.minimumSize(), QSize(357, 176));
    EXPECT_EQ(viewer.maximumSize(), QSize(357, 176));
}

}  // namespace
}  // namespace postvane::window_test
