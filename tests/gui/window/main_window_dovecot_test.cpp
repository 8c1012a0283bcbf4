// The main window against a real POP3 server, through the real Processing
// dialog: choose the account, list, mark two messages, remove them, close the
// connection, and find exactly those two gone from the mailbox.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QFont>
#include <QGroupBox>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/session/display_texts.h"
#include "core/text/text_table.h"
#include "gui/platform/message_box.h"
#include "gui/support/dialog_script.h"
#include "gui/support/screenshot.h"
#include "gui/window/main_window.h"
#include "gui/window/main_window_controls.h"
#include "support/dovecot_server.h"
#include "support/temp_dir.h"

namespace postvane {
namespace {

using test::DialogScript;
using test::DovecotServer;
using test::TempDir;

using test::untilClosed;

// Drives the window against a running Dovecot and compares what it shows with what the mailbox
// holds afterwards. The tests fill a mailbox with messages from message(), whose number appears in
// the sender, subject and body, write an accounts file into a temporary directory and start a
// TFMain on it. Listing, deleting, undoing and closing each open a dialog, so its handler is
// queued in the DialogScript before the call that starts the operation. Deletions become real at
// QUIT, so the mailbox is examined after Close, with a wait because the server works in its own
// process.
std::string message(int n) {
    return "From: sender" + std::to_string(n) + "@example.com\r\nSubject: Message " +
           std::to_string(n) + "\r\nDate: Fri, 5 Mar 1999 09:05:07 +0100\r\n\r\nBody " +
           std::to_string(n) + "\r\n";
}

// Settings in `config` with one account, "Dovecot", signing in to `server`
// as `user` with the password "pw"; the About box stays shut.
bool writeDovecotAccount(const TempDir& config, const DovecotServer& server,
                         const std::string& user) {
    // An About box at start would be one more dialog, which the scripts of these tests do not
    // provide for.
    Settings settings = newSettings();
    settings.showAboutAtStart = false;
    auto account = newAccount();
    account->id = 1;
    account->description = "Dovecot";
    account->host = server.address();
    account->userName = user;
    // Has to equal the password the test gives its server user, or the sign-in fails; "ann" and
    // "nina" are both created with "pw".
    account->password = "pw";
    settings.accounts.append(std::move(account));
    // The result is returned for the caller to assert, since gtest's ASSERT macros work just in
    // functions that return void.
    return saveSettings(config.file(textEntry(Text::AccountsFileName)), settings).succeeded();
}

TEST(MainWindowOnDovecot, RemovesExactlyTheMarkedMessagesAndKeepsTheChosenAccount) {
    // GTEST_SKIP returns from the test, so the server below is not started on a machine without
    // Dovecot.
    if (!DovecotServer::available()) GTEST_SKIP() << "dovecot is not installed";
    DovecotServer server(std::vector<DovecotServer::User>{{"bob", "secret"}});
    ASSERT_TRUE(server.running()) << server.startError();
    std::vector<std::string> names;
    // The names are kept in order of delivery: names[0] belongs to message 1 and names[3] to
    // message 4.
    for (int n = 1; n <= 4; ++n) names.push_back(server.addMessage("bob", message(n)));

    TempDir config;
    {
        Settings settings = newSettings();
        settings.showAboutAtStart = false;
        // The account on the server comes second, behind one that points elsewhere, so the listing
        // can succeed only if the window really changes to the chosen account.
        for (const std::string& host : {std::string("127.0.0.1:1"), server.address()}) {
            auto account = newAccount();
            // The count is read before the append: it is 0 and then 1, which gives the ids 1 and
            // 2.
            account->id = static_cast<std::int16_t>(settings.accounts.itemCount() + 1);
            account->description = host == server.address() ? "Dovecot" : "Elsewhere";
            account->host = host;
            account->userName = "bob";
            account->password = "secret";
            settings.accounts.append(std::move(account));
        }
        ASSERT_TRUE(
            saveSettings(config.file(textEntry(Text::AccountsFileName)), settings).succeeded());
    }

    auto window = std::make_unique<TFMain>(StartOptions{config.path().string()});
    window->show();
    // Called directly, so that the work of the first activation is done by the next line, whether
    // or not the platform gives the window the focus.
    window->FormActivate();
    ASSERT_EQ(controlsOf(window).CBAcc->count(), 2);
    {
        DialogScript script;
        script.onNextDialog(untilClosed());  // listing
        // Index 1 is the second account, "Dovecot". Choosing it also connects: nothing clicks
        // BConnect in this test, yet a session is expected on the next line.
        window->CBAccChange(1);
        ASSERT_TRUE(window->session().connected()) << server.log();
        ASSERT_EQ(controlsOf(window).LVMsg->topLevelItemCount(), 4);
        EXPECT_EQ(controlsOf(window).LVMsg->topLevelItem(1)->text(kColumnSubject), "Message 2");

        // Rows count from 0, so rows 1 and 3 are messages 2 and 4. Selecting them is not enough;
        // BMark turns the selection into marks.
        controlsOf(window).LVMsg->topLevelItem(1)->setSelected(true);
        controlsOf(window).LVMsg->topLevelItem(3)->setSelected(true);
        controlsOf(window).BMark->click();
        std::string question = textEntry(Text::RemoveQuestionFormat);
        // Puts the count in place of the two characters "%d". Were they absent from the text,
        // find() would give npos and replace() would throw.
        question.replace(question.find("%d"), 2, "2");
        // The question comes before the deleting dialog, so it is queued first. Both must be in
        // place before the click, which runs them before it returns.
        script.expectMessageBox(kStyleThreeWay, question, kAnswerYes);
        script.onNextDialog(untilClosed());  // deleting
        controlsOf(window).BRemove->click();
        // The rows disappear as soon as the deletion has run, although the server keeps the
        // messages until QUIT. Messages 1 and 3 remain, so row 1 now shows "Message 3".
        ASSERT_EQ(controlsOf(window).LVMsg->topLevelItemCount(), 2);
        EXPECT_EQ(controlsOf(window).LVMsg->topLevelItem(1)->text(kColumnSubject), "Message 3");

        script.onNextDialog(untilClosed());  // QUIT: the server commits the deletions
        controlsOf(window).BClose->click();
        EXPECT_FALSE(window->session().connected());
    }
    // Indexes 0 and 2 are messages 1 and 3, the two that were not marked.
    const std::vector<std::string> kept = {names[0], names[2]};
    // The client may be done before the server has removed the files, so the mailbox is polled for
    // up to five seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.messageNames("bob") == kept; }, 5000))
        << server.log();

    window.reset();  // saves the accounts file
    Settings saved = newSettings();
    ASSERT_EQ(loadSettings(config.file(textEntry(Text::AccountsFileName)), saved), 1);
    // An index counted from 0, not an id: 1 is the second account, whose id is 2.
    EXPECT_EQ(saved.currentAccount, 1);
    EXPECT_EQ(saved.accounts.itemCount(), 2);
}

// Every file of the user's Maildir (cur/ and new/) by base name, with its
// bytes.
std::map<std::string, std::string> maildirFiles(const DovecotServer& server,
                                                const std::string& user) {
    std::map<std::string, std::string> files;
    // A message moves from new/ to cur/ once a mail program has seen it, so both folders are read
    // and the move does not count as a change.
    for (const char* folder : {"cur", "new"}) {
        for (const auto& entry :
             std::filesystem::directory_iterator(server.maildir(user) / folder)) {
            const std::string name = entry.path().filename().string();
            // Maildir keeps flags behind a colon, so "name:2,S" is stored as "name" and a new flag
            // does not change the key. Without a colon find() gives npos, and substr() returns the
            // whole name.
            files[name.substr(0, name.find(':'))] = test::readFileBytes(entry.path().string());
        }
    }
    return files;
}

// Remove, Undo Removals and Close leave the mailbox as it was and the log
// empty; a Remove that Close then commits is logged, message by message.
TEST(MainWindowOnDovecot, UndoBeforeCloseKeepsEveryMessageAndOnlyCommittedRemovalsAreLogged) {
    if (!DovecotServer::available()) GTEST_SKIP() << "dovecot is not installed";
    DovecotServer server(std::vector<DovecotServer::User>{{"ann", "pw"}});
    ASSERT_TRUE(server.running()) << server.startError();
    std::vector<std::string> names;
    for (int n = 1; n <= 4; ++n) names.push_back(server.addMessage("ann", message(n)));
    const std::map<std::string, std::string> before = maildirFiles(server, "ann");
    // Makes sure the later comparison is between four real messages and not between two empty
    // maps.
    ASSERT_EQ(before.size(), 4u);

    TempDir config;
    ASSERT_TRUE(writeDovecotAccount(config, server, "ann"));
    const std::string log = config.file("deletions.log");
    auto window = std::make_unique<TFMain>(StartOptions{config.path().string()});
    window->show();
    window->FormActivate();
    DialogScript script;
    // The row numbers refer to the list as it stands at the call. They are all selected before
    // marking, so none shifts. The expected question counts just these rows, so no other message
    // may be marked.
    auto removeRows = [&](const std::vector<int>& rows) {
        for (int row : rows) controlsOf(window).LVMsg->topLevelItem(row)->setSelected(true);
        controlsOf(window).BMark->click();
        std::string question = textEntry(Text::RemoveQuestionFormat);
        question.replace(question.find("%d"), 2, std::to_string(rows.size()));
        script.expectMessageBox(kStyleThreeWay, question, kAnswerYes);
        script.onNextDialog(untilClosed());
        controlsOf(window).BRemove->click();
    };

    script.onNextDialog(untilClosed());
    controlsOf(window).BConnect->click();
    ASSERT_EQ(controlsOf(window).LVMsg->topLevelItemCount(), 4) << server.log();
    removeRows({1, 3});
    ASSERT_EQ(controlsOf(window).LVMsg->topLevelItemCount(), 2);
    script.onNextDialog(untilClosed());  // RSET and the listing
    // RSET makes the server forget the deletions of this session, so the four messages can be
    // listed again without a new login.
    controlsOf(window).UndoRemovals1->trigger();
    ASSERT_EQ(controlsOf(window).LVMsg->topLevelItemCount(), 4) << server.log();
    // Message 4 was one of the removed two, so its return shows that the undo worked.
    EXPECT_EQ(controlsOf(window).LVMsg->topLevelItem(3)->text(kColumnSubject), "Message 4");
    script.onNextDialog(untilClosed());  // QUIT
    controlsOf(window).BClose->click();
    EXPECT_FALSE(window->session().connected());
    EXPECT_TRUE(script.finished());
    // Dovecot's own account of the session: none of the four deleted.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return server.log().find("Logged out") != std::string::npos; }, 5000))
        << server.log();
    EXPECT_NE(server.log().find("del=0/4"), std::string::npos) << server.log();
    // Compared after the logout has been logged. Before that, an unchanged mailbox would prove
    // little, as the server might still have deletions to carry out.
    EXPECT_EQ(maildirFiles(server, "ann"), before) << server.log();
    EXPECT_FALSE(std::filesystem::exists(log));

    script.onNextDialog(untilClosed());
    controlsOf(window).BConnect->click();
    ASSERT_EQ(controlsOf(window).LVMsg->topLevelItemCount(), 4) << server.log();
    // Rows 0 and 2 are messages 1 and 3, which leaves names[1] and names[3].
    removeRows({0, 2});
    script.onNextDialog(untilClosed());
    controlsOf(window).BClose->click();
    const std::vector<std::string> kept = {names[1], names[3]};
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.messageNames("ann") == kept; }, 5000))
        << server.log();
    const std::string account = "1 ann@" + server.address();
    std::vector<std::string> logged;
    const std::string bytes = test::readFileBytes(log);
    // Splits the log at line ends. A final newline sets `at` to the size and ends the loop without
    // an extra empty line; a last line without one gives npos, so substr() takes the rest.
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = bytes.find('\n', at);
        const std::string line = bytes.substr(at, end - at);
        // Cuts off the first column, since the expected lines begin with the account. A line
        // without a tab would be kept whole, because npos + 1 is 0.
        logged.push_back(line.substr(line.find('\t') + 1));
        at = end == std::string::npos ? bytes.size() : end + 1;
    }
    // Exactly two lines are expected, so the removal that was undone in the first session must
    // have left none. The size column is the byte count of the message as delivered, line ends
    // included.
    EXPECT_EQ(logged,
              (std::vector<std::string>{account + "\tsender1@example.com\tMessage 1\t" +
                                            std::to_string(message(1).size()) + "\tby hand",
                                        account + "\tsender3@example.com\tMessage 3\t" +
                                            std::to_string(message(3).size()) + "\tby hand"}));
}

