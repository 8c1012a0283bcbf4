/*
 * Drives a MailSession from its settings files up to whole POP3 conversations. The first tests
 * work on a temporary directory and often open a second session on it, so that what comes back
 * must have gone through the files. The later ones put an account on a scripted peer, let the
 * session connect, fetch, list, delete, undo or quit, and compare the outcome, the session's state
 * and the peer's script. An account has to be in place before the session connects, and a deletion
 * works on the marks that the listing before it made. The last group adds a settings directory,
 * where accepted deletions are logged when the session quits.
 */
#include "core/session/mail_session.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/text/text_table.h"
#include "support/in_process_peer.h"
#include "support/net_test_state.h"
#include "support/pop3_transcript.h"
#include "support/scripted_host.h"
#include "support/temp_dir.h"

namespace postvane {
namespace {

using test::C;
using test::PeerStep;
using test::readFileBytes;
using test::S;
using test::ScriptedHost;
using test::ScriptedPeer;
using test::TempDir;
using test::writeFileBytes;

TEST(SettingsPaths, TheChosenDirectoryHoldsBothSettingsFilesAndTheExtensionStore) {
    TempDir dir;
    MailSession session;
    session.chooseSettingsPaths(dir.path().string());
    EXPECT_EQ(session.accountsPath(), dir.file(textEntry(Text::AccountsFileName)));
    EXPECT_EQ(session.filtersPath(), dir.file(textEntry(Text::FiltersFileName)));
    EXPECT_EQ(session.extensionsPath(), dir.file("postvane.ini"));
    // Only the end of the path is checked, so the directory in front of it may differ from one
    // machine to another.
    const std::string help = helpFileLocation();
    EXPECT_TRUE(help.ends_with("/postvane-help.html")) << help;
}

// The two sessions share nothing but the directory, so the flag the second one sees must have come
// from the file.
TEST(ExtensionStoreOfTheSession, IsLoadedFromAndSavedToItsPath) {
    TempDir dir;
    MailSession session;
    session.chooseSettingsPaths(dir.path().string());
    EXPECT_EQ(session.loadExtensions(), StoreLoad::Missing);
    session.extensions().setFlag(kFiltersGroup, "rules-on-decoded-text", true);
    ASSERT_TRUE(session.saveExtensions().succeeded());

    MailSession later;
    later.chooseSettingsPaths(dir.path().string());
    EXPECT_EQ(later.loadExtensions(), StoreLoad::Read);
    // The last argument is false, the opposite of the stored value, so a flag that was not found
    // could not pass for the saved one.
    EXPECT_TRUE(later.extensions().flag(kFiltersGroup, "rules-on-decoded-text", false));
}

// Only the description varies. The other values are fixed because later checks rely on them: "bob"
// is part of the expected line in the deletion log.
Account accountNamed(const std::string& description) {
    Account account;
    account.description = description;
    account.host = "pop.example.com";
    account.userName = "bob";
    account.password = "secret";
    return account;
}

TEST(AccountsBackup, AFileThatExistedButDidNotLoadIsKeptOnceBeforeTheFirstSave) {
    TempDir dir;
    MailSession session;
    session.chooseSettingsPaths(dir.path().string());
    const std::string& accountsPath = session.accountsPath();
    // Everything below writes to this path, so the test stops here if it lies outside the
    // temporary directory.
    ASSERT_EQ(accountsPath, dir.file("postvane.cfg"));
    const std::string foreign =
        "\x1A"
        "SOMEONEELSE"
        "precious bytes";
    writeFileBytes(accountsPath, foreign);

    // A missing file gives 0 as well, as a later test shows, so this result alone does not tell
    // whether there is something to back up.
    EXPECT_EQ(session.loadAccounts(), 0);
    session.settings().accounts.append(std::make_unique<Account>(accountNamed("first")));
    EXPECT_TRUE(session.saveAccounts().succeeded());
    // The backup has the foreign bytes although the accounts file has been saved over by now, so
    // they were kept before the save replaced them.
    EXPECT_EQ(readFileBytes(accountsPath + ".bak"), foreign);

    // Later saves leave the backup alone.
    session.settings().accounts.append(std::make_unique<Account>(accountNamed("second")));
    // The accounts file is now the session's own. A second backup would put those bytes over the
    // foreign ones, which the next line would notice.
    EXPECT_TRUE(session.saveAccounts().succeeded());
    EXPECT_EQ(readFileBytes(accountsPath + ".bak"), foreign);
    MailSession reloaded;
    reloaded.chooseSettingsPaths(dir.path().string());
    // The result says that the file loaded, it is no count: it is 1 here with two accounts in the
    // file.
    ASSERT_EQ(reloaded.loadAccounts(), 1);
    EXPECT_EQ(reloaded.settings().accounts.itemCount(), 2);
}

TEST(AccountsBackup, AnUnreadableFileIsKeptToo) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    TempDir dir;
    MailSession session;
    session.chooseSettingsPaths(dir.path().string());
    const std::string& accountsPath = session.accountsPath();
    ASSERT_EQ(accountsPath, dir.file("postvane.cfg"));
    writeFileBytes(accountsPath, "unreadable");
    // With no permission bits left, an ordinary user cannot open the file for reading, so the load
    // fails although the file exists.
    chmod(accountsPath.c_str(), 0);
    EXPECT_EQ(session.loadAccounts(), 0);
    EXPECT_TRUE(session.saveAccounts().succeeded());
    // Only the backup's existence is checked here, not its bytes.
    EXPECT_TRUE(std::filesystem::exists(accountsPath + ".bak"));
    MailSession reloaded;
    reloaded.chooseSettingsPaths(dir.path().string());
    EXPECT_EQ(reloaded.loadAccounts(), 1);
}

// Covers both cases with one directory: the first session finds no file and saves, the second
// loads that file and saves again. The single check at the end speaks for both saves.
TEST(AccountsBackup, NoBackupWhenTheFileWasMissingOrLoaded) {
    TempDir dir;
    MailSession session;
    session.chooseSettingsPaths(dir.path().string());
    const std::string& accountsPath = session.accountsPath();
    ASSERT_EQ(accountsPath, dir.file("postvane.cfg"));
    EXPECT_EQ(session.loadAccounts(), 0);  // missing
    EXPECT_TRUE(session.saveAccounts().succeeded());
    MailSession again;
    again.chooseSettingsPaths(dir.path().string());
    // The first session had no accounts to save; a file with an empty list still counts as loaded.
    EXPECT_EQ(again.loadAccounts(), 1);
    EXPECT_TRUE(again.saveAccounts().succeeded());
    EXPECT_FALSE(std::filesystem::exists(accountsPath + ".bak"));
}

// The index counts from 0, so with two accounts 1 is the last valid value and 2 is already one
// past the end, which gives null just as a session without accounts does.
TEST(CurrentAccount, IsTheAccountAtCurrentAccountOrNone) {
    MailSession session;
    EXPECT_EQ(session.account(), nullptr);
    session.settings().accounts.append(std::make_unique<Account>(accountNamed("a")));
    session.settings().accounts.append(std::make_unique<Account>(accountNamed("b")));
    session.settings().currentAccount = 1;
    ASSERT_NE(session.account(), nullptr);
    EXPECT_EQ(session.account()->description, "b");
    session.settings().currentAccount = 2;
    EXPECT_EQ(session.account(), nullptr);
}

TEST(SettingsPaths, TheCommandLinesLookUpCreatesNothingTheDesktopsChoiceCreatesTheDirectory) {
    TempDir root;
    // Two levels are missing, so creating the directory later has to create its parent too.
    const std::filesystem::path wanted = root.path() / "not" / "yet";
    MailSession reader;
    ASSERT_TRUE(reader.findSettingsPaths(wanted.string()));
    EXPECT_EQ(reader.accountsPath(), (wanted / textEntry(Text::AccountsFileName)).string());
    EXPECT_EQ(reader.filtersPath(), (wanted / textEntry(Text::FiltersFileName)).string());
    // Looking at the upper of the two missing levels is enough: the lower one cannot exist without
    // it.
    EXPECT_FALSE(std::filesystem::exists(root.path() / "not"));

    MailSession desktop;
    desktop.chooseSettingsPaths(wanted.string());
    EXPECT_EQ(desktop.accountsPath(), reader.accountsPath());
    EXPECT_TRUE(std::filesystem::is_directory(wanted));
}

TEST(ChooseAccount, AnIndexBelowTheCountElseTheFirstMatchingDescription) {
    struct Case {
        std::string wanted;
        // None means that the text is refused and the current account stays as it was.
        std::optional<int> chosen;
    };
    // The accounts are Home, Work, Work and 7, at 0 to 3. "01" is read as the number 1. "7" is no
    // valid index among four accounts, so it is tried as a description and found at 3. "4" is one
    // past the end and describes nothing. A sign does not make an index, and "home" fails because
    // case counts.
    const Case cases[] = {
        {"0", 0},
        {"2", 2},
        {"01", 1},
        {"Work", 1},
        {"7", 3},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {"4", std::nullopt},
        {"", std::nullopt},
        {"home", std::nullopt},
    };
    for (const Case& c : cases) {
        MailSession session;
        for (const char* description : {"Home", "Work", "Work", "7"}) {
            session.settings().accounts.append(
                std::make_unique<Account>(accountNamed(description)));
        }
        // A refused text must leave this value alone, which is why the check below falls back to
        // 2.
        session.settings().currentAccount = 2;
        EXPECT_EQ(session.chooseAccount(c.wanted), c.chosen.has_value()) << c.wanted;
        EXPECT_EQ(session.settings().currentAccount, c.chosen.value_or(2)) << c.wanted;
    }
}

// The count is the number of messages the server claims at STAT; the outcomes return it as
// messageCount, and a fetch beyond it is turned down.
std::vector<PeerStep> loginThenStat(int count) {
    return test::loginAndStat(count, 9000);
}

// Lets a script be put together from parts that are played one after the other, mostly the login
// followed by a test's own commands.
std::vector<PeerStep> joined(const std::vector<std::vector<PeerStep>>& parts) {
    return test::then(parts);
}

// The sender's domain is the one useAccountOn bans, so a message with this header is marked for
// deletion without any help from the test. The blank line and the final dot are left for each
// script to add.
const std::string kHeader = "From: alice@spam.example\r\nSubject: Note\r\n";

// A session whose one account is on `peer`, its filters banning spam.example.
// The session's own context gets the checks of the fixture's: its look-ups
// stay on loopback, and every socket it opened is closed once.
class MailSessionTest : public test::NetTest {
protected:
    MailSessionTest() { test::keepLookUpsOnLoopback(session_.context()); }

