// The message commands: marking by hand, by key and by sender, removing, viewing a message and its
// headers.
#include "gui/window/main_window_fixture.h"

namespace postvane::window_test {
namespace {

// The commands take the selected rows as their targets and fall back on the focused row only when
// no row is selected. The test therefore sets focus and selection apart from each other and reads
// the marks from the message list behind the rows.
TEST_F(MainWindowTest, MarkUnmarkSwitchesEachSelectedRowElseTheFocusedRow) {
    ScriptedPeer peer(listing(messages(4), {C("QUIT\r\n"), S("+OK\r\n")}));
    writeAccounts({peer.address()});
    auto window = start();
    connect(*window, 4);
    MessageList& list = window->session().messages();
    // The mark is set in the list itself, behind the window's back, so RefreshMessageList has to
    // follow before the rows can show it.
    list.itemAt(0)->mark = DeletionMark::MarkedForDeletion;
    window->RefreshMessageList();

    // Rows 1 and 3 selected, row 1 marked: each switches on its own.
    controlsOf(window).LVMsg->topLevelItem(0)->setSelected(true);
    controlsOf(window).LVMsg->topLevelItem(2)->setSelected(true);
    // NoUpdate moves the focus to row index 3 and leaves the selection alone. Without it, setting
    // the current item could also change which rows are selected, and the check that a focused but
    // unselected row stays unmarked would prove nothing.
    controlsOf(window).LVMsg->setCurrentItem(controlsOf(window).LVMsg->topLevelItem(3), 0,
                                             QItemSelectionModel::NoUpdate);
    controlsOf(window).BMark->click();
    EXPECT_EQ(list.itemAt(0)->mark, DeletionMark::Unmarked);
    EXPECT_EQ(list.itemAt(2)->mark, DeletionMark::MarkedForDeletion);
    EXPECT_EQ(list.itemAt(3)->mark, DeletionMark::Unmarked);  // focused but not selected
    EXPECT_EQ(cell(*window, 0, kColumnDelete).toStdString(), text(Text::Unmarked));
    EXPECT_EQ(cell(*window, 2, kColumnDelete).toStdString(), text(Text::Marked));

    // Nothing selected: the focused row switches.
    controlsOf(window).LVMsg->clearSelection();
    controlsOf(window).MarkUnmarkforDelete1->trigger();
    EXPECT_EQ(list.itemAt(3)->mark, DeletionMark::MarkedForDeletion);
    // Index 2 from the button and index 3 from the menu item: index 0 was unmarked by the first
    // switch.
    EXPECT_EQ(countMarked(list), 2);

    // The refresh keeps the focused row but not the selection.
    controlsOf(window).LVMsg->topLevelItem(1)->setSelected(true);
    // Row index 1 is selected just before, so that the refresh has a selection to lose; the focus
    // is still on index 3 from the step above.
    window->RefreshMessageList();
    EXPECT_EQ(
        controlsOf(window).LVMsg->indexOfTopLevelItem(controlsOf(window).LVMsg->currentItem()), 3);
    EXPECT_TRUE(controlsOf(window).LVMsg->selectedItems().isEmpty());

    // Neither focus nor selection: nothing happens.
    controlsOf(window).LVMsg->setCurrentItem(nullptr);
    // Focus and selection are separate in the tree widget, so both are cleared; a row left in
    // either one would be switched and the count would move away from 2.
    controlsOf(window).LVMsg->clearSelection();
    controlsOf(window).BMark->click();
    EXPECT_EQ(countMarked(list), 2);

    DialogScript script;
    // Two messages are still marked, so closing asks first. With No the marks are not carried out:
    // the peer's script holds QUIT and no DELE, and a DELE would not match it.
    script.expectMessageBox(kStyleQuestion, withCount(Text::CloseQuestionFormat, 2), kAnswerNo,
                            text(Text::Title));
    controlsOf(window).BClose->click();
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
}

// Insert does two things in a row: it switches the mark of the focused row, then moves focus and
// selection one row down. On the last row the second step has nowhere to go, so repeated presses
// switch that same row back and forth.
TEST_F(MainWindowTest, InsertSwitchesTheFocusedRowAndWalksDownStayingOnTheLastRow) {
    ScriptedPeer peer(listing(messages(3)));
    writeAccounts({peer.address()});
    auto window = start();
    connect(*window, 3);
    MessageList& list = window->session().messages();
    QTreeWidget* rows = controlsOf(window).LVMsg;

    // No selection flag here, unlike where the focus alone is moved: the row has to start out
    // selected for the later check that the selection leaves it.
    rows->setCurrentItem(rows->topLevelItem(1));  // focused and selected
    QTest::keyClick(rows, Qt::Key_Insert);
    EXPECT_EQ(list.itemAt(1)->mark, DeletionMark::MarkedForDeletion);
    EXPECT_FALSE(rows->topLevelItem(1)->isSelected());
    EXPECT_EQ(rows->currentItem(), rows->topLevelItem(2));
    EXPECT_TRUE(rows->topLevelItem(2)->isSelected());

    QTest::keyClick(rows, Qt::Key_Insert);  // on the last row
    EXPECT_EQ(list.itemAt(2)->mark, DeletionMark::MarkedForDeletion);
    EXPECT_EQ(rows->currentItem(), rows->topLevelItem(2));
    EXPECT_TRUE(rows->topLevelItem(2)->isSelected());
    EXPECT_EQ(cell(*window, 2, kColumnDelete).toStdString(), text(Text::Marked));

    QTest::keyClick(rows, Qt::Key_Insert);  // again: unmarked, still the last row
    EXPECT_EQ(list.itemAt(2)->mark, DeletionMark::Unmarked);
    EXPECT_TRUE(rows->topLevelItem(2)->isSelected());
}

// The key switches marks first and asks afterwards, so the question counts what is marked after
// the switch. The peer expects DELE only for messages 1 and 3, and only once, which shows that the
// cancelled round sent nothing.
TEST_F(MainWindowTest, DeleteKeySwitchesTheSelectedRowsThenAsksAboutAllMarked) {
    ScriptedPeer peer(listing(messages(3), {C("DELE 1\r\n"), S("+OK\r\n"), C("DELE 3\r\n"),
                                            S("+OK\r\n"), C("QUIT\r\n"), S("+OK\r\n")}));
    writeAccounts({peer.address()});
    auto window = start();
    connect(*window, 3);
    MessageList& list = window->session().messages();
    QTreeWidget* rows = controlsOf(window).LVMsg;
    list.itemAt(0)->mark = DeletionMark::MarkedForDeletion;

    DialogScript script;
    // Delete on the marked row alone unmarks it: then nothing is marked.
    rows->setCurrentItem(rows->topLevelItem(0));
    // The expected box is registered before the key press, because the box opens and must be
    // answered while keyClick is still running.
    script.expectMessageBox(kStyleInformation, text(Text::NothingMarked), kAnswerOk,
                            text(Text::Title));
    QTest::keyClick(rows, Qt::Key_Delete);
    EXPECT_EQ(countMarked(list), 0);

    // Rows 1 and 3: both marked, asked with 2, Cancel keeps everything.
    rows->topLevelItem(2)->setSelected(true);
    // Both rows are unmarked at this point, so the switch marks them both and the question names
    // 2. A row that was already marked would have lost its mark instead.
    rows->topLevelItem(0)->setSelected(true);
    script.expectMessageBox(kStyleThreeWay, withCount(Text::RemoveQuestionFormat, 2), kAnswerCancel,
                            text(Text::Title));
    QTest::keyClick(rows, Qt::Key_Delete);
    // Cancel stops the removal but does not undo the switch: both marks stay, and the next command
    // relies on them.
    EXPECT_EQ(countMarked(list), 2);
    EXPECT_EQ(rows->topLevelItemCount(), 3);

    // Remove marked with Yes deletes them: they leave the list at once.
    script.expectMessageBox(kStyleThreeWay, withCount(Text::RemoveQuestionFormat, 2), kAnswerYes,
                            text(Text::Title));
    // This command asks about the marks as they are, without switching the selected rows first;
    // otherwise the two marks would be gone and the question would not say 2.
    controlsOf(window).RemoveEmail->trigger();
    // An assertion, because the next check reads row 0. Of the three messages only the second is
    // left, and it has moved up to that row.
    ASSERT_EQ(rows->topLevelItemCount(), 1);
    EXPECT_EQ(cell(*window, 0, kColumnSubject), "Subject 2");
    EXPECT_EQ(controlsOf(window).GBMsg->title(), "Messages on the server: 1");
    EXPECT_TRUE(window->session().connected());

    controlsOf(window).CloseConnection2->trigger();  // nothing marked: no question
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
    EXPECT_TRUE(script.finished());
}

TEST_F(MainWindowTest, RemoveWithNothingMarkedSaysSoWithoutContactingTheServer) {
    ScriptedPeer peer(listing(messages(2), {C("QUIT\r\n"), S("+OK\r\n")}));
    writeAccounts({peer.address()});
    auto window = start();
    connect(*window, 2);
    // The listing has already been counted, so the test compares with the count at this moment and
    // not with zero.
    const int before = log.operations;
    DialogScript script;
    script.expectMessageBox(kStyleInformation, text(Text::NothingMarked), kAnswerOk,
                            text(Text::Title));
    controlsOf(window).BRemove->click();
    EXPECT_EQ(log.operations, before);
    controlsOf(window).Exit1->trigger();  // closes the connection with QUIT, then the window
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindowTest, ViewingAMessageTwiceFetchesItOnceAndHeadersNeedNoRequest) {
    ScriptedPeer peer(listing(
        messages(2), {C("TOP 2 5\r\n"), S("+OK\r\n" + headerOf(2) + "\r\nHello there\r\n.\r\n"),
                      C("QUIT\r\n"), S("+OK\r\n")}));
    // The 5 is the number of body lines to fetch; it comes back as the last argument of the
    // scripted TOP 2 5.
    writeAccounts({peer.address()}, 5);
    auto window = start();
    connect(*window, 2);
    controlsOf(window).LVMsg->setCurrentItem(controlsOf(window).LVMsg->topLevelItem(1));
    std::vector<QString> shown;
    DialogScript script;
    // One handler serves all three viewers. It records caption and text joined by a bar, then
    // accepts the dialog so that the command that opened it can return.
    auto readAndClose = [&](QDialog& viewer) {
        shown.push_back(viewer.windowTitle() + "|" +
                        viewer.findChild<QPlainTextEdit*>("MMsg")->toPlainText());
        viewer.accept();
    };
    script.onNextDialog(readAndClose);
    script.onNextDialog(readAndClose);
    script.onNextDialog(readAndClose);
    controlsOf(window).BView->click();
    // The script holds a single TOP, so this second view has to be served from what the first one
    // fetched. The headers after it come from the listing.
    controlsOf(window).ViewMessage1->trigger();
    controlsOf(window).ViewHeaders1->trigger();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].toStdString(), text(Text::MessageViewerCaption) + "|Hello there");
    EXPECT_EQ(shown[1], shown[0]);
    EXPECT_TRUE(shown[2].startsWith(QString::fromStdString(text(Text::HeaderViewerCaption)) +
                                    "|From: sender2@example.com"));
    EXPECT_EQ(log.operations, 2);  // the listing and one retrieval
    controlsOf(window).BClose->click();
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
}

