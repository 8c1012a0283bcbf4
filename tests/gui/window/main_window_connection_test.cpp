// The connection commands: open, list, close (with the close question and QUIT), the account
// selector.
#include "core/text/own_texts.h"
#include "gui/window/main_window_fixture.h"

namespace postvane::window_test {
namespace {

// With no messages the window does not stay connected: the connect command itself sends QUIT,
// shows the box and ends disconnected.
TEST_F(MainWindowTest, AnEmptyMailboxSendsQuitAndSaysSo) {
    ScriptedPeer peer(listing({}, {C("QUIT\r\n"), S("+OK bye\r\n")}));
    // The peer must exist before its address can be written as an account, and the accounts are in
    // place before the window starts. The other tests keep this order.
    writeAccounts({peer.address()});
    auto window = start();
    DialogScript script;
    // Expected boxes are registered before the command that raises them, because the connection
    // and its box run inside trigger().
    script.expectMessageBox(kStyleInformation, text(Text::NoMessages), kAnswerOk,
                            text(Text::Title));
    controlsOf(window).Connect1->trigger();
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
    EXPECT_FALSE(window->session().connected());
    // All 15 flags must be false, so no command that needs a connection stays enabled.
    EXPECT_EQ(connectedCommands(*window), std::vector<bool>(15, false));
}

// The session returns why the sign-in failed; the window says it in a box of
// its own, once the Processing dialog has gone, and stays disconnected.
TEST_F(MainWindowTest, ARefusedLoginIsToldInABoxAndLeavesTheWindowDisconnected) {
    // The refused CAPA is not fatal, and the client goes on to USER. The refused USER is: no PASS
    // follows, and the next command is QUIT.
    ScriptedPeer peer({S("+OK ready\r\n"), C("CAPA\r\n"), S("-ERR unknown command\r\n"),
                       C("USER bob\r\n"), S("-ERR no such user\r\n"), C("QUIT\r\n"), S("+OK\r\n")});
    writeAccounts({peer.address()});
    auto window = start();
    DialogScript script;
    script.expectMessageBox(kStyleInformation, text(Text::LoginFailed), kAnswerOk,
                            text(Text::Title));
    controlsOf(window).Connect1->trigger();
    EXPECT_TRUE(script.finished());
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
    EXPECT_FALSE(window->session().connected());
    EXPECT_EQ(connectedCommands(*window), std::vector<bool>(15, false));
}

TEST_F(MainWindowTest, CloseWithThreeMarkedAsksWithThreeAndNoQuitsWithoutDeleting) {
    ScriptedPeer peer(listing(messages(4), {C("QUIT\r\n"), S("+OK bye\r\n")}));
    writeAccounts({peer.address()});
    auto window = start();
    connect(*window, 4);
    // Indexes start at 0 and index 2 stays unmarked, so the 3 in the question can only be the
    // count of marks, not the 4 messages listed.
    for (int index : {0, 1, 3})
        window->session().messages().itemAt(index)->mark = DeletionMark::MarkedForDeletion;
    DialogScript script;
    script.expectMessageBox(kStyleQuestion, withCount(Text::CloseQuestionFormat, 3), kAnswerNo,
                            text(Text::Title));
    controlsOf(window).BClose->click();
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();  // QUIT, and no DELE
    EXPECT_EQ(window->session().messages().itemCount(), 0);
    EXPECT_FALSE(window->session().connected());
}

// The server carries out deletions only on a successful QUIT: a refused one
// after accepted DELEs is told; without deletions there is nothing to tell.
TEST_F(MainWindowTest, RefusedQuitAfterDeletionsSaysTheyMayNotHaveBeenMade) {
    // The DELE is accepted and only the QUIT fails, so the removal looks done until the connection
    // closes.
    ScriptedPeer peer(listing(
        messages(2), {C("DELE 1\r\n"), S("+OK\r\n"), C("QUIT\r\n"), S("-ERR cannot commit\r\n")}));
    writeAccounts({peer.address()});
    auto window = start();
    connect(*window, 2);
    window->session().messages().itemAt(0)->mark = DeletionMark::MarkedForDeletion;
    DialogScript script;
    script.expectMessageBox(kStyleThreeWay, withCount(Text::RemoveQuestionFormat, 1), kAnswerYes,
                            text(Text::Title));
    controlsOf(window).RemoveEmail->trigger();
    // The row goes as soon as DELE is accepted, before any QUIT: 2 messages less 1 leaves 1.
    // Without it the closing step below would prove nothing.
    ASSERT_EQ(controlsOf(window).LVMsg->topLevelItemCount(), 1);
    script.expectMessageBox(kStyleInformation, std::string(ownText(OwnText::DeletionsNotMade)),
                            kAnswerOk, text(Text::Title));
    controlsOf(window).CloseConnection1->trigger();
    EXPECT_TRUE(script.finished());
    EXPECT_FALSE(window->session().connected());
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();

    // The same refusal with no DELE before it. Only the deletions differ between the halves, so
    // they alone decide whether the box appears.
    ScriptedPeer plain(listing(messages(1), {C("QUIT\r\n"), S("-ERR cannot commit\r\n")}));
    writeAccounts({plain.address()});
    auto second = start();
    connect(*second, 1);
    DialogScript none;
    controlsOf(second).CloseConnection1->trigger();  // no box: nothing was deleted
    EXPECT_TRUE(none.finished());
    EXPECT_TRUE(plain.playedToTheEnd()) << plain.failure();
}

// A mailbox larger than the list holds is listed up to the limit, with a note
// in the status bar; nothing past the limit is fetched.
TEST_F(MainWindowTest, ListingCutByTheListLimitSaysSoInTheStatusBar) {
    std::vector<PeerStep> script = listing({}, {});
    // The last step of an empty listing is the reply giving message count and total size. It is
    // replaced to announce 20000 messages of 100 octets each, 2000000 in all.
    script.back() = S("+OK 20000 2000000\r\n");
    // Each message takes four steps: LIST and its reply, then TOP with 0 body lines and its reply.
    // QUIT comes right after the last listed message, so a LIST 16381 would depart from the
    // script.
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
    writeAccounts({peer.address()}, 5, 30000);
    auto window = start();
    connect(*window, kMaxListItems);
    EXPECT_EQ(controlsOf(window).StatusBar1->currentMessage().toStdString(),
              "listed 16380 of 20000 messages (the list holds at most 16380)");
    // Closing must also clear the note, which would otherwise describe a list that is gone.
    controlsOf(window).CloseConnection1->trigger();
    EXPECT_EQ(controlsOf(window).StatusBar1->currentMessage(), "");
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();  // no TOP 16381
}

TEST_F(MainWindowTest, ChoosingTheCurrentAccountDoesNothingAndAnotherReconnects) {
    ScriptedPeer first(listing(messages(2), {C("QUIT\r\n"), S("+OK\r\n")}));
    // This connection is still open when the test ends, so no QUIT is scripted for it.
    ScriptedPeer second(listing(messages(1)));
    writeAccounts({first.address(), second.address()});
    auto window = start();
    ASSERT_EQ(controlsOf(window).CBAcc->count(), 2);
    EXPECT_EQ(controlsOf(window).CBAcc->currentIndex(), 0);
    // Choosing index 0 while disconnected must not act as a connect command, so the operation
    // count stays 0.
    window->CBAccChange(0);
    EXPECT_EQ(log.operations, 0);
    connect(*window, 2);

    window->CBAccChange(0);  // still the current one, while connected
    // The 1 comes from connect() above; a reconnect here would raise it.
    EXPECT_EQ(log.operations, 1);
    EXPECT_EQ(window->session().messages().itemCount(), 2);

    // A mark makes the switch go through the close question. The answer No sends QUIT without
    // DELE, as the first peer's script demands.
    window->session().messages().itemAt(1)->mark = DeletionMark::MarkedForDeletion;
    DialogScript script;
    script.expectMessageBox(kStyleQuestion, withCount(Text::CloseQuestionFormat, 1), kAnswerNo,
                            text(Text::Title));
    // One call closes the first connection, makes account 1 current and lists the second mailbox.
    window->CBAccChange(1);
    EXPECT_TRUE(first.playedToTheEnd()) << first.failure();
    EXPECT_EQ(window->session().settings().currentAccount, 1);
    EXPECT_TRUE(window->session().connected());
    EXPECT_EQ(controlsOf(window).LVMsg->topLevelItemCount(), 1);
    EXPECT_EQ(window->windowTitle().toStdString(), "Postvane - " + second.address());
}

TEST_F(MainWindowTest, ConnectWithoutAccountsDoesNothing) {
    writeAccounts({});
    auto window = startWithoutAccounts();
    controlsOf(window).BConnect->click();
    EXPECT_EQ(log.operations, 0);
}

TEST_F(MainWindowTest, ACloseRequestWithMarkedMessagesAsksWithTheCountAndSendsQuit) {
    struct Case {
        int answer;
        std::vector<PeerStep> after;
    };
    // Marked indexes 0 and 2 are messages 1 and 3 on the wire. Yes sends DELE for both before
    // QUIT, while No sends QUIT alone.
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
            window->session().messages().itemAt(index)->mark = DeletionMark::MarkedForDeletion;
        DialogScript script;
        script.expectMessageBox(kStyleQuestion, withCount(Text::CloseQuestionFormat, 2), c.answer,
                                text(Text::Title));
        // Both answers let the window close: No declines the deletions, not the closing.
        EXPECT_TRUE(window->close());
        EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
        EXPECT_FALSE(window->session().connected());
        EXPECT_EQ(window->finishRun(), 0);
    }
}

TEST_F(MainWindowTest, ACloseRequestDuringAListingAsksTheCancelQuestionInstead) {
    {  // No: the listing goes on and the window stays.
        ScriptedPeer peer(listing(messages(2), {C("QUIT\r\n"), S("+OK\r\n")}));
        writeAccounts({peer.address()});
        auto window = start();
        // Starts as true so that the check below fails if the hook never ran, as well as if the
        // window agreed to close.
        bool closed = true;
        // The hook runs while connect() is still listing. It disarms itself first, so the close
        // request is made once and one question is expected.
        log.onPump = [&] {
            log.onPump = nullptr;
            closed = window->close();
        };
        DialogScript script;
        script.expectMessageBox(kStyleQuestion, text(Text::CancelQuestion), kAnswerNo,
                                text(Text::Title));
        connect(*window, 2);
        EXPECT_FALSE(closed);
        // Nothing is marked, so this close sends QUIT without a further question.
        controlsOf(window).BClose->click();
        EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
    }
    {  // Yes, between two messages: the listing stops without QUIT.
        // Two messages announced, the second never sent.
        std::vector<PeerStep> steps = listing(messages(2));
        // Drops the four steps of message 2 but keeps the reply that announces two, so the client
        // still waits for more when the peer stalls.
        steps.resize(steps.size() - 4);
        steps.push_back(test::Stall());
        ScriptedPeer peer(steps);
        writeAccounts({peer.address()});
        auto window = start();
        log.onPump = [&] {
            // Pumps before the first message has arrived are passed over, which places the cancel
            // between the two messages.
            if (window->session().messages().itemCount() < 1) return;
            log.onPump = nullptr;
            // Even with Yes the close is refused: the answer cancels the listing, and the window
            // stays open.
            EXPECT_FALSE(window->close());
        };
        DialogScript script;
        script.expectMessageBox(kStyleQuestion, text(Text::CancelQuestion), kAnswerYes,
                                text(Text::Title));
        // The button is clicked directly because this listing is cut short and never reaches its
        // full count.
        controlsOf(window).BConnect->click();
        EXPECT_FALSE(window->session().connected());
        // The result is not checked, since the conversation breaks off in the stall. What counts
        // is that the received text holds no QUIT.
        peer.playedToTheEnd();
        EXPECT_EQ(peer.received().find("QUIT"), std::string::npos) << peer.received();
    }
}

}  // namespace
}  // namespace postvane::window_test