    void TearDown() override {
        // The session is still alive at this point, so a connection it still holds counts as not
        // closed. A test therefore has to end its connection by a quit, a drop or a failure.
        sessionSockets_.expectAllClosedOnce();
        NetTest::TearDown();
    }

    // Makes an account on `peer` (a ScriptedPeer or an InProcessPeer) the
    // session's.
    template <class Peer>
    void useAccountOn(const Peer& peer) {
        // The account goes to the end of the list and currentAccount is not touched. A test that
        // moves on to another peer must clear the accounts first, or the earlier peer's account
        // would keep its place in front.
        Account account = accountNamed("test");
        account.host = peer.address();
        // The id comes back as the summary's accountId and at the start of a line in the deletion
        // log.
        account.id = 3;
        session_.settings().accounts.append(std::make_unique<Account>(account));
        // A preview asks for this many body lines, hence "TOP 2 2" for message 2.
        session_.settings().displayLines = 2;
        session_.filters().bannedDomains.addSorted(std::make_unique<std::string>("spam.example"));
        session_.filters().bannedEnabled = true;
    }

    std::optional<FetchOutcome> fetch(long number, MessagePart part) {
        return session_.fetchMessage(host_, number, part);
    }

    ScriptedHost host_;
    MailSession session_;
    // Declared after session_ because it is built from that session's context, and members are
    // constructed in the order of their declaration.
    test::SocketCount sessionSockets_{session_.context()};
};

TEST_F(MailSessionTest, HeadersOfOneMessageAreFetchedWithoutListingTheOthers) {
    // The script has LIST and TOP for message 2 alone, so asking about message 1 or 3 would depart
    // from it.
    ScriptedPeer peer(
        joined({loginThenStat(3),
                {C("LIST 2\r\n"), S("+OK 2 1234\r\n"), C("TOP 2 0\r\n"),
                 S("+OK\r\n" + kHeader + "\r\n.\r\n"), C("QUIT\r\n"), S("+OK\r\n")}}));
    useAccountOn(peer);
    std::optional<FetchOutcome> fetched = fetch(2, MessagePart::Headers);
    ASSERT_TRUE(fetched);
    EXPECT_EQ(fetched->result, FetchResult::Fetched);
    EXPECT_EQ(fetched->messageCount, 3);
    EXPECT_FALSE(fetched->client);  // the session holds it
    EXPECT_TRUE(session_.connected());
    ASSERT_TRUE(fetched->summary);
    EXPECT_EQ(fetched->summary->number, 2);
    EXPECT_EQ(fetched->summary->size, 1234);
    EXPECT_EQ(fetched->summary->accountId, 3);
    EXPECT_EQ(fetched->summary->sender, "alice@spam.example");
    // The header text is kept as received, with the blank line and the line with the final dot.
    EXPECT_EQ(fetched->summary->headerText, kHeader + "\r\n.\r\n");
    EXPECT_EQ(fetched->summary->mark, DeletionMark::MarkedForDeletion);  // judged
    // A single fetched message is returned to the caller and does not enter the session's list.
    EXPECT_EQ(session_.messages().itemCount(), 0);
    EXPECT_TRUE(session_.quit(host_).accepted);
    EXPECT_FALSE(session_.connected());
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure() << peer.received();
}

TEST_F(MailSessionTest, PreviewOfTheLastMessageSendsItsTopWithTheDisplayLines) {
    ScriptedPeer peer(joined(
        {loginThenStat(2),
         {C("LIST 2\r\n"), S("+OK 2 50\r\n"), C("TOP 2 2\r\n"),
          S("+OK\r\n" + kHeader + "\r\nHello\r\n..dot\r\n.\r\n"), C("QUIT\r\n"), S("+OK\r\n")}}));
    useAccountOn(peer);
    std::optional<FetchOutcome> fetched = fetch(2, MessagePart::Preview);
    ASSERT_TRUE(fetched);
    EXPECT_EQ(fetched->result, FetchResult::Fetched);
    ASSERT_TRUE(fetched->summary);
    // The preview is raw too: the doubled dot of "..dot" is not reduced, and the closing dot line
    // stays.
    EXPECT_EQ(fetched->summary->bodyPreview, "Hello\r\n..dot\r\n.\r\n");
    EXPECT_EQ(fetched->summary->size, 50);
    EXPECT_FALSE(fetched->summary->headerText);
    EXPECT_TRUE(session_.quit(host_).accepted);
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure() << peer.received();
}

// Beyond the server's count, or refused: the connection goes without QUIT,
// nothing after the failing command is sent, and the outcome says which.
TEST_F(MailSessionTest, AMissingOrRefusedMessageEndsTheConnectionWithoutQuit) {
    struct Case {
        long number;
        MessagePart part;
        // What the peer plays once STAT has announced two messages. It is empty for message 3,
        // because the count alone rules that number out and no command is sent.
        std::vector<PeerStep> afterStat;
        FetchResult result;
    };
    // A refused LIST or a refused TOP for the headers gives ServerFailed; only a refused TOP for a
    // preview gives PreviewFailed.
    const Case cases[] = {
        {3, MessagePart::Headers, {}, FetchResult::NoSuchMessage},
        {3, MessagePart::Preview, {}, FetchResult::NoSuchMessage},
        {1,
         MessagePart::Headers,
         {C("LIST 1\r\n"), S("-ERR no such message\r\n")},
         FetchResult::ServerFailed},
        {2,
         MessagePart::Headers,
         {C("LIST 2\r\n"), S("+OK 2 50\r\n"), C("TOP 2 0\r\n"), S("-ERR\r\n")},
         FetchResult::ServerFailed},
        {2,
         MessagePart::Preview,
         {C("LIST 2\r\n"), S("+OK 2 50\r\n"), C("TOP 2 2\r\n"), S("-ERR\r\n")},
         FetchResult::PreviewFailed},
    };
    for (const Case& c : cases) {
        ScriptedPeer peer(joined({loginThenStat(2), c.afterStat}));
        // The fixture's session serves every case, so the account on the previous peer has to go
        // before the next one is added.
        session_.settings().accounts.clearList();
        useAccountOn(peer);
        std::optional<FetchOutcome> fetched = fetch(c.number, c.part);
        ASSERT_TRUE(fetched);
        EXPECT_EQ(fetched->result, c.result) << c.number;
        // STAT was answered before anything failed, so the count is known in each case.
        EXPECT_EQ(fetched->messageCount, 2);
        EXPECT_FALSE(fetched->summary);
        EXPECT_FALSE(session_.connected());
        EXPECT_TRUE(peer.playedToTheEnd()) << c.number << peer.failure() << peer.received();
    }
}

TEST_F(MailSessionTest, NothingIsTriedWithoutACurrentAccount) {
    EXPECT_FALSE(session_.connectAndList(host_));
    EXPECT_FALSE(fetch(1, MessagePart::Headers));
    // Both calls return none before they put anything on the display.
    EXPECT_EQ(host_.displays, 0);
}

// The session counts what the server accepted; only then does a failed QUIT
// matter, and a QUIT or a drop ends the matter.
TEST_F(MailSessionTest, DeletionCountsTheAcceptedAndRefusedAndQuitEndsThePending) {
    // Both messages carry the banned sender, so the listing marks both and deleteMarked sends a
    // DELE for each. The server accepts the first, refuses the second and finally refuses the QUIT
    // as well.
    ScriptedPeer peer(joined(
        {loginThenStat(2),
         {C("LIST 1\r\n"), S("+OK 1 10\r\n"), C("TOP 1 0\r\n"),
          S("+OK\r\n" + kHeader + "\r\n.\r\n"), C("LIST 2\r\n"), S("+OK 2 10\r\n"),
          C("TOP 2 0\r\n"), S("+OK\r\n" + kHeader + "\r\n.\r\n"), C("DELE 1\r\n"), S("+OK\r\n"),
          C("DELE 2\r\n"), S("-ERR locked\r\n"), C("QUIT\r\n"), S("-ERR cannot commit\r\n")}}));
    useAccountOn(peer);
    std::optional<ListOutcome> listing = session_.connectAndList(host_);
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->result, ListResult::Listed);
    EXPECT_TRUE(session_.connected());
    EXPECT_FALSE(session_.deletionsPending());
    const DeletionOutcome deletion = session_.deleteMarked(host_);
    EXPECT_FALSE(deletion.cancelled);
    EXPECT_EQ(deletion.deleted, 1);
    EXPECT_EQ(deletion.refused, 1);
    // Holds message numbers, not positions in the list.
    EXPECT_EQ(deletion.accepted, std::vector<std::int32_t>{1});
    EXPECT_FALSE(listing->end.emptyMailbox);
    EXPECT_EQ(listing->end.unlisted, 0);
    EXPECT_TRUE(session_.deletionsPending());
    // The accepted message has left the list, the refused one is still in it: 2 - 1 = 1.
    EXPECT_EQ(session_.messages().itemCount(), 1);
    EXPECT_FALSE(session_.quit(host_).accepted);
    // The refused QUIT still ends the connection, so nothing can be pending on it any more.
    EXPECT_FALSE(session_.deletionsPending());
    EXPECT_FALSE(session_.connected());
    EXPECT_EQ(session_.messages().itemCount(), 1);  // the list stays for the caller
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure() << peer.received();
}