// The first lines of a message as its TOP reply brings them.
struct EncodedMessage {
    // Ends with the CR LF of its last field; the blank line that separates it from the body is
    // added where the reply is put together.
    std::string header;
    // Ends with CR LF, so that the closing dot of the reply stands on a line of its own.
    std::string body;
    // UTF-8 with plain line feeds, as the text box returns it.
    std::string readable;
};

// One case for each kind of decoding. In the second, =E9 becomes é and the = at the line's end
// joins the two lines, giving "brûlée et thé". In the third, the plain text part is chosen over
// the HTML one, and the closing boundary is absent, as in a message cut short by TOP.
const EncodedMessage kEncodedMessages[] = {
    {"From: a@example.org\r\nSubject: base64\r\nContent-Type: text/plain; charset=utf-8\r\n"
     "Content-Transfer-Encoding: base64\r\n",
     "R3LDvMOfZSBhdXMgS8O2bG4NClp3ZWl0ZSBaZWlsZQ0K\r\n", "Grüße aus Köln\nZweite Zeile"},
    {"From: b@example.org\r\nSubject: latin-1\r\nContent-Type: text/plain; "
     "charset=ISO-8859-1\r\nContent-Transfer-Encoding: quoted-printable\r\n",
     "Caf=E9 cr=E8me, br=FBl=E9e=\r\n et th=E9\r\n", "Café crème, brûlée et thé"},
    {"From: c@example.org\r\nSubject: alternative\r\nMIME-Version: 1.0\r\n"
     "Content-Type: multipart/alternative; boundary=\"=_next\"\r\n",
     "--=_next\r\nContent-Type: text/plain; charset=utf-8\r\n"
     "Content-Transfer-Encoding: 8bit\r\n\r\nPlain \xE2\x9C\x93\r\n--=_next\r\n"
     "Content-Type: text/html\r\n\r\n<p>HTML</p>\r\n",
     "Plain ✓"},
};

