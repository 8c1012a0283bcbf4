/*
 * Drives the mail session's operations (list, delete, undo, quit, retrieve) against scripted POP3
 * peers and checks the message list, the returned outcomes and the lines shown to the host. A
 * script is a flat run of expected client commands and server replies, joined from small pieces,
 * and a peer that has played to the end shows that the client sent just what was expected. The
 * fixture holds the account, settings, filters and message list that the operations share. A
 * listing comes first, because it yields the logged-in client that the other operations need.
 * Tests whose script has no QUIT drop the client themselves before asking the peer how it fared.
 * The last tests check the progress lines and the host's run and cancel rules without a server.
 */
#include "core/session/operations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/filters/reason_text.h"
#include "core/headers/fixed_clock.h"
#include "core/mail/pop3_client.h"
#include "core/session/account_secret.h"
#include "core/session/operation_frame.h"
#include "core/session/removal_texts.h"
#include "core/text/own_texts.h"
#include "core/text/text_table.h"
#include "support/in_process_peer.h"
#include "support/net_test_state.h"
#include "support/pop3_transcript.h"
#include "support/scripted_host.h"

namespace postvane {
namespace {

using test::C;
using test::PeerStep;
using test::S;
using test::ScriptedHost;
using test::ScriptedPeer;
using test::Stall;

// Message n's header fields from `from`.
std::string headerLines(int n, std::string_view from) {
    // The date is fixed because the first listing test compares its parsed fields. The last line
    // ends in CRLF, so a caller adds one more CRLF to make the blank line that closes the header.
    return "From: " + std::string(from) + "\r\nSubject: Note " + std::to_string(n) +
           "\r\nDate: Tue, 1 Jul 2003 10:52:37 +0200\r\n";
}

// Message n's header block as TOP n 0 sends it, terminator included.
std::string header(int n, std::string_view from = "alice@example.org") {
    // The first CRLF is the blank line after the fields, and the dot line ends the multi-line
    // reply.
    return headerLines(n, from) + "\r\n.\r\n";
}

// The steps of listing message n: LIST n answered with `size`, TOP n 0 with
// its header block.
std::vector<PeerStep> listed(int n, long size, std::string_view from = "alice@example.org") {
    return test::listed(n, size, headerLines(n, from));
}

std::vector<PeerStep> joined(const std::vector<std::vector<PeerStep>>& parts) {
    return test::then(parts);
}

std::vector<PeerStep> login() {
    // Only the reply to PASS is set here; the other parts of the login keep the defaults of
    // test::login.
    return test::login({.passReply = "+OK logged in\r\n"});
}

std::vector<PeerStep> stat(int count) {
    return test::stat(count, 4096);
}

std::string text(Text entry) {
    return textEntry(entry);
}

// Holds what one listing leaves for the operations that follow it. The message list is not emptied
// by a new listing, which appends to it, so a test that lists several times and counts the result
// calls clearList() in between.
class OperationsTest : public test::NetTest {
protected:
    void TearDown() override {
        // The client goes first, since the base class checks in its own TearDown that the socket
        // was closed.
        client_.reset();
        NetTest::TearDown();
    }

    // Lists the account's mailbox; true when the client came back logged in.
    // The outcome's result and failure stay in result_ and failure_.
    bool listAccount() {
        ListOutcome outcome =
            listOperation(host_, context_, account_, messages_, settings_, filters_);
        // The client is moved out before signInFailureText reads the outcome, so from here on
        // client_ is what tells whether the sign-in succeeded.
        client_ = std::move(outcome.client);
        result_ = outcome.result;
        failure_ = outcome.failure;
        messageCount_ = outcome.messageCount;
        listFull_ = outcome.listFull;
        secretFailure_ = outcome.secretFailure;
        secretUnsendable_ = outcome.secretUnsendable;
        shownFailure_ = signInFailureText(outcome);
        return client_.has_value();
    }
    // Lists the mailbox of `peer` (a ScriptedPeer or an InProcessPeer).
    template <class Peer>
    bool list(Peer& peer) {
        // This overwrites the account's host on each call. A test that needs a scheme prefix or a
        // port without a peer sets the host itself and calls listAccount().
        account_.host = peer.address();
        return listAccount();
    }

    // Ends the connection with quitOperation, which takes the client.
    QuitOutcome quit() { return quitOperation(host_, *std::exchange(client_, std::nullopt)); }

    // Lists `count` messages (1..count, each 1000 + n bytes) on a peer that
    // then plays `rest`; the test's socket is the logged-in one.
    template <class Peer>
    void connectWith(Peer& peer, int count) {
        // An ASSERT macro returns from the function it stands in, which must therefore be void; it
        // ends this helper, not the test that called it.
        ASSERT_TRUE(list(peer));
        // The count holds only if the message list was empty before, as a listing appends.
        ASSERT_EQ(messages_.itemCount(), count);
    }

    // Login, STAT and then a LIST and TOP pair for each message. For example, listing(2) announces
    // sizes 1001 and 1002, and listing(0) stops after STAT.
    static std::vector<PeerStep> listing(int count) {
        std::vector<std::vector<PeerStep>> parts{login(), stat(count)};
        for (int n = 1; n <= count; ++n) parts.push_back(listed(n, 1000 + n));
        return joined(parts);
    }

    // Marks go by position in the list, not by message number, and replace what the filters
    // decided. Entries past the end of `marks` keep the mark they have; more marks than messages
    // would reach past the list.
    void mark(std::vector<DeletionMark> marks) {
        for (int i = 0; i < static_cast<int>(marks.size()); ++i) {
            messages_.itemAt(i)->mark = marks[static_cast<std::size_t>(i)];
        }
    }

    std::vector<int> listedNumbers() const {
        std::vector<int> numbers;
        for (const MessageSummary& summary : messages_) numbers.push_back(summary.number);
        return numbers;
    }

    // Compares whole entries, so the line must carry its "title:", "line1:" or "line2:" prefix and
    // any CRLF the command was shown with.
    bool shownLine(const std::string& line) const {
        return std::find(host_.shown.begin(), host_.shown.end(), line) != host_.shown.end();
    }