TEST_F(MailSessionTest, ACancelledDeletionDropsTheConnectionWithoutQuit) {
    ScriptedPeer peer(
        joined({loginThenStat(1),
                {C("LIST 1\r\n"), S("+OK 1 10\r\n"), C("TOP 1 0\r\n"),
                 S("+OK\r\n" + kHeader + "\r\n.\r\n"), C("DELE 1\r\n"), test::Stall()}}));
    useAccountOn(peer);
    ASSERT_TRUE(session_.connectAndList(host_));
    host_.answer({true});
    // Cancel is pressed only once the peer is waiting in its stall, that is after DELE 1 has
    // reached it, so the cancellation falls in the middle of a command.
    host_.pressCancelWhen([&] { return peer.waiting(); });
    const DeletionOutcome deletion = session_.deleteMarked(host_);
    EXPECT_TRUE(deletion.cancelled);
    EXPECT_FALSE(session_.connected());
    // DELE 1 was sent but never answered, and without QUIT it has no effect on the server.
    EXPECT_FALSE(session_.deletionsPending());
    EXPECT_FALSE(session_.drop());  // nothing left to drop
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure() << peer.received();
}

// The deletion log of a session in a settings directory: what QUIT makes
// real is on disk before QUIT goes out; what never reaches QUIT is not.
class DeletionLogTest : public MailSessionTest {
protected:
    // A display that reads the log at the moment QUIT is sent.
    class LogReadingHost : public ScriptedHost {
    public:
        explicit LogReadingHost(std::string path) : path_(std::move(path)) {}
        void progressEvent(ProgressState state, std::string_view text, std::int32_t port) override {
            // The base class still records the event, so this host can stand in for an ordinary
            // ScriptedHost.
            ScriptedHost::progressEvent(state, text, port);
            if (state == ProgressState::Sending && text == "QUIT\r\n") {
                // "(none)" keeps a log that does not exist yet apart from one that exists but is
                // empty.
                logAtQuit = std::filesystem::exists(path_) ? readFileBytes(path_) : "(none)";
            }
        }
        std::string logAtQuit;