// What the viewer shows of lines sent with CR LF.
std::string withLineFeeds(std::string lines) {
    // Erasing the CR leaves the position on the LF, so the search goes on from there: "a\r\nb" is
    // found at 1, becomes "a\nb", and the next search ends the loop. A CR without an LF after it
    // stays.
    for (std::size_t at = lines.find("\r\n"); at != std::string::npos; at = lines.find("\r\n", at))
        lines.erase(at, 1);
    return lines;
}

TEST_F(MainWindowTest, ViewMessageShowsTheReadableTextAndRawTheBytesAsSent) {
    std::vector<Message> list;
    std::vector<PeerStep> previews;
    for (std::size_t i = 0; i < std::size(kEncodedMessages); ++i) {
        const EncodedMessage& message = kEncodedMessages[i];
        list.push_back({500, message.header});
        // The server numbers messages from 1 while the array starts at 0, so the first case asks
        // for TOP 1 5.
        previews.push_back(C("TOP " + std::to_string(i + 1) + " 5\r\n"));
        previews.push_back(S("+OK\r\n" + message.header + "\r\n" + message.body + ".\r\n"));
    }
    ScriptedPeer peer(listing(list, previews));
    writeAccounts({peer.address()}, 5);
    auto window = start();
    connect(*window, 3);
    std::vector<std::pair<QString, QString>> shown;  // readable, then raw
    DialogScript script;
    // The handlers are queued up front, one for each view command below. Each reads the viewer as
    // it opens, switches to raw and back, and so also shows that the switch loses nothing.
    for (std::size_t i = 0; i < std::size(kEncodedMessages); ++i) {
        script.onNextDialog([&](QDialog& viewer) {
            auto* box = viewer.findChild<QPlainTextEdit*>("MMsg");
            auto* raw = viewer.findChild<QCheckBox*>("CBRaw");
            EXPECT_TRUE(raw->isVisible());
            EXPECT_FALSE(raw->isChecked());
            const QString readable = box->toPlainText();
            raw->click();
            shown.emplace_back(readable, box->toPlainText());
            raw->click();  // and back
            EXPECT_EQ(box->toPlainText(), readable);
            viewer.accept();
        });
    }
    controlsOf(window).LVMsg->setCurrentItem(controlsOf(window).LVMsg->topLevelItem(0));
    controlsOf(window).BView->click();
    controlsOf(window).LVMsg->setCurrentItem(controlsOf(window).LVMsg->topLevelItem(1));
    // Each of the three messages is opened through a different command, so the button and both
    // menu items are covered by the same checks.
    controlsOf(window).ViewEmail1->trigger();
    controlsOf(window).LVMsg->setCurrentItem(controlsOf(window).LVMsg->topLevelItem(2));
    controlsOf(window).ViewMessage1->trigger();
    ASSERT_EQ(shown.size(), std::size(kEncodedMessages));
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const EncodedMessage& message = kEncodedMessages[i];
        EXPECT_EQ(shown[i].first.toStdString(), message.readable) << i;
        // The raw side is compared with the body exactly as sent, still encoded and including the
        // closing dot line; only the line ends differ.
        EXPECT_EQ(shown[i].second.toStdString(), withLineFeeds(message.body + ".\r\n")) << i;
    }

    // View headers stays raw, without the switch.
    script.onNextDialog([&](QDialog& viewer) {
        // The check box exists in this viewer too, merely hidden, so it can be looked up and asked
        // for its visibility.
        EXPECT_FALSE(viewer.findChild<QCheckBox*>("CBRaw")->isVisible());
        EXPECT_EQ(viewer.findChild<QPlainTextEdit*>("MMsg")->toPlainText().toStdString(),
                  withLineFeeds(kEncodedMessages[2].header + "\r\n.\r\n"));
        viewer.accept();
    });
    controlsOf(window).ViewHeaders1->trigger();
    EXPECT_TRUE(script.finished());
}

