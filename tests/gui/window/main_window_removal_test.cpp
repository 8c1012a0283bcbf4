// Taking back removals before QUIT (Edit > Undo Removals), and the deletion
// log: what reaches it and File > Deletion Log.
#include <algorithm>
#include <filesystem>

#include "core/session/removal_texts.h"
#include "core/session/session_warnings.h"
#include "core/text/own_texts.h"
#include "gui/window/main_window_fixture.h"

namespace postvane::window_test {
namespace {

// STAT, LIST and TOP of `list` again on the logged-in connection: the
// listing without its login.
std::vector<PeerStep> relisting(const std::vector<Message>& list) {
    std::vector<PeerStep> steps = listing(list);
    const auto stat = std::find_if(steps.begin(), steps.end(), [](const PeerStep& step) {
        return step.kind == PeerStep::Kind::Expect && step.bytes == "STAT\r\n";
    });
    steps.erase(steps.begin(), stat);
    return steps;
}

std::vector<PeerStep> joined(std::vector<std::vector<PeerStep>> parts) {
    std::vector<PeerStep> script;
    for (auto& part : parts) script.insert(script.end(), part.begin(), part.end());
    return script;
}

class RemovalTest : public MainWindowTest {
protected:
    // Marks the rows at `indexes` and removes them, answering Yes.
    void removeRows(TFMain& window, const std::vector<int>& indexes) {
        for (int index : indexes) {
            window.session().messages().itemAt(index)->mark = DeletionMark::MarkedForDeletion;
        }
        DialogScript script;
        script.expectMessageBox(
            kStyleThreeWay, withCount(Text::RemoveQuestionFormat, static_cast<int>(indexes.size())),
            kAnswerYes, text(Text::Title));
        controlsOf(window).RemoveEmail->trigger();
        EXPECT_TRUE(script.finished());
    }

    // The window after it dropped the connection without QUIT: nothing
    // listed, nothing to undo, ready to connect again; the peer's transcript,
    // which has no QUIT, played whole.
    static void expectDroppedWithoutQuit(TFMain& window, ScriptedPeer& peer) {
        EXPECT_FALSE(window.session().connected());
        EXPECT_EQ(controlsOf(window).LVMsg->topLevelItemCount(), 0);
        EXPECT_FALSE(controlsOf(window).UndoRemovals1->isEnabled());
        EXPECT_TRUE(controlsOf(window).Connect1->isEnabled());
        EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure() << peer.received();
    }