    private:
        std::string path_;
    };

    void SetUp() override {
        NetTest::SetUp();
        // The log lies in the settings directory, so the paths have to be chosen before a test
        // connects and deletes.
        session_.chooseSettingsPaths(dir_.path().string());
    }

    // Lists two messages from spam.example (so both are marked) and removes
    // them, the server accepting the DELE of message 1 only.
    static std::vector<PeerStep> listedAndRemoved(std::vector<PeerStep> then) {
        // Sender, subject and size differ between the two messages, so a log line shows which of
        // them it stands for. `then` is what the peer plays after the refused DELE 2; an empty one
        // means that no further command may come.
        std::vector<PeerStep> steps =
            joined({loginThenStat(2),
                    {C("LIST 1\r\n"), S("+OK 1 10\r\n"), C("TOP 1 0\r\n"),
                     S("+OK\r\nFrom: alice@spam.example\r\nSubject: one\r\n\r\n.\r\n"),
                     C("LIST 2\r\n"), S("+OK 2 20\r\n"), C("TOP 2 0\r\n"),
                     S("+OK\r\nFrom: bert@spam.example\r\nSubject: two\r\n\r\n.\r\n"),
                     C("DELE 1\r\n"), S("+OK\r\n"), C("DELE 2\r\n"), S("-ERR locked\r\n")},
                    std::move(then)});
        return steps;
    }