// After the listing the peer stalls instead of answering, so the preview can only end through
// Cancel. The window must then be back in its unconnected state: no messages, no rows, an empty
// title and the connection commands disabled.
TEST_F(MainWindowTest, ACancelledPreviewDropsTheConnection) {
    ScriptedPeer peer(listing(messages(2), {test::Stall()}));
    writeAccounts({peer.address()});
    auto window = start();
    connect(*window, 2);
    controlsOf(window).LVMsg->setCurrentItem(controlsOf(window).LVMsg->topLevelItem(0));
    DialogScript script;
    script.expectMessageBox(kStyleQuestion, text(Text::CancelQuestion), kAnswerYes,
                            text(Text::Title));
    // Set before the command is triggered, since the wait, the press and the question all take
    // place inside trigger().
    log.pressCancelAtNextPump = true;
    controlsOf(window).ViewEmail1->trigger();  // no viewer follows
    EXPECT_FALSE(window->session().connected());
    EXPECT_EQ(window->session().messages().itemCount(), 0);
    EXPECT_EQ(controlsOf(window).LVMsg->topLevelItemCount(), 0);
    EXPECT_EQ(connectedCommands(*window), std::vector<bool>(15, false));
    EXPECT_EQ(controlsOf(window).GBMsg->title(), "");
}