    std::string logPath() const { return config.file("deletions.log"); }
    // The log's lines without their time stamps.
    std::vector<std::string> logged() const {
        std::vector<std::string> lines;
        if (!std::filesystem::exists(logPath())) return lines;
        const std::string bytes = test::readFileBytes(logPath());
        for (std::size_t at = 0; at < bytes.size();) {
            const std::size_t end = bytes.find('\n', at);
            const std::string line = bytes.substr(at, end - at);
            lines.push_back(line.substr(line.find('\t') + 1));
            at = end == std::string::npos ? bytes.size() : end + 1;
        }
        return lines;
    }
};

// The transcript is the user's story: remove message 2, undo (RSET, then the
// listing again), remove it once more, close. Only the removal that QUIT
// made real is logged.
TEST_F(RemovalTest, UndoSendsRsetAndTheRowsReturnAndIsEnabledOnlyAfterARemove) {
    const std::vector<Message> list = messages(3);
    ScriptedPeer peer(joined({listing(list),
                              {C("DELE 2\r\n"), S("+OK\r\n"), C("RSET\r\n"), S("+OK\r\n")},
                              relisting(list),
                              {C("DELE 2\r\n"), S("+OK\r\n"), C("QUIT\r\n"), S("+OK\r\n")}}));
    writeAccounts({peer.address()});
    auto window = start();
    EXPECT_FALSE(controlsOf(window).UndoRemovals1->isEnabled());
    connect(*window, 3);
    EXPECT_FALSE(controlsOf(window).UndoRemovals1->isEnabled());  // nothing removed yet

    removeRows(*window, {1});
    ASSERT_EQ(controlsOf(window).LVMsg->topLevelItemCount(), 2);
    EXPECT_TRUE(controlsOf(window).UndoRemovals1->isEnabled());

    controlsOf(window).UndoRemovals1->trigger();
    ASSERT_EQ(controlsOf(window).LVMsg->topLevelItemCount(), 3);
    EXPECT_EQ(cell(*window, 1, kColumnSubject), "Subject 2");
    EXPECT_EQ(cell(*window, 1, kColumnSize), "200 b");
    EXPECT_FALSE(controlsOf(window).UndoRemovals1->isEnabled());
    EXPECT_TRUE(window->session().connected());
    EXPECT_EQ(connectedCommands(*window), std::vector<bool>(15, true));
    EXPECT_EQ(controlsOf(window).GBMsg->title().toStdString(), messageCountText(true, 3));

    removeRows(*window, {1});
    EXPECT_TRUE(controlsOf(window).UndoRemovals1->isEnabled());
    controlsOf(window).CloseConnection1->trigger();
    EXPECT_FALSE(controlsOf(window).UndoRemovals1->isEnabled());
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure() << peer.received();
    EXPECT_EQ(logged(), std::vector<std::string>{"1 bob@" + peer.address() +
                                                 "\tsender2@example.com\tSubject 2\t200\tmarked"});
}

// A DELE whose reply the client cannot read to its end (longer than a
// status line may be) leaves the connection out of step: the deletion ends
// there, the window says so and drops the connection without QUIT (the
// transcript breaks on a second DELE or on QUIT), and nothing is logged,
// though the server had accepted nothing yet but may have marked one.
TEST_F(RemovalTest, AFailedDeletionIsToldAndDropsTheConnectionWithoutQuit) {
    ScriptedPeer peer(joined(
        {listing(messages(3)), {C("DELE 1\r\n"), S("+OK " + std::string(200, 'x') + "\r\n")}}));
    writeAccounts({peer.address()});
    auto window = start();
    connect(*window, 3);
    for (int index : {0, 1}) {
        window->session().messages().itemAt(index)->mark = DeletionMark::MarkedForDeletion;
    }
    DialogScript script;
    script.expectMessageBox(kStyleThreeWay, withCount(Text::RemoveQuestionFormat, 2), kAnswerYes,
                            text(Text::Title));
    script.expectMessageBox(kStyleExclamation, deletionDroppedText(NetFailure::ReplyTooLong),
                            kAnswerOk, text(Text::Title));
    controlsOf(window).RemoveEmail->trigger();
    EXPECT_TRUE(script.finished());
    expectDroppedWithoutQuit(*window, peer);
    EXPECT_EQ(logged(), std::vector<std::string>{});
}

// A refused RSET is a failure, never an undo: the window says so and drops
// the connection without QUIT (the transcript breaks on any QUIT), which
// makes the server keep the messages; nothing is logged.
TEST_F(RemovalTest, ARefusedUndoIsToldAndEndsTheConnectionWithoutQuit) {
    for (const PeerStep& answer : {S("-ERR not now\r\n"), test::Hangup()}) {
        ScriptedPeer peer(
            joined({listing(messages(2)), {C("DELE 1\r\n"), S("+OK\r\n"), C("RSET\r\n"), answer}}));
        writeAccounts({peer.address()});
        auto window = start();
        connect(*window, 2);
        removeRows(*window, {0});
        DialogScript script;
        script.expectMessageBox(kStyleExclamation, std::string(ownText(OwnText::UndoFailed)),
                                kAnswerOk, text(Text::Title));
        controlsOf(window).UndoRemovals1->trigger();
        EXPECT_TRUE(script.finished());
        expectDroppedWithoutQuit(*window, peer);
    }
    EXPECT_EQ(logged(), std::vector<std::string>{});
}

// A log that cannot be written does not hold the deletion back: QUIT goes
// out, and a box after it says what was not recorded.
TEST_F(RemovalTest, AnUnwritableLogIsToldAfterTheQuit) {
    std::filesystem::create_directory(logPath());
    ScriptedPeer peer(
        listing(messages(2), {C("DELE 2\r\n"), S("+OK\r\n"), C("QUIT\r\n"), S("+OK\r\n")}));
    writeAccounts({peer.address()});
    auto window = start();
    connect(*window, 2);
    removeRows(*window, {1});
    DialogScript script;
    script.expectMessageBox(kStyleExclamation, deletionLogFailedText(logPath(), EISDIR), kAnswerOk,
                            text(Text::Title));
    controlsOf(window).BClose->click();
    EXPECT_TRUE(script.finished());
    EXPECT_FALSE(window->session().connected());
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure() << peer.received();
}

TEST_F(RemovalTest, DeletionLogOpensWithTheDesktopsOpenerOrSaysThereIsNone) {
    writeAccounts({});
    auto window = startWithoutAccounts();
    // Between the connection's items and Exit, which stays last.
    std::vector<QString> fileItems;
    for (QAction* item : controlsOf(window).File->actions())
        fileItems.push_back(item->objectName());
    EXPECT_EQ(fileItems, (std::vector<QString>{"Connect1", "CloseConnection1", "N2", "DeletionLog1",
                                               "NDeletionLog", "Exit1"}));
    EXPECT_EQ(controlsOf(window).Edit1->actions().back(), controlsOf(window).UndoRemovals1);
    EXPECT_EQ(controlsOf(window).UndoRemovals1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));

    std::vector<std::vector<std::string>> started;
    bool starts = true;
    ProgramStarter previous = setProgramStarter([&](const std::vector<std::string>& arguments) {
        started.push_back(arguments);
        return starts;
    });
    DialogScript script;
    script.expectMessageBox(kStyleInformation, noDeletionLogText(logPath()), kAnswerOk,
                            text(Text::Title));
    controlsOf(window).DeletionLog1->trigger();
    EXPECT_TRUE(script.finished());
    EXPECT_TRUE(started.empty());

    test::writeFileBytes(logPath(), "a line\n");
    controlsOf(window).DeletionLog1->trigger();
    starts = false;
    script.expectMessageBox(kStyleInformation, deletionLogNotOpenedText(logPath()), kAnswerOk,
                            text(Text::Title));
    controlsOf(window).DeletionLog1->trigger();
    EXPECT_TRUE(script.finished());
    setProgramStarter(std::move(previous));
    const std::vector<std::string> opener = {"xdg-open", logPath()};
    EXPECT_EQ(started, (std::vector<std::vector<std::string>>{opener, opener}));
}

}  // namespace
}  // namespace postvane::window_test