    // A failed ASSERT in here leaves only this helper, not the test that called it.
    void connectAndRemove(const ScriptedPeer& peer) {
        useAccountOn(peer);
        ASSERT_TRUE(session_.connectAndList(host_));
        EXPECT_FALSE(session_.canUndoRemovals());
        ASSERT_EQ(session_.deleteMarked(host_).deleted, 1);
    }

    // The name is written out here and not taken from the session, so that the session's own path
    // can be compared with it.
    std::string logPath() const { return dir_.file("deletions.log"); }
    std::vector<std::string> logLines() const {
        std::vector<std::string> lines;
        // A missing log gives the same empty result as an empty one; a test that cares about the
        // difference asks for the file itself.
        if (!std::filesystem::exists(logPath())) return lines;
        std::string text = readFileBytes(logPath());
        for (std::size_t at = 0; at < text.size();) {
            // Without a newline at the end, `end` is npos and the length is far too large, which
            // substr cuts to the rest of the text. "a\nb" gives "a" from 0 and "b" from 2, then
            // `at` becomes 3 and the loop stops. A closing newline adds no empty line.
            const std::size_t end = text.find('\n', at);
            lines.push_back(text.substr(at, end - at));
            at = end == std::string::npos ? text.size() : end + 1;
        }
        return lines;
    }
    // A line without its time stamp, the first field.
    static std::string withoutTime(const std::string& line) {
        // A line without a tab comes back whole, since npos + 1 is 0.
        return line.substr(line.find('\t') + 1);
    }