TEST_F(MainWindowTest, MarkBySenderWithTheKeypadKeys) {
    std::vector<Message> list = {{100, "From: a@spam.example\r\n"},
                                 {100, "From: b@friend.example\r\n"},
                                 {100, "From: c@spam.example\r\n"}};
    ScriptedPeer peer(listing(list));
    writeAccounts({peer.address()});
    auto window = start();
    connect(*window, 3);
    MessageList& messages = window->session().messages();
    DialogScript script;
    script.answerNextPrompt("spam.example");
    QTest::keyClick(controlsOf(window).LVMsg, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(countMarked(messages), 2);
    EXPECT_EQ(cell(*window, 2, kColumnDelete).toStdString(), text(Text::Marked));
    script.answerNextPrompt("nobody.example");  // matches no one: nothing changes
    QTest::keyClick(controlsOf(window).LVMsg, Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(countMarked(messages), 2);
    script.answerNextPrompt("a@spam.example");
    QTest::keyClick(controlsOf(window).LVMsg, Qt::Key_Minus, Qt::KeypadModifier);
    EXPECT_EQ(countMarked(messages), 1);
    EXPECT_EQ(messages.itemAt(0)->mark, DeletionMark::Unmarked);
    // The prompt that matched no one is counted as well, which puts the unmark prompt at index 2.
    ASSERT_EQ(script.prompts().size(), 3u);
    EXPECT_EQ(script.prompts()[0].caption, text(Text::MarkBySenderCaption));
    EXPECT_EQ(script.prompts()[2].caption, text(Text::UnmarkBySenderCaption));
    EXPECT_EQ(script.prompts()[0].helpContext, kHelpContextMain);
}

}  // namespace
}  // namespace postvane::window_test
