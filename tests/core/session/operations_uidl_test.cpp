// The listing's one UIDL: asked only of a server whose CAPA lists it, sent
// ahead with the others where the server pipelines, and never a reason for
// the listing to fail when its answer is refused or bad.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/mail/pop3_client.h"
#include "core/session/operations.h"
#include "support/net_test_state.h"
#include "support/scripted_host.h"

namespace postvane {
namespace {

using test::C;
using test::PeerStep;
using test::S;
using test::ScriptedHost;
using test::ScriptedPeer;

// Offers TOP and UIDL but not PIPELINING, so scripts built on this list expect one command, then
// its reply, before the next command.
constexpr std::string_view kUidlCapabilities = "+OK\r\nTOP\r\nUIDL\r\nUSER\r\n.\r\n";
// The extra PIPELINING line is the only difference. It lets a script expect UIDL and the whole
// listing as one run of commands before the first reply.
constexpr std::string_view kPipelinedUidlCapabilities =
    "+OK\r\nTOP\r\nUIDL\r\nUSER\r\nPIPELINING\r\n.\r\n";

// Builds both halves of a pipelined listing from the same numbers, so requests and replies cannot
// drift apart. With `commands` true, 1 to 2 gives LIST 1, TOP 1 0, LIST 2, TOP 2 0; with false it
// gives the replies in that same order. The size of message n is "10" followed by n, so message 2
// is announced as "+OK 2 102".
std::string listingOf(int first, int last, bool commands) {
    std::string text;
    for (int n = first; n <= last; ++n) {
        const std::string number = std::to_string(n);
        // The pieces are views into `number` and into literals. `number` lives for the whole
        // round, so they stay valid until they have been appended.
        for (const std::string_view piece :
             commands ? std::vector<std::string_view>{"LIST ", number, "\r\nTOP ", number, " 0\r\n"}
                      : std::vector<std::string_view>{"+OK ", number, " 10", number,
                                                      "\r\n+OK\r\nSubject: Note ", number,
                                                      "\r\n\r\n.\r\n"}) {
            text += piece;
        }
    }
    return text;
}

// The steps of listing messages first..last one command at a time.
std::vector<PeerStep> stepsOf(int first, int last) {
    std::vector<PeerStep> steps;
    for (int n = first; n <= last; ++n) {
        const std::string number = std::to_string(n);
        // Each command is followed by its own reply, so a client that sent TOP before reading the
        // LIST reply would not match this order. The texts agree with listingOf: message 2 again
        // has size 102 and subject "Note 2".
        steps.push_back(C("LIST " + number + "\r\n"));
        std::string size = "+OK ";
        size += number;
        size += " 10";
        size += number;
        size += "\r\n";
        steps.push_back(S(size));
        steps.push_back(C("TOP " + number + " 0\r\n"));
        steps.push_back(S("+OK\r\nSubject: Note " + number + "\r\n\r\n.\r\n"));
    }
    return steps;
}

// `first` is taken by value, extended and handed back, so the caller's own steps stay as they
// were.
std::vector<PeerStep> joinedSteps(std::vector<PeerStep> first, const std::vector<PeerStep>& more) {
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

// Logs "bob" in on a server with `capabilities` that answers STAT with `count`.
std::vector<PeerStep> loggedIn(std::string_view capabilities, int count,
                               std::vector<PeerStep> rest) {
    // The order is part of the test: greeting, CAPA before the login, USER, PASS, then STAT.
    // `rest` therefore has to start with whatever the client sends after STAT. The 400 in the STAT
    // reply stays the same for every count; only the count varies between tests.
    std::vector<PeerStep> script = {
        S("+OK ready\r\n"), C("CAPA\r\n"), S(std::string(capabilities)),
        C("USER bob\r\n"),  S("+OK\r\n"),  C("PASS secret\r\n"),
        S("+OK\r\n"),       C("STAT\r\n"), S("+OK " + std::to_string(count) + " 400\r\n")};
    script.insert(script.end(), rest.begin(), rest.end());
    return script;
}

// Runs the real listing against a scripted server. list() keeps the connected client in client_,
// and quitAndCheck() ends that session and checks the script, so the two are called in pairs.
// messages_ lasts for the whole test, which is why a test that lists twice clears it in between.
class UidlListingTest : public test::NetTest {
protected:
    // A test stopped early by an ASSERT may still hold a client. Dropping it here ends it before
    // the base class tears down; as a plain member it would otherwise live on until the fixture is
    // destroyed, after TearDown.
    void TearDown() override {
        client_.reset();
        NetTest::TearDown();
    }

    // The client is moved out of the outcome before it is returned, so tests read the result and
    // the ids from the outcome but reach the connection only through client_.
    ListOutcome list(ScriptedPeer& peer) {
        account_.host = peer.address();
        ListOutcome outcome =
            listOperation(host_, context_, account_, messages_, settings_, filters_);
        client_ = std::move(outcome.client);
        return outcome;
    }

    // The script is checked after QUIT because QUIT and its reply are its last steps. Moving out
    // of the optional leaves it engaged, so reset() is what really empties it. The ASSERT returns
    // only from this helper, not from the test that called it.
    void quitAndCheck(ScriptedPeer& peer) {
        ASSERT_TRUE(client_.has_value());
        EXPECT_TRUE(quitOperation(host_, std::move(*client_)).accepted);
        client_.reset();
        EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
    }

    ScriptedHost host_;
    // The host is left out here because it is known only once a peer exists; list() fills it in.
    Account account_ = [] {
        Account account;
        account.userName = "bob";
        account.password = "secret";
        return account;
    }();
    Settings settings_ = newSettings();
    FilterSet filters_ = newFilterSet();
    MessageList messages_ = newMessageList();
    std::optional<Pop3Client> client_;
};

const std::vector<PeerStep> kQuit = {C("QUIT\r\n"), S("+OK bye\r\n")};

// Closes a script with the QUIT exchange that quitAndCheck() causes. Given no steps, it makes a
// script that goes straight from STAT to QUIT.
std::vector<PeerStep> then(std::vector<PeerStep> steps) {
    steps.insert(steps.end(), kQuit.begin(), kQuit.end());
    return steps;
}

TEST_F(UidlListingTest, AsksUidlOnceAfterStatAndKeepsTheIds) {
    // UIDL stands as a step of its own between STAT and LIST 1, and appears once, so asking later
    // or again would leave the script.
    ScriptedPeer peer(
        loggedIn(kUidlCapabilities, 2,
                 then(joinedSteps({C("UIDL\r\n"), S("+OK\r\n1 id-one\r\n2 id-two\r\n.\r\n")},
                                  stepsOf(1, 2)))));
    const ListOutcome outcome = list(peer);
    ASSERT_EQ(outcome.result, ListResult::Listed);
    EXPECT_EQ(outcome.serverIds.answer, UidlAnswer::Listed);
    EXPECT_EQ(outcome.serverIds.ids.byNumber,
              (std::unordered_map<long, std::string>{{1, "id-one"}, {2, "id-two"}}));
    EXPECT_EQ(messages_.itemCount(), 2);
    quitAndCheck(peer);
}

TEST_F(UidlListingTest, APipeliningServerGetsUidlAheadOfTheListing) {
    // One client step holds UIDL and all four listing commands, and one server step holds all the
    // replies. The client has to find the end of the UIDL answer by itself to give LIST 1 its own
    // reply.
    ScriptedPeer peer(loggedIn(kPipelinedUidlCapabilities, 2,
                               then({C("UIDL\r\n" + listingOf(1, 2, true)),
                                     S("+OK\r\n1 a\r\n2 b\r\n.\r\n" + listingOf(1, 2, false))})));
    const ListOutcome outcome = list(peer);
    ASSERT_EQ(outcome.result, ListResult::Listed);
    EXPECT_EQ(outcome.serverIds.ids.byNumber.size(), 2u);
    EXPECT_EQ(messages_.itemCount(), 2);
    quitAndCheck(peer);
}

// Each of these ends the listing as Listed, every message listed, with the
// answer saying what was wrong; the pipelined replies after it stay in step.
TEST_F(UidlListingTest, ARefusedOrBadAnswerFailsNothing) {
    struct Case {
        std::string reply;
        UidlAnswer answer;
        UidlProblem problem;
    };
    // A refusal carries no ids and so no problem with them. The other two are answers that were
    // given, hence Listed, but two messages share an id in one, and in the other a line starts
    // with a word instead of a message number.
    const Case kCases[] = {
        {"-ERR not now\r\n", UidlAnswer::Refused, UidlProblem::None},
        {"+OK\r\n1 same\r\n2 same\r\n.\r\n", UidlAnswer::Listed, UidlProblem::Repeated},
        {"+OK\r\n1 fine\r\ntwo broken\r\n.\r\n", UidlAnswer::Listed, UidlProblem::Malformed},
    };
    for (const Case& c : kCases) {
        // The list is shared by the rounds; emptied here, its count of 2 below can come only from
        // this round.
        messages_.clearList();
        ScriptedPeer peer(loggedIn(
            kPipelinedUidlCapabilities, 2,
            then({C("UIDL\r\n" + listingOf(1, 2, true)), S(c.reply + listingOf(1, 2, false))})));
        const ListOutcome outcome = list(peer);
        ASSERT_EQ(outcome.result, ListResult::Listed) << c.reply;
        EXPECT_EQ(outcome.serverIds.answer, c.answer) << c.reply;
        EXPECT_EQ(outcome.serverIds.ids.problem, c.problem) << c.reply;
        EXPECT_EQ(messages_.itemCount(), 2) << c.reply;
        quitAndCheck(peer);
    }
}

// No CAPA UIDL, no UIDL: the transcript has none, and an empty mailbox is
// not asked either.
TEST_F(UidlListingTest, NoUidlWithoutTheCapabilityOrWithoutMessages) {
    // The script passes from the STAT reply directly to LIST 1, so a UIDL sent anyway would also
    // show up as a departure from it.
    ScriptedPeer plain(loggedIn("+OK\r\nTOP\r\nUSER\r\n.\r\n", 1, then(stepsOf(1, 1))));
    EXPECT_EQ(list(plain).serverIds.answer, UidlAnswer::NotAsked);
    quitAndCheck(plain);
    messages_.clearList();
    // This server does offer UIDL, so the count of 0 is the only reason left for not asking.
    ScriptedPeer empty(loggedIn(kUidlCapabilities, 0, then({})));
    EXPECT_EQ(list(empty).serverIds.answer, UidlAnswer::NotAsked);
    quitAndCheck(empty);
}

// An answer larger than its buffer is handed over cut, its rest read and
// dropped: the next command's reply is its own.
TEST_F(UidlListingTest, AnOverlongAnswerIsCutAndTheConnectionStaysInStep) {
    // Drives the client directly instead of through listOperation, so that the test can choose the
    // size of the answer's buffer.
    ScriptedPeer peer(loggedIn(kUidlCapabilities, 3,
                               then({C("UIDL\r\n"), S("+OK\r\n1 aaaa\r\n2 bbbb\r\n3 cccc\r\n.\r\n"),
                                     C("LIST 1\r\n"), S("+OK 1 101\r\n")})));
    Pop3Client client(context_);
    ProgressSink sink;
    ASSERT_EQ(client.connectAndLogin(peer.address(), "bob", "secret", false, sink).result,
              LoginResult::LoggedIn);
    ASSERT_TRUE(client.stat(sink).value.has_value());
    // An id line such as "1 aaaa" takes 8 bytes with its line end, so three need 24. In 18 bytes
    // the first two fit whole, taking 16, and the third is broken off.
    std::vector<char> buffer(18);
    const CommandValue<TopBlock> block = client.uidl(buffer, sink);
    ASSERT_TRUE(block.value.has_value());
    EXPECT_TRUE(block.value->cut);
    // Message 3 is absent from the expected ids: a line broken by the cut must not yield a
    // shortened id.
    EXPECT_EQ(parseUniqueIds(block.value->text, true).byNumber,
              (std::unordered_map<long, std::string>{{1, "aaaa"}, {2, "bbbb"}}));
    // Had the rest of the UIDL answer been left unread, "3 cccc" or the closing dot would be taken
    // for this reply instead of 101.
    EXPECT_EQ(client.list(1, sink).value, 101);
    EXPECT_TRUE(client.quit(sink).accepted);
    client.close();
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
}

}  // namespace
}  // namespace postvane