    TempDir dir_;
};

TEST_F(DeletionLogTest, TheAcceptedDeletionsAreOnRecordBeforeQuitIsSent) {
    ScriptedPeer peer(listedAndRemoved({C("QUIT\r\n"), S("+OK\r\n")}));
    // This host is used for the quit alone; connecting and removing go through the fixture's
    // host_.
    LogReadingHost quitHost(logPath());
    connectAndRemove(peer);
    EXPECT_EQ(session_.deletionLogPath(), logPath());
    const SessionQuit ended = session_.quit(quitHost);
    EXPECT_TRUE(ended.accepted);
    EXPECT_EQ(ended.logError, 0);
    // The fields are parted by tabs: account, sender, subject, size and the reason for the mark.
    // The account is its id, then the user at the host. Message 2 has no line because its DELE was
    // refused.
    const std::string expected =
        "3 bob@" + peer.address() + "\talice@spam.example\tone\t10\tbanned domain spam.example";
    ASSERT_EQ(logLines().size(), 1u);
    EXPECT_EQ(withoutTime(logLines()[0]), expected);
    EXPECT_EQ(quitHost.logAtQuit, readFileBytes(logPath()));  // already there at QUIT
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure() << peer.received();
}

TEST_F(DeletionLogTest, UndoneOrDroppedRemovalsAreNotLogged) {
    {  // Undo: RSET, the listing again, then QUIT with nothing to log.
        // After RSET the peer announces one message, not two, so the restored list has one item;
        // the session believes the new STAT and not its earlier list.
        std::vector<PeerStep> relisting = {
            C("RSET\r\n"),    S("+OK\r\n"),
            C("STAT\r\n"),    S("+OK 1 10\r\n"),
            C("LIST 1\r\n"),  S("+OK 1 10\r\n"),
            C("TOP 1 0\r\n"), S("+OK\r\nFrom: alice@spam.example\r\nSubject: one\r\n\r\n.\r\n"),
            C("QUIT\r\n"),    S("+OK\r\n")};
        ScriptedPeer peer(listedAndRemoved(relisting));
        connectAndRemove(peer);
        EXPECT_TRUE(session_.canUndoRemovals());
        const std::optional<UndoOutcome> undone = session_.undoRemovals(host_);
        ASSERT_TRUE(undone);
        EXPECT_EQ(undone->result, UndoResult::Restored);
        EXPECT_FALSE(session_.canUndoRemovals());
        EXPECT_FALSE(session_.deletionsPending());
        EXPECT_TRUE(session_.connected());
        EXPECT_EQ(session_.messages().itemCount(), 1);
        EXPECT_FALSE(session_.undoRemovals(host_));  // nothing more to take back
        EXPECT_TRUE(session_.quit(host_).accepted);
        EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure() << peer.received();
    }
    {  // A refused RSET drops the connection without QUIT.
        ScriptedPeer peer(listedAndRemoved({C("RSET\r\n"), S("-ERR no\r\n")}));
        session_.settings().accounts.clearList();
        connectAndRemove(peer);
        const std::optional<UndoOutcome> undone = session_.undoRemovals(host_);
        ASSERT_TRUE(undone);
        EXPECT_EQ(undone->result, UndoResult::Refused);
        EXPECT_FALSE(session_.connected());
        EXPECT_FALSE(session_.canUndoRemovals());
        // The refused RSET has already cost the session its connection, so there is no QUIT to
        // send and nothing to accept.
        EXPECT_FALSE(session_.quit(host_).accepted);
        EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure() << peer.received();
    }
    {  // Dropped, and a new connection: the old removals are forgotten.
        // The script ends with the refused DELE 2, so drop() has to close the connection without
        // another command.
        ScriptedPeer peer(listedAndRemoved({}));
        session_.settings().accounts.clearList();
        connectAndRemove(peer);
        EXPECT_TRUE(session_.drop());
        EXPECT_FALSE(session_.canUndoRemovals());
        EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure() << peer.received();
        // STAT announces no messages, and the QUIT in this script is sent by connectAndList
        // itself, as the test never calls quit.
        ScriptedPeer next(joined({loginThenStat(0), {C("QUIT\r\n"), S("+OK\r\n")}}));
        session_.settings().accounts.clearList();
        useAccountOn(next);
        const std::optional<ListOutcome> listing = session_.connectAndList(host_);
        ASSERT_TRUE(listing);
        // An empty mailbox: the session has ended the connection with QUIT.
        EXPECT_TRUE(listing->end.emptyMailbox);
        EXPECT_FALSE(session_.connected());
        EXPECT_TRUE(next.playedToTheEnd()) << next.failure() << next.received();
    }
    // All three parts ran on the same directory, so this one check covers the undone, the refused
    // and the dropped removals.
    EXPECT_EQ(logLines(), std::vector<std::string>{});
}