    ScriptedHost host_;
    Account account_ = [] {
        Account account;
        // The listing copies this id into each summary, where the listing and undo tests look for
        // it.
        account.id = 7;
        account.userName = "bob";
        // The login script expects this word after PASS, and the first test searches the shown
        // lines for it, so it must not be a word that occurs in a progress text.
        account.password = "secret";
        return account;
    }();
    Settings settings_ = newSettings();
    FilterSet filters_ = newFilterSet();
    MessageList messages_ = newMessageList();
    std::optional<Pop3Client> client_;
    // Starts as a failure, so a check for Listed can pass only once a listing has reported it.
    ListResult result_ = ListResult::ConnectFailed;
    NetFailure failure_ = NetFailure::None;
    long messageCount_ = 0;
    bool listFull_ = false;
    std::string secretFailure_;
    bool secretUnsendable_ = false;
    // What the window's box would say of the outcome (signInFailureText).
    std::optional<std::string> shownFailure_;
};

TEST_F(OperationsTest, ListingBuildsJudgedSummariesAndShowsEachStep) {
    filters_.bannedEnabled = true;
    filters_.bannedDomains.addSorted(std::make_unique<std::string>("spam.example"));
    ScriptedPeer peer(joined({login(),
                              stat(2),
                              listed(1, 1234),
                              listed(2, 99, "x@spam.example"),
                              {C("QUIT\r\n"), S("+OK bye\r\n")}}));

    ASSERT_TRUE(list(peer));

    ASSERT_EQ(messages_.itemCount(), 2);
    const MessageSummary& first = *messages_.itemAt(0);
    EXPECT_EQ(first.number, 1);
    EXPECT_EQ(first.size, 1234);
    EXPECT_EQ(first.accountId, 7);
    EXPECT_EQ(first.sender, "alice@example.org");
    EXPECT_EQ(first.subject, "Note 1");
    // Day, month, year, hour, minute and second as the Date field writes them; the +0200 does not
    // shift the hour.
    EXPECT_EQ(first.date, (MessageDate{1, 7, 2003, 10, 52, 37}));
    // The stored text is the whole TOP block, with the blank line and the closing dot line.
    EXPECT_EQ(first.headerText, header(1));
    EXPECT_EQ(first.mark, DeletionMark::Unmarked);
    EXPECT_EQ(messages_.itemAt(1)->mark, DeletionMark::MarkedForDeletion);
    EXPECT_EQ(messages_.itemAt(1)->size, 99);

    // The whole listing, from connecting to the last TOP, runs under a single display.
    EXPECT_EQ(host_.displays, 1);
    EXPECT_EQ(host_.shown.front(), "title:" + text(Text::ListTitle));
    EXPECT_TRUE(shownLine("line1:" + text(Text::Connecting)));
    EXPECT_TRUE(shownLine(
        "line1:" + formatProgressLine(text(Text::ConnectedFormat), "127.0.0.1", peer.port())));
    // The masked PASS is shown without its CRLF, unlike the other commands.
    EXPECT_TRUE(shownLine("line2:PASS xxxx"));
    EXPECT_TRUE(shownLine("line2:TOP 2 0\r\n"));
    for (const std::string& line : host_.shown) EXPECT_EQ(line.find("secret"), std::string::npos);
    EXPECT_EQ(shownFailure_, std::nullopt);
    // The same steps reach the host as values, the password masked.
    const std::string port = std::to_string(peer.port());
    // Each event reads state:text:number. The number is the port once the connection stands and 0
    // otherwise. CAPA comes before the login, and there is no QUIT, because the listing leaves the
    // connection open for later operations.
    EXPECT_EQ(host_.events,
              (std::vector<std::string>{"1:127.0.0.1:0", "2::0", "3:127.0.0.1:" + port,
                                        "7:CAPA\r\n:0", "9::0", "7:USER bob\r\n:0", "7:PASS xxxx:0",
                                        "7:STAT\r\n:0", "7:LIST 1\r\n:0", "7:TOP 1 0\r\n:0",
                                        "7:LIST 2\r\n:0", "7:TOP 2 0\r\n:0"}));

    // quit() empties client_ by exchanging it, so the check below holds whatever the server
    // answers.
    quit();
    EXPECT_FALSE(client_);
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
}

TEST_F(OperationsTest, MaxMessagesBoundsTheListing) {
    struct Case {
        int onServer;
        int maxMessages;
        int listed;
    };
    // A limit of 0 or below lists nothing, though the login and STAT still take place. With 5
    // messages and a limit of 2 the limit decides; with 2 messages and a limit of 100 the mailbox
    // does.
    for (Case c : {Case{3, 0, 0}, Case{3, -1, 0}, Case{5, 2, 2}, Case{2, 100, 2}}) {
        SCOPED_TRACE(std::to_string(c.onServer) + " on the server, max " +
                     std::to_string(c.maxMessages));
        std::vector<std::vector<PeerStep>> parts{login(), stat(c.onServer)};
        // The script holds LIST and TOP only for the messages expected, so one command too many
        // would break it.
        for (int n = 1; n <= c.listed; ++n) parts.push_back(listed(n, 10));
        ScriptedPeer peer(joined(parts));
        settings_.maxMessages = c.maxMessages;
        // Without this the summaries of the previous case would be counted too.
        messages_.clearList();

        ASSERT_TRUE(list(peer));
        EXPECT_EQ(messages_.itemCount(), c.listed);
        // Drops the connection without a QUIT, which this script does not expect.
        client_.reset();
        EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();  // no LIST/TOP beyond them
    }
}

// The clock a summary of an unreadable date reads is the session's.
TEST_F(OperationsTest, AnUnreadableDateIsTheTimeOfTheContextsClock) {
    // A named local lives to the end of the test, so it still stands when the listing reads the
    // clock and when the date is compared.
    const test::FixedLocalClock zone;
    context_.setClock(test::fixedClock);
    // The LIST and TOP steps are written out by hand because listed() always supplies a readable
    // Date field.
    ScriptedPeer peer(joined({login(),
                              stat(1),
                              {C("LIST 1\r\n"), S("+OK 1 10\r\n"), C("TOP 1 0\r\n"),
                               S("+OK\r\nDate: yesterday\r\n\r\n.\r\n")}}));
    ASSERT_TRUE(list(peer));
    ASSERT_EQ(messages_.itemCount(), 1);
    EXPECT_EQ(messages_.itemAt(0)->date, test::FixedLocalClock::kLocalDate);
    client_.reset();
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
}

TEST_F(OperationsTest, ThePasswordCommandsLineSignsInInPlaceOfTheStoredPassword) {
    std::vector<PeerStep> script = listing(0);
    // The login script expects the stored password. Swapping that one step makes the peer demand
    // the command's output, so sending account_.password would fail the test.
    for (PeerStep& step : script) {
        if (step.bytes == "PASS secret\r\n") step = C("PASS from-command\r\n");
    }
    script.insert(script.end(), {C("QUIT\r\n"), S("+OK bye\r\n")});
    ScriptedPeer peer(script);
    // echo ends its output with a newline, which must not become part of the password: the peer
    // expects "PASS from-command" followed by a single CRLF.
    account_.secret = {SecretSource::Command, "echo from-command"};

    ASSERT_TRUE(list(peer));
    EXPECT_TRUE(quit().accepted);
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure() << peer.received();
    EXPECT_EQ(shownFailure_, std::nullopt);
}

TEST_F(OperationsTest, APasswordThatCannotBeHadIsShownAndNothingIsConnected) {
    // The peer has nothing to say, because the password is fetched before any connection is made;
    // accepted() below confirms that none was.
    ScriptedPeer peer({Stall()});
    // The command's error output and its exit status both end up in the reason: status 4 and "no
    // token".
    account_.secret = {SecretSource::Command, "echo 'no token' >&2; exit 4"};

    EXPECT_FALSE(list(peer));
    EXPECT_EQ(result_, ListResult::SecretUnavailable);
    EXPECT_EQ(secretFailure_, "the password command exited with status 4: no token");
    ASSERT_TRUE(shownFailure_);
    EXPECT_EQ(*shownFailure_, secretFailureMessage(secretFailure_));
    EXPECT_FALSE(peer.accepted());
}

// A password with a line break inside would send the rest as a command of
// its own: the window's box says it cannot be sent, and nothing connects.
TEST_F(OperationsTest, APasswordWithALineBreakIsShownAsUnsendableAndNothingIsConnected) {
    ScriptedPeer peer({Stall()});
    // The doubled backslashes leave the escapes to the shell's printf, which prints tok, a
    // carriage return, DELE 1 and a line feed. The line feed ends the first line, so the carriage
    // return stays inside the password.
    account_.secret = {SecretSource::Command, "printf 'tok\\rDELE 1\\n'"};

    EXPECT_FALSE(list(peer));
    EXPECT_EQ(result_, ListResult::SecretUnavailable);
    EXPECT_TRUE(secretUnsendable_);
    ASSERT_TRUE(shownFailure_);
    EXPECT_EQ(*shownFailure_,
              "The sign-in of this account cannot be sent to the server, so no login was "
              "tried.\n\n" +
                  secretFailure_);
    // Position 0 means that the reason begins with this text; more may follow it.
    EXPECT_EQ(secretFailure_.find(unsendableText("the first line the password command printed")),
              0u)
        << secretFailure_;
    EXPECT_FALSE(peer.accepted());
}

TEST_F(OperationsTest, CancelWhileThePasswordCommandRunsStopsItWithoutABox) {
    ScriptedPeer peer({Stall()});
    // The command runs far longer than the test should, so the listing can end early only if the
    // cancel stops the command.
    account_.secret = {SecretSource::Command, "sleep 30"};
    int pumps = 0;
    // The host asks this condition again and again while the command runs. Reaching a third call
    // shows that waiting for the command does not block the host.
    host_.pressCancelWhen([&pumps] { return ++pumps == 3; });
    host_.answer({true});

    EXPECT_FALSE(list(peer));
    EXPECT_EQ(result_, ListResult::Cancelled);
    EXPECT_EQ(shownFailure_, std::nullopt);
    EXPECT_FALSE(peer.accepted());
}

TEST_F(OperationsTest, CancelAnsweredNoLetsTheListingGoOn) {
    ScriptedPeer peer(listing(3));
    // The press falls after message 1 has been added, with two messages still to fetch.
    host_.pressCancelWhen([this] { return messages_.itemCount() == 1; });
    host_.answer({false});

    ASSERT_TRUE(list(peer));
    EXPECT_EQ(listedNumbers(), (std::vector<int>{1, 2, 3}));
    // A refused cancel asks once and is then forgotten, so the context no longer reports a request
    // either.
    ASSERT_EQ(host_.questions.size(), 1u);
    EXPECT_EQ(host_.questions[0].text, text(Text::CancelQuestion));
    EXPECT_EQ(host_.questions[0].caption, text(Text::Title));
    EXPECT_FALSE(context_.cancelRequested());
}

TEST_F(OperationsTest, CancelBetweenMessagesDropsTheConnectionWithoutQuit) {
    // STAT announces 3 messages, but the script ends after the first: the cancel has to take
    // effect before LIST 2 goes out.
    ScriptedPeer peer(joined({login(), stat(3), listed(1, 10)}));
    host_.pressCancelWhen([this] { return messages_.itemCount() == 1; });
    host_.answer({true});

    EXPECT_FALSE(list(peer));
    EXPECT_EQ(result_, ListResult::Cancelled);
    EXPECT_TRUE(context_.cancelRequested());
    EXPECT_EQ(shownFailure_, std::nullopt);
    EXPECT_EQ(messages_.itemCount(), 1);                   // left for the caller to empty
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();  // no LIST 2, no QUIT
}

// The whole script is played and the messages are fetched, yet no client comes back, because a
// consented cancel counts until the operation has returned.
TEST_F(OperationsTest, CancelAfterTheWorkerReturnedStillCountsAsCancelled) {
    ScriptedPeer peer(listing(1));
    host_.pressCancelAfterWorker();
    host_.answer({true});

    EXPECT_FALSE(list(peer));
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
}

// A cancel during the connection attempt is reported as ConnectFailed with NetFailure::Cancelled,
// not as ListResult::Cancelled. That is why a box is shown here and not for the later cancels, and
// why it carries no reason below its text.
TEST_F(OperationsTest, CancelWhileConnectingShowsTheConnectionFailure) {
    test::PendingConnectListener listener;
    account_.host = "127.0.0.1:" + std::to_string(listener.port());
    // The condition waits for the connecting line, so the press cannot come before the attempt is
    // under way.
    host_.pressCancelWhen([this] { return host_.line1 == text(Text::Connecting); });
    host_.answer({true});

    EXPECT_FALSE(listAccount());
    EXPECT_EQ(result_, ListResult::ConnectFailed);
    EXPECT_EQ(failure_, NetFailure::Cancelled);
    ASSERT_TRUE(shownFailure_);
    EXPECT_EQ(*shownFailure_, text(Text::ConnectFailed));
}

TEST_F(OperationsTest, ConnectionAndLoginFailuresShowTheirMessages) {
    {
        // Nothing listens on this port, so the system refuses the connection at once.
        account_.host = "127.0.0.1:" + std::to_string(test::closedLoopbackPort());
        EXPECT_FALSE(listAccount());
        ASSERT_TRUE(shownFailure_);
        EXPECT_EQ(*shownFailure_, text(Text::ConnectFailed) + "\n\nconnection refused");
        EXPECT_EQ(result_, ListResult::ConnectFailed);
        EXPECT_EQ(failure_, NetFailure::ConnectionRefused);
    }
    {
        // After a refused PASS the client still says QUIT, and the script requires it.
        ScriptedPeer peer(
            joined({test::login({.passReply = "-ERR no\r\n"}), test::quit("+OK\r\n")}));
        // Clears the previous block's text, so that it cannot pass for this one's.
        shownFailure_.reset();
        EXPECT_FALSE(list(peer));
        ASSERT_TRUE(shownFailure_);
        EXPECT_EQ(*shownFailure_, text(Text::LoginFailed));  // refused: no reason
        EXPECT_EQ(result_, ListResult::LoginFailed);
        // No network failure is recorded, because the server did answer. The next block gives the
        // same LoginFailed with PeerClosed, and that difference decides whether the box adds a
        // reason.
        EXPECT_EQ(failure_, NetFailure::None);
        EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
    }
    {
        // The server goes away in the middle of the login: the box says so.
        ScriptedPeer peer(
            joined({test::greeting(), test::capa(), {C("USER bob\r\n"), test::Hangup()}}));
        shownFailure_.reset();
        EXPECT_FALSE(list(peer));
        ASSERT_TRUE(shownFailure_);
        EXPECT_EQ(*shownFailure_,
                  text(Text::LoginFailed) + "\n\n" + netFailureText(NetFailure::PeerClosed));
        EXPECT_EQ(result_, ListResult::LoginFailed);
        EXPECT_EQ(failure_, NetFailure::PeerClosed);
    }
    {
        // A server that cannot secure the connection is a connection failure.
        ScriptedPeer peer(
            joined({test::greeting(), test::capa(), {C("STLS\r\n"), S("-ERR not here\r\n")}}));
        shownFailure_.reset();
        // The scheme asks for STARTTLS, so listAccount() is called directly; list() would replace
        // the host with the plain address.
        account_.host = "pop3+starttls://" + peer.address();
        EXPECT_FALSE(listAccount());
        ASSERT_TRUE(shownFailure_);
        EXPECT_EQ(*shownFailure_,
                  text(Text::ConnectFailed) + "\n\n" + netFailureText(NetFailure::StartTlsRefused));
        EXPECT_EQ(result_, ListResult::ConnectFailed);
        EXPECT_EQ(failure_, NetFailure::StartTlsRefused);
        EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
    }
}

// A server that is busy says so with a response code: the box does not send
// the user to check a password that was never refused, and shows what the
// server said. A method the server does not offer says that instead.
TEST_F(OperationsTest, RefusalsThatAreNotTheCredentialsShowTheirOwnMessage) {
    {
        // The reply to PASS carries a response code. What follows "-ERR " is shown to the user
        // unchanged, below the text for trying later.
        ScriptedPeer peer(joined({test::login({.passReply = "-ERR [IN-USE] Mailbox locked\r\n"}),
                                  test::quit("+OK\r\n")}));
        EXPECT_FALSE(list(peer));
        ASSERT_TRUE(shownFailure_);
        EXPECT_EQ(*shownFailure_,
                  std::string(ownText(OwnText::LoginTryLater)) + "\n\n[IN-USE] Mailbox locked");
        EXPECT_EQ(result_, ListResult::LoginFailed);
        EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
    }
    {
        // The capabilities in this script do not list SASL PLAIN, so the client must leave with
        // QUIT straight after CAPA, without sending the user name or the password.
        ScriptedPeer peer(joined({test::greeting(), test::capa(), test::quit("+OK\r\n")}));
        // The method stays on account_ for the rest of the test, so a block added after this one
        // would have to set it back.
        account_.signInMethod = SignInMethod::SaslPlain;
        shownFailure_.reset();
        EXPECT_FALSE(list(peer));
        ASSERT_TRUE(shownFailure_);
        EXPECT_EQ(*shownFailure_, std::string(ownText(OwnText::SignInNotOffered)) +
                                      "\n\nthe server does not list SASL PLAIN");
        EXPECT_EQ(result_, ListResult::LoginFailed);
        EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
    }
}

// Message n's header block from `from`, padded with a long field to exactly
// `size` bytes.
std::string paddedHeader(int n, std::string_view from, std::size_t size) {
    // These 7 bytes close every block that header() builds. They are cut off, the filler field is
    // added and they are put back, so the result is still a complete TOP reply. The fill is what
    // remains: for message 1 from alice the fields take 78 bytes and the filler's name with its
    // line break 12, so a block of 19999 gets 19902 letters. `size` must leave room for these
    // parts, because the unsigned subtraction would wrap around.
    const std::string end = "\r\n\r\n.\r\n";
    std::string block = header(n, from).substr(0, header(n, from).size() - end.size());
    block += "\r\nX-Filler: ";
    block += std::string(size - block.size() - end.size(), 'f') + end;
    return block;
}

// A block of 19999 bytes fits; one byte more, or five times as many, is
// listed with what fits and a note, judged by that part, and the listing
// goes on to the next message; the marked one can then be deleted.
TEST_F(OperationsTest, AnOverlongHeaderBlockIsListedCutAndNotedAndTheListingGoesOn) {
    filters_.bannedEnabled = true;
    filters_.bannedDomains.addSorted(std::make_unique<std::string>("spam.example"));
    // One size for each of messages 1 to 3: the largest block that fits, one byte more, and far
    // more than the buffer holds.
    const std::size_t sizes[] = {kTopBufferSize - 1, kTopBufferSize, 5 * kTopBufferSize};
    std::vector<std::vector<PeerStep>> parts{login(), stat(4)};
    for (int n = 1; n <= 3; ++n) {
        const std::string number = std::to_string(n);
        // Only message 2 comes from the banned domain. Its From field stands at the front of the
        // block, within the part that is kept, so it can still be judged.
        const std::string from = n == 2 ? "bob@spam.example" : "alice@example.org";
        parts.push_back({C("LIST " + number + "\r\n"), S("+OK " + number + " 99999\r\n"),
                         C("TOP " + number + " 0\r\n"),
                         S("+OK\r\n" + paddedHeader(n, from, sizes[n - 1]))});
    }
    parts.push_back(listed(4, 10));
    parts.push_back({C("DELE 2\r\n"), S("+OK\r\n"), C("QUIT\r\n"), S("+OK\r\n")});
    ScriptedPeer peer(joined(parts));

    ASSERT_TRUE(list(peer));
    // For message 3 the server sends about 80000 bytes more than are kept. They have to be read
    // off before LIST 4 is sent, or they would be taken for its reply.
    EXPECT_EQ(result_, ListResult::Listed);
    ASSERT_EQ(listedNumbers(), (std::vector<int>{1, 2, 3, 4}));
    std::vector<bool> cut;
    std::vector<std::string> reasons;
    for (const MessageSummary& summary : messages_) {
        cut.push_back(summary.headerCut);
        reasons.push_back(reasonText(summary));
    }
    EXPECT_EQ(cut, (std::vector<bool>{false, true, true, false}));
    // A message can have two reasons at once, joined by a semicolon with the ban first. Being cut
    // is noted as a reason but does not by itself mark a message.
    EXPECT_EQ(reasons, (std::vector<std::string>{"", "banned domain spam.example; header too long",
                                                 "header too long", ""}));
    const MessageSummary& second = *messages_.itemAt(1);
    EXPECT_EQ(second.mark, DeletionMark::MarkedForDeletion);
    EXPECT_EQ(second.subject, "Note 2");
    EXPECT_EQ(second.headerText->size(), kTopBufferSize - 1);
    // The block of message 2 is exactly one byte too long, so what is lost is its final line feed.
    EXPECT_EQ(*second.headerText,
              paddedHeader(2, "bob@spam.example", kTopBufferSize).substr(0, kTopBufferSize - 1));
    EXPECT_EQ(shownFailure_, std::nullopt);

    // The deletion runs on the same connection, which shows that the cut blocks left commands and
    // replies in step.
    EXPECT_FALSE(deleteOperation(host_, *client_, messages_).cancelled);
    EXPECT_EQ(listedNumbers(), (std::vector<int>{1, 3, 4}));
    EXPECT_TRUE(quit().accepted);
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
}

TEST_F(OperationsTest, RefusedListCommandEndsTheListingSilentlyAndKeepsEarlierSummaries) {
    ScriptedPeer peer(joined(
        {login(), stat(3), listed(1, 10), {C("LIST 2\r\n"), S("-ERR no such message\r\n")}}));

    EXPECT_FALSE(list(peer));
    // A refusal by the server ends the listing as ServerFailed, without a network failure and
    // without a box. The summary of message 1 stays in the list.
    EXPECT_EQ(result_, ListResult::ServerFailed);
    EXPECT_EQ(failure_, NetFailure::None);  // the server said no
    EXPECT_EQ(messages_.itemCount(), 1);
    EXPECT_EQ(shownFailure_, std::nullopt);
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
}

TEST_F(OperationsTest, FullMessageListStopsBeforeFetchingWhatItCannotKeep) {
    // Leaves room for exactly one more summary, which message 1 then takes.
    for (int i = 0; i < kMaxListItems - 1; ++i) {
        messages_.append(std::make_unique<MessageSummary>());
    }
    ScriptedPeer peer(joined({login(), stat(3), listed(1, 10)}));

    ASSERT_TRUE(list(peer));
    // The count is the one STAT gave, not the number listed, so a caller can tell that messages
    // are left over.
    EXPECT_EQ(messageCount_, 3);
    EXPECT_TRUE(listFull_);
    EXPECT_EQ(messages_.itemCount(), kMaxListItems);
    EXPECT_EQ(messages_.itemAt(kMaxListItems - 1)->number, 1);
    client_.reset();
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();  // no LIST 2, no TOP 2
}

TEST_F(OperationsTest, ListingThatFitsIsNotReportedFull) {
    ScriptedPeer peer(joined({login(), stat(1), listed(1, 10)}));
    ASSERT_TRUE(list(peer));
    EXPECT_EQ(messageCount_, 1);
    EXPECT_FALSE(listFull_);
    client_.reset();
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
}

// Only a "+OK" to QUIT commits the deletions; a refusal or a connection that
// breaks before the answer does not.
TEST_F(OperationsTest, QuitReportsWhetherTheServerAcceptedIt) {
    struct QuitCase {
        const char* name;
        std::vector<PeerStep> ending;
        bool accepted;
        // Speaks of the connection only: a "-ERR" gives None here, because an answer did arrive.
        // `accepted` tells whether that answer was "+OK".
        NetFailure failure;
    };
    const QuitCase cases[] = {
        {"+OK", {C("QUIT\r\n"), S("+OK bye\r\n")}, true, NetFailure::None},
        {"-ERR", {C("QUIT\r\n"), S("-ERR cannot commit\r\n")}, false, NetFailure::None},
        {"hang-up", {C("QUIT\r\n"), test::Hangup()}, false, NetFailure::PeerClosed},
    };
    for (const QuitCase& quitCase : cases) {
        // connectWith expects exactly one message, so the one from the previous case has to go.
        messages_.clearList();
        ScriptedPeer peer(joined({listing(1), quitCase.ending}));
        connectWith(peer, 1);
        const QuitOutcome outcome = quit();
        EXPECT_EQ(outcome.accepted, quitCase.accepted) << quitCase.name;
        EXPECT_EQ(outcome.failure, quitCase.failure) << quitCase.name;
        EXPECT_FALSE(client_);
        EXPECT_TRUE(peer.playedToTheEnd()) << quitCase.name << ": " << peer.failure();
    }
}

TEST_F(OperationsTest, DeleteRemovesAcceptedMessagesAndKeepsARefusedOneMarked) {
    // There is no DELE 2, since message 2 is left unmarked. The refusal of DELE 3 does not stop
    // the run, and DELE 4 still follows.
    ScriptedPeer peer(joined({listing(4),
                              {C("DELE 1\r\n"), S("+OK\r\n"), C("DELE 3\r\n"), S("-ERR locked\r\n"),
                               C("DELE 4\r\n"), S("+OK\r\n")}}));
    connectWith(peer, 4);
    mark({DeletionMark::MarkedForDeletion, DeletionMark::Unmarked, DeletionMark::MarkedForDeletion,
          DeletionMark::MarkedForDeletion});

    EXPECT_FALSE(deleteOperation(host_, *client_, messages_).cancelled);
    // Messages 1 and 4 are gone, so index 1 below is message 3, the refused one, whose mark is
    // kept.
    EXPECT_EQ(listedNumbers(), (std::vector<int>{2, 3}));
    EXPECT_EQ(messages_.itemAt(1)->mark, DeletionMark::MarkedForDeletion);
    EXPECT_EQ(host_.title, text(Text::DeleteTitle));
    client_.reset();
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
}

// The hook sees each message the server accepted, while it is still listed
// and still marked, and never one it refused.
TEST_F(OperationsTest, DeleteTellsOfEachAcceptedMessageBeforeReleasingIt) {
    ScriptedPeer peer(joined({listing(3),
                              {C("DELE 1\r\n"), S("+OK\r\n"), C("DELE 2\r\n"), S("-ERR locked\r\n"),
                               C("DELE 3\r\n"), S("+OK\r\n")}}));
    connectWith(peer, 3);
    mark({DeletionMark::MarkedForDeletion, DeletionMark::MarkedForDeletion,
          DeletionMark::MarkedForDeletion});
    std::vector<std::string> told;
    deleteOperation(host_, *client_, messages_, [&](const MessageSummary& summary) {
        EXPECT_EQ(summary.mark, DeletionMark::MarkedForDeletion);
        // Compares addresses, not contents: the hook must be handed the list's own summary while
        // the list still holds it, and a copy would fail.
        EXPECT_TRUE(std::any_of(messages_.begin(), messages_.end(),
                                [&](const MessageSummary& listed) { return &listed == &summary; }))
            << "released too early";
        told.push_back(std::to_string(summary.number) + " " + summary.subject.value_or(""));
    });
    EXPECT_EQ(told, (std::vector<std::string>{"1 Note 1", "3 Note 3"}));
    EXPECT_EQ(listedNumbers(), (std::vector<int>{2}));
    client_.reset();
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
}

// The first failure of the connection ends the deletion: no DELE follows,
// whether the reply never comes or comes after the wait, so that a late
// "+OK" is never booked to the next message; only the DELE the server
// answered in time was told, and the client has dropped the connection, so
// no QUIT follows either.
TEST_F(OperationsTest, ADeleThatTimesOutEndsTheDeletionAndNothingMoreIsSent) {
    // A short wait keeps the test quick. The late answer comes after 1500 ms, half a second past
    // this limit.
    context_.setWaitTimeoutSeconds(1);
    for (const PeerStep& answer :
         {Stall(), test::Late("+OK\r\n", std::chrono::milliseconds(1500))}) {
        messages_.clearList();
        test::InProcessPeer peer(
            context_,
            joined({listing(4), {C("DELE 1\r\n"), S("+OK\r\n"), C("DELE 2\r\n"), answer}}));
        connectWith(peer, 4);
        mark(std::vector<DeletionMark>(4, DeletionMark::MarkedForDeletion));
        std::vector<int> told;
        const auto start = std::chrono::steady_clock::now();
        const OperationOutcome outcome =
            deleteOperation(host_, *client_, messages_,
                            [&](const MessageSummary& summary) { told.push_back(summary.number); });
        // Each unanswered DELE would wait a full second, so finishing in under two shows that only
        // one was waited for.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        EXPECT_FALSE(outcome.cancelled);
        EXPECT_EQ(outcome.failure, NetFailure::TimedOut);
        EXPECT_EQ(told, std::vector<int>{1});
        EXPECT_EQ(listedNumbers(), (std::vector<int>{2, 3, 4}));
        EXPECT_FALSE(client_->connected());
        // The connection is already closed, so the quit is not accepted, and the script holds no
        // QUIT that would allow one to be sent.
        EXPECT_FALSE(quit().accepted);
        EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure() << peer.received();
    }
}

// The undo needs no new login: RSET, STAT and the fresh listing go over the connection that sent
// the DELE.
TEST_F(OperationsTest, UndoSendsRsetAndListsTheWholeMailboxAgainJudged) {
    std::vector<std::vector<PeerStep>> parts{
        listing(3),
        {C("DELE 2\r\n"), S("+OK\r\n"), C("RSET\r\n"), S("+OK maildrop has 3 messages\r\n")},
        stat(3)};
    for (int n = 1; n <= 3; ++n) {
        // The second listing gives message 2 another sender than the first did, so the result
        // shows that the headers were really fetched again.
        parts.push_back(listed(n, 1000 + n, n == 2 ? "eve@spam.biz" : "alice@example.org"));
    }
    ScriptedPeer peer(joined(parts));
    connectWith(peer, 3);
    mark({DeletionMark::Unmarked, DeletionMark::MarkedForDeletion, DeletionMark::Unmarked});
    deleteOperation(host_, *client_, messages_);
    ASSERT_EQ(listedNumbers(), (std::vector<int>{1, 3}));
    // The ban is added after the deletion. The mark found on message 2 below can therefore come
    // only from judging the new listing, not from the earlier mark().
    filters_.bannedDomains.addSorted(std::make_unique<std::string>("spam.biz"));
    filters_.bannedEnabled = true;
    // Forgets the lines of the listing and the deletion, so that the checks below find only what
    // the undo showed.
    host_.shown.clear();

    const UndoOutcome undone =
        undoRemovalsOperation(host_, *client_, account_, messages_, settings_, filters_);
    EXPECT_EQ(undone.result, UndoResult::Restored);
    EXPECT_EQ(undone.failure, NetFailure::None);
    EXPECT_EQ(undone.messageCount, 3);
    EXPECT_EQ(listedNumbers(), (std::vector<int>{1, 2, 3}));
    // 1000 + 2, the size that the second LIST 2 announces.
    EXPECT_EQ(messages_.itemAt(1)->size, 1002);
    EXPECT_EQ(messages_.itemAt(1)->accountId, 7);
    EXPECT_EQ(messages_.itemAt(1)->mark, DeletionMark::MarkedForDeletion);  // judged afresh
    EXPECT_TRUE(shownLine("title:" + std::string(ownText(OwnText::UndoTitle))));
    EXPECT_TRUE(shownLine("line2:RSET\r\n"));
    EXPECT_TRUE(client_->connected());
    client_.reset();
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure() << peer.received();
}

// A refused or unanswered RSET is never taken for an undo, and nothing is
// listed after it; a failing listing after an accepted RSET is told apart.
TEST_F(OperationsTest, UndoThatFailsSaysHowAndListsNothingAfterARefusal) {
    struct Case {
        const char* name;
        std::vector<PeerStep> afterRset;
        UndoResult result;
        NetFailure failure;
        // When RSET fails, the list stays as the deletion left it, with message 2. Once RSET is
        // accepted the old summaries are dropped before the new listing, so a refused STAT leaves
        // the list empty.
        std::vector<int> listed;
    };
    const Case cases[] = {
        {"refused", {S("-ERR not now\r\n")}, UndoResult::Refused, NetFailure::None, {2}},
        {"hang-up", {test::Hangup()}, UndoResult::ConnectionFailed, NetFailure::PeerClosed, {2}},
        {"stat refused",
         {S("+OK\r\n"), C("STAT\r\n"), S("-ERR\r\n")},
         UndoResult::ListFailed,
         NetFailure::None,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages_.clearList();
        // The script breaks off right after RSET, and each case supplies the reply and whatever
        // follows it.
        std::vector<PeerStep> script =
            joined({listing(2), {C("DELE 1\r\n"), S("+OK\r\n"), C("RSET\r\n")}, c.afterRset});
        ScriptedPeer peer(script);
        connectWith(peer, 2);
        mark({DeletionMark::MarkedForDeletion, DeletionMark::Unmarked});
        deleteOperation(host_, *client_, messages_);
        const UndoOutcome undone =
            undoRemovalsOperation(host_, *client_, account_, messages_, settings_, filters_);
        EXPECT_EQ(undone.result, c.result);
        EXPECT_EQ(undone.failure, c.failure);
        EXPECT_EQ(listedNumbers(), c.listed);
        client_.reset();
        EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure() << peer.received();
    }
}

// RSET is sent but never answered. A consented cancel at that point is reported as Cancelled, not
// as ConnectionFailed, which is what a hang-up gives.
TEST_F(OperationsTest, CancelledUndoIsNeverRestored) {
    ScriptedPeer peer(
        joined({listing(1), {C("DELE 1\r\n"), S("+OK\r\n"), C("RSET\r\n"), Stall()}}));
    connectWith(peer, 1);
    mark({DeletionMark::MarkedForDeletion});
    deleteOperation(host_, *client_, messages_);
    host_.answer({true});
    // Waits until the peer has reached its stall, so the press falls while the undo is waiting for
    // the reply to RSET.
    host_.pressCancelWhen([&] { return peer.waiting(); });
    const UndoOutcome undone =
        undoRemovalsOperation(host_, *client_, account_, messages_, settings_, filters_);
    EXPECT_EQ(undone.result, UndoResult::Cancelled);
    client_.reset();
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
}

TEST_F(OperationsTest, CancelledDeleteStopsBeforeTheNextMessage) {
    ScriptedPeer peer(joined({listing(3), {C("DELE 1\r\n"), S("+OK\r\n")}}));
    connectWith(peer, 3);
    mark({DeletionMark::MarkedForDeletion, DeletionMark::MarkedForDeletion,
          DeletionMark::MarkedForDeletion});
    // The count drops to 2 when message 1 is released. The press thus falls between two messages,
    // and messages 2 and 3 stay listed although they are marked.
    host_.pressCancelWhen([this] { return messages_.itemCount() == 2; });
    host_.answer({true});

    EXPECT_TRUE(deleteOperation(host_, *client_, messages_).cancelled);
    EXPECT_EQ(listedNumbers(), (std::vector<int>{2, 3}));
    client_.reset();
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
}

TEST_F(OperationsTest, QuitClosesTheSocketOnceEvenWhenCancelled) {
    ScriptedPeer peer(joined({listing(1), {C("QUIT\r\n"), Stall()}}));
    connectWith(peer, 1);
    // Presses only when QUIT has reached the peer, which then never answers, so the cancel has to
    // end the wait.
    host_.pressCancelWhen([&peer] { return peer.received().ends_with("QUIT\r\n"); });
    host_.answer({true});

    quit();
    EXPECT_FALSE(client_);
    EXPECT_EQ(host_.title, text(Text::QuitTitle));
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
    // TearDown checks that the socket was closed exactly once.
}

TEST_F(OperationsTest, RetrieveKeepsTheBodyAfterTheSeparatorAndFetchesItOnce) {
    // The body keeps its closing dot line; only the header and the blank line are cut away.
    const std::string body = "line one\r\nline two\r\n.\r\n";
    ScriptedPeer peer(
        joined({listing(1), {C("TOP 1 2\r\n"), S("+OK\r\nSubject: Note 1\r\n\r\n" + body)}}));
    connectWith(peer, 1);
    // Becomes the line count of the command, hence TOP 1 2 in the script.
    settings_.displayLines = 2;
    MessageSummary& summary = *messages_.itemAt(0);

    EXPECT_FALSE(retrieveOperation(host_, *client_, summary, settings_).cancelled);
    EXPECT_EQ(summary.bodyPreview, body);
    EXPECT_EQ(host_.title, text(Text::RetrieveTitle));
    const int displays = host_.displays;

    // The preview is already there, so the second call neither opens a display nor sends a
    // command.
    EXPECT_FALSE(retrieveOperation(host_, *client_, summary, settings_).cancelled);
    EXPECT_EQ(host_.displays, displays);
    client_.reset();
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();  // one TOP only
}

TEST_F(OperationsTest, RetrievedPreviewByServerAnswer) {
    struct Case {
        const char* name;
        std::string answer;
        // An empty string and no value are different results: the first was fetched but had no
        // body, the second was never obtained.
        std::optional<std::string> preview;
    };
    // The preview is what follows the first blank line. With no body lines that is just the
    // closing dot line, and with no blank line it is empty. A refused TOP leaves the preview unset
    // and does not count as cancelled.
    const Case cases[] = {
        {"no body lines", "+OK\r\nSubject: a\r\n\r\n.\r\n", ".\r\n"},
        {"no blank line", "+OK\r\nSubject: a\r\n.\r\n", ""},
        {"refused", "-ERR gone\r\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPeer peer(joined({listing(1), {C("TOP 1 0\r\n"), S(c.answer)}}));
        messages_.clearList();
        connectWith(peer, 1);
        // With 0 lines the retrieval sends the same TOP 1 0 as the listing did, so the script
        // contains that command twice.
        settings_.displayLines = 0;
        MessageSummary& summary = *messages_.itemAt(0);

        EXPECT_FALSE(retrieveOperation(host_, *client_, summary, settings_).cancelled);
        EXPECT_EQ(summary.bodyPreview, c.preview);
        client_.reset();
        EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
    }
}

TEST_F(OperationsTest, CancelledRetrieveReportsTheCancelAndLeavesNoPreview) {
    ScriptedPeer peer(joined({listing(1), {C("TOP 1 3\r\n"), Stall()}}));
    connectWith(peer, 1);
    settings_.displayLines = 3;
    // The listing sent TOP 1 0, so this ending can match only the command of the retrieval.
    host_.pressCancelWhen([&peer] { return peer.received().ends_with("TOP 1 3\r\n"); });
    host_.answer({true});

    EXPECT_TRUE(retrieveOperation(host_, *client_, *messages_.itemAt(0), settings_).cancelled);
    EXPECT_FALSE(messages_.itemAt(0)->bodyPreview.has_value());
    client_.reset();
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
}

TEST(ShowProgress, MapsEachEventToItsLines) {
    ScriptedHost host;
    ProgressSink sink;
    // The sink keeps a reference to the host, which is declared before it and so outlives it.
    sink.notify = [&host](ProgressSink& event) { showProgress(host, event); };
    notifyProgress(sink, ProgressState::Resolving, "mail.example.org");
    EXPECT_EQ(host.line1, formatProgressLine(text(Text::ResolvingFormat), "mail.example.org"));
    // The check above builds its expectation from the same format and would also pass if that
    // format had no place for the name. This one makes sure the name is really shown.
    EXPECT_NE(host.line1.find("mail.example.org"), std::string::npos);
    notifyProgress(sink, ProgressState::Sending, "STAT\r\n");
    EXPECT_EQ(host.line1, text(Text::Sending));
    EXPECT_EQ(host.line2, "STAT\r\n");
    notifyProgress(sink, ProgressState::Connected, "10.0.0.1", 1100);
    EXPECT_EQ(host.line1, formatProgressLine(text(Text::ConnectedFormat), "10.0.0.1", 1100));
    EXPECT_NE(host.line1.find("10.0.0.1"), std::string::npos);
    EXPECT_NE(host.line1.find("1100"), std::string::npos);
    EXPECT_EQ(host.line2, "STAT\r\n");  // kept until the next command
    notifyProgress(sink, ProgressState::Secured, "TLSv1.3, TLS_AES_256_GCM_SHA384");
    EXPECT_EQ(host.line1, "Secured with TLSv1.3, TLS_AES_256_GCM_SHA384");
    EXPECT_EQ(host.line2, "STAT\r\n");
    // The count is taken first, so the check shows that an event without a state adds no line at
    // all, not merely that the texts stay the same.
    std::size_t shown = host.shown.size();
    notifyProgress(sink, ProgressState::None, "ignored");
    EXPECT_EQ(host.shown.size(), shown);
}

TEST(FormatProgressLine, FillsConversionsInOrderAndCutsTo255Bytes) {
    EXPECT_EQ(formatProgressLine("Connected to %s, port %d", "1.2.3.4", 110),
              "Connected to 1.2.3.4, port 110");
    // Text and number are matched by the kind of conversion, not by position: %ld takes 5 although
    // "a" is passed first. %% gives one percent sign, and the second %s finds no text left and
    // becomes empty, which leaves two spaces. The unknown %x and the lone % at the end are copied
    // as they stand.
    EXPECT_EQ(formatProgressLine("%ld%% of %s %s %x%", "a", 5), "5% of a  %x%");
    // The 10 bytes of "Resolving " and 300 letters make 310, which are cut to the limit.
    EXPECT_EQ(formatProgressLine("Resolving %s", std::string(300, 'h')).size(),
              kMaxProgressLineLength);
}

// A display that activates twice, as a dialog does when it regains focus.
class ReactivatingHost : public ScriptedHost {
protected:
    // Starts the worker twice within one display; the host has to ignore the second start.
    void showModal() override {
        runWorker();
        runWorker();
    }
};

TEST(OperationHost, RunsTheWorkerOnceAndHonoursOnlyConsentedCancels) {
    ReactivatingHost host;
    int runs = 0;
    bool ask = false;
    // runOperation returns true when the run was cancelled, so false here means that it ran to its
    // end.
    EXPECT_FALSE(host.runOperation([&] { ++runs; }, {}));
    EXPECT_EQ(runs, 1);
    host.cancelPressed();  // outside a run: nothing to cancel
    EXPECT_FALSE(host.stillRunning());

    // Starts with the value the test does not want, so the check below also fails if the worker
    // never runs.
    bool stillRunningAfterRefusal = false;
    // The second function is asked on a cancel. Its false lets the run go on, so the host still
    // counts as running and the result is not a cancel.
    EXPECT_FALSE(host.runOperation(
        [&] {
            host.cancelPressed();
            stillRunningAfterRefusal = host.stillRunning();
        },
        [&] {
            ask = true;
            return false;
        }));
    EXPECT_TRUE(ask);
    EXPECT_TRUE(stillRunningAfterRefusal);

    bool stillRunningAfterCancel = true;
    // With an empty second function there is nobody to ask, and the press cancels at once.
    EXPECT_TRUE(host.runOperation(
        [&] {
            host.cancelPressed();
            stillRunningAfterCancel = host.stillRunning();
        },
        {}));
    EXPECT_FALSE(stillRunningAfterCancel);
}

}  // namespace
}  // namespace postvane