// The rows of the messages no listing of the account has shown.
std::vector<int> boldRows(QTreeWidget& list) {
    std::vector<int> rows;
    for (int row = 0; row < list.topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = list.topLevelItem(row);
        // The two flags end up equal only when the columns agree. A row with just its subject in
        // bold gives false and true, which is reported below, and the row is not returned.
        bool everyColumn = true;
        bool anyColumn = false;
        for (int column = kColumnDelete; column <= kColumnSubject; ++column) {
            everyColumn = everyColumn && item->font(column).bold();
            anyColumn = anyColumn || item->font(column).bold();
        }
        EXPECT_EQ(everyColumn, anyColumn) << "row " << row << " is bold in part";
        if (everyColumn) rows.push_back(row);
    }
    return rows;
}

// Two messages arrive between two listings: the second shows them in bold
// and counts them in the caption; a third listing shows none as new.
TEST(MainWindowOnDovecot, NewMessagesAreBoldAndCountedUntilTheNextListing) {
    if (!DovecotServer::available()) GTEST_SKIP() << "dovecot is not installed";
    DovecotServer server(std::vector<DovecotServer::User>{{"nina", "pw"}});
    ASSERT_TRUE(server.running()) << server.startError();
    for (int n = 1; n <= 3; ++n) server.addMessage("nina", message(n));
    TempDir config;
    ASSERT_TRUE(writeDovecotAccount(config, server, "nina"));
    auto window = std::make_unique<TFMain>(StartOptions{config.path().string()});
    window->resize(760, 360);
    window->show();
    window->FormActivate();
    // The reference may be kept across listings, since the window refills this widget and does not
    // replace it.
    QTreeWidget& list = *controlsOf(window).LVMsg;
    DialogScript script;
    // The ASSERT leaves this lambda, not the test, so the checks after a failed listing still run.
    auto listOnce = [&] {
        script.onNextDialog(untilClosed());
        controlsOf(window).BConnect->click();
        ASSERT_TRUE(window->session().connected()) << server.log();
    };
    // Needed between listings: a POP3 session shows the mailbox as it stood at login, so mail that
    // arrives later appears after a new connection.
    auto close = [&] {
        script.onNextDialog(untilClosed());
        controlsOf(window).BClose->click();
    };
    // The caption without any addition, for five messages. The second listing must append ", 2
    // new" to it and the third must show it bare.
    const std::string count = messageCountText(true, 5);

    listOnce();
    EXPECT_EQ(boldRows(list), (std::vector<int>{0, 1, 2}));  // the first look: all new
    close();
    server.addMessage("nina", message(4));
    server.addMessage("nina", message(5));
    listOnce();
    ASSERT_EQ(list.topLevelItemCount(), 5);
    // Messages 4 and 5 came after the first listing and stand in rows 3 and 4; the three older
    // rows must have lost their bold type.
    EXPECT_EQ(boldRows(list), (std::vector<int>{3, 4}));
    EXPECT_EQ(controlsOf(window).GBMsg->title().toStdString(), count + ", 2 new");
    test::saveScreenshot(*window, "main_window_new_messages");
    close();
    listOnce();
    EXPECT_TRUE(boldRows(list).empty());
    EXPECT_EQ(controlsOf(window).GBMsg->title().toStdString(), count);
    close();
    EXPECT_TRUE(script.finished());
}

}  // namespace
}  // namespace postvane