// A deletion that the connection's failure stops (a DELE that is never
// answered, or answered after the wait) is dropped without QUIT: the server
// deletes none of the messages, though it accepted the first, so the
// outcome names none as deleted, nothing is pending and nothing is logged.
TEST_F(DeletionLogTest, ADeletionTheConnectionFailsIsDroppedAndNothingIsLogged) {
    // The wait must stay shorter than the 1500 ms of the late answer below, or that answer would
    // arrive in time and the deletion would go on.
    session_.context().setWaitTimeoutSeconds(1);
    for (const PeerStep& answer :
         {test::Stall(), test::Late("+OK\r\n", std::chrono::milliseconds(1500))}) {
        std::vector<PeerStep> steps = loginThenStat(3);
        for (int n = 1; n <= 3; ++n) steps = joined({steps, test::listed(n, 10, kHeader)});
        // The script has no DELE 3 although three messages are marked, because nothing may be sent
        // after the command that timed out.
        steps = joined({steps, {C("DELE 1\r\n"), S("+OK\r\n"), C("DELE 2\r\n"), answer}});
        test::InProcessPeer peer(session_.context(), steps);
        session_.settings().accounts.clearList();
        useAccountOn(peer);
        ASSERT_TRUE(session_.connectAndList(host_));
        const DeletionOutcome deletion = session_.deleteMarked(host_);
        EXPECT_FALSE(deletion.cancelled);
        EXPECT_TRUE(deletion.dropped);
        EXPECT_EQ(deletion.failure, NetFailure::TimedOut);
        // The +OK for DELE 1 does not count: without QUIT the server keeps that message as well.
        EXPECT_EQ(deletion.deleted, 0);
        EXPECT_FALSE(session_.connected());
        EXPECT_FALSE(session_.deletionsPending());
        EXPECT_FALSE(session_.quit(host_).accepted);
        EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure() << peer.received();  // no QUIT
    }
    EXPECT_FALSE(std::filesystem::exists(logPath()));
}

TEST_F(DeletionLogTest, ALogThatCannotBeWrittenIsToldAndQuitGoesOutAllTheSame) {
    // A directory in the place of the log makes opening it for writing fail with EISDIR, the error
    // the quit reports below.
    std::filesystem::create_directory(logPath());
    ScriptedPeer peer(listedAndRemoved({C("QUIT\r\n"), S("+OK\r\n")}));
    connectAndRemove(peer);
    const SessionQuit ended = session_.quit(host_);
    EXPECT_TRUE(ended.accepted);
    EXPECT_EQ(ended.logError, EISDIR);
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure() << peer.received();
}

}  // namespace
}  // namespace postvane
