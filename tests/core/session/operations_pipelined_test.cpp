// The listing and the deletion on a server that lists PIPELINING: commands
// go out ahead of their replies, and every reply is judged as it would be one
// at a time.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "core/mail/pop3_client.h"
#include "core/session/operations.h"
#include "support/in_process_peer.h"
#include "support/net_test_state.h"
#include "support/pop3_transcript.h"
#include "support/scripted_host.h"

namespace postvane {
namespace {

using test::C;
using test::Hangup;
using test::PeerStep;
using test::S;
using test::ScriptedHost;
using test::ScriptedPeer;
using test::Stall;

constexpr std::string_view kPipelinedCapabilities = "+OK\r\nTOP\r\nUSER\r\nPIPELINING\r\n.\r\n";

std::string header(int n) {
    return "From: sender" + std::to_string(n) + "@example.org\r\nSubject: Note " +
           std::to_string(n) + "\r\n\r\n.\r\n";
}

std::string listReply(int n) {
    return "+OK " + std::to_string(n) + " " + std::to_string(1000 + n) + "\r\n";
}

std::string topReply(int n) {
    return "+OK\r\n" + header(n);
}

// The commands of listing messages first..last, as the client sends them.
std::string listingCommands(int first, int last) {
    std::string commands;
    for (int n = first; n <= last; ++n) {
        commands += "LIST " + std::to_string(n) + "\r\nTOP " + std::to_string(n) + " 0\r\n";
    }
    return commands;
}

// The replies to listing messages first..last, in order.
std::string listingReplies(int first, int last) {
    std::string replies;
    for (int n = first; n <= last; ++n) replies += listReply(n) + topReply(n);
    return replies;
}

// Logs "bob" in on a server that pipelines and answers STAT with `count`.
std::vector<PeerStep> loggedInWith(int count, const std::vector<PeerStep>& rest) {
    return test::then(
        test::loginAndStat(count, 4096, {.capaReply = std::string(kPipelinedCapabilities)}), rest);
}

class PipelinedOperationsTest : public test::NetTest {
protected:
    void TearDown() override {
        client_.reset();
        NetTest::TearDown();
    }

    // Lists the mailbox of `peer` (a ScriptedPeer or an InProcessPeer).
    template <class Peer>
    bool list(Peer& peer) {
        account_.host = peer.address();
        ListOutcome outcome =
            listOperation(host_, context_, account_, messages_, settings_, filters_);
        client_ = std::move(outcome.client);
        result_ = outcome.result;
        failure_ = outcome.failure;
        return client_.has_value();
    }

    std::vector<std::string> listedSubjects() const {
        std::vector<std::string> subjects;
        for (const MessageSummary& summary : messages_) subjects.push_back(*summary.subject);
        return subjects;
    }

    static std::vector<std::string> subjects(int count) {
        std::vector<std::string> all;
        for (int n = 1; n <= count; ++n) all.push_back("Note " + std::to_string(n));
        return all;
    }

    std::vector<std::string> eventsFrom(std::string_view prefix) const {
        std::vector<std::string> found;
        for (const std::string& event : host_.events) {
            if (event.starts_with(prefix)) found.push_back(event);
        }
        return found;
    }

    ScriptedHost host_;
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
    ListResult result_ = ListResult::ConnectFailed;
    NetFailure failure_ = NetFailure::None;
};

// The whole window goes out before the first reply, the replies come in one
// packet, and each command is shown as its reply is taken.
TEST_F(PipelinedOperationsTest, ListingSendsTheWindowAheadAndTakesTheRepliesInOrder) {
    ScriptedPeer peer(loggedInWith(
        3, {C(listingCommands(1, 3)), S(listingReplies(1, 3)), C("QUIT\r\n"), S("+OK bye\r\n")}));
    ASSERT_TRUE(list(peer));
    EXPECT_EQ(listedSubjects(), subjects(3));
    EXPECT_EQ(messages_.itemAt(2)->size, 1003);
    EXPECT_EQ(eventsFrom("10:"),
              std::vector<std::string>{"10:LIST and TOP of 3 messages, up to " +
                                       std::to_string(kMaxCommandsInFlight) + " in flight:0"});
    EXPECT_EQ(eventsFrom("7:"),
              (std::vector<std::string>{"7:CAPA\r\n:0", "7:USER bob\r\n:0", "7:PASS xxxx:0",
                                        "7:STAT\r\n:0", "7:LIST 1\r\n:0", "7:TOP 1 0\r\n:0",
                                        "7:LIST 2\r\n:0", "7:TOP 2 0\r\n:0", "7:LIST 3\r\n:0",
                                        "7:TOP 3 0\r\n:0"}));
    EXPECT_TRUE(quitOperation(host_, std::move(*client_)).accepted);
    client_.reset();
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
}

// The replies cut in two at every byte: inside and between status lines,
// inside a CR LF, inside a header block and inside its terminator.
TEST_F(PipelinedOperationsTest, RepliesCutAtAnyByteGiveTheSameListing) {
    const std::string replies = listingReplies(1, 2);
    for (std::size_t cut = 1; cut < replies.size(); ++cut) {
        SCOPED_TRACE(cut);
        messages_.clearList();
        test::InProcessPeer peer(context_,
                                 loggedInWith(2, {C(listingCommands(1, 2)), S(replies, {cut})}));
        ASSERT_TRUE(list(peer));
        EXPECT_EQ(listedSubjects(), subjects(2));
        EXPECT_EQ(*messages_.itemAt(1)->headerText, header(2));
        client_.reset();
        EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
    }
}

// More messages than one window: the next commands go out in a batch once
// half the window is answered, and only then.
TEST_F(PipelinedOperationsTest, TheWindowIsToppedUpOnceHalfOfItIsAnswered) {
    const int window = static_cast<int>(kMaxCommandsInFlight / 2);  // messages
    const int half = window / 2;
    const int count = window + 10;
    settings_.maxMessages = count;
    ScriptedPeer peer(loggedInWith(
        count,
        {C(listingCommands(1, window)),
         // Half the window answered, and the reply to LIST of the next:
         // taking it refills the window with every message left.
         S(listingReplies(1, half) + listReply(half + 1)), C(listingCommands(window + 1, count)),
         S(topReply(half + 1) + listingReplies(half + 2, count))}));
    ASSERT_TRUE(list(peer));
    EXPECT_EQ(listedSubjects(), subjects(count));
    client_.reset();
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
}

// A Cancel while replies are on their way sends nothing more, not even the
// batch that was due, and ends the listing disconnected.
TEST_F(PipelinedOperationsTest, CancelInTheMiddleOfAWindowStopsSendingAtOnce) {
    const int window = static_cast<int>(kMaxCommandsInFlight / 2);
    settings_.maxMessages = window + 20;
    ScriptedPeer peer(loggedInWith(
        window + 20, {C(listingCommands(1, window)), S(listingReplies(1, window - 1)), Stall()}));
    host_.answer({true});
    host_.pressCancelWhen([this] { return messages_.itemCount() == 3; });
    EXPECT_FALSE(list(peer));
    EXPECT_EQ(result_, ListResult::Cancelled);
    EXPECT_GE(messages_.itemCount(), 3);
    EXPECT_LT(messages_.itemCount(), window);
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();  // nothing sent beyond the window
}

struct FaultCase {
    const char* what;
    std::vector<PeerStep> replies;
    NetFailure failure;
    int listedBefore;  // summaries taken before the fault
};

// A server that answers out of step or breaks off inside a window ends the
// listing as a broken connection does: ServerFailed, disconnected, no reply
// taken for another message, every descriptor closed (the fixture checks).
TEST_F(PipelinedOperationsTest, OutOfStepOrBrokenWindowFailsTheListingCleanly) {
    const FaultCase cases[] = {
        {"an extra reply",
         {S(listReply(1) + topReply(1) + topReply(1) + listingReplies(2, 3)), Stall()},
         NetFailure::BadReply,
         1},
        {"a reply left out",
         {S(listReply(1) + listingReplies(2, 3)), Stall()},
         NetFailure::BadReply,
         0},
        {"replies swapped",
         {S(listReply(2) + topReply(2) + listingReplies(1, 1)), Stall()},
         NetFailure::BadReply,
         0},
        {"a close inside a block",
         {S(listingReplies(1, 1) + listReply(2) + "+OK\r\nFrom: cut"), Hangup()},
         NetFailure::PeerClosed,
         1},
        {"a close between replies", {S(listingReplies(1, 2)), Hangup()}, NetFailure::PeerClosed, 2},
        {"a reset", {S(listingReplies(1, 1)), test::Reset()}, NetFailure::PeerClosed, 1},
    };
    for (const FaultCase& fault : cases) {
        SCOPED_TRACE(fault.what);
        messages_.clearList();
        std::vector<PeerStep> rest = {C(listingCommands(1, 3))};
        rest.insert(rest.end(), fault.replies.begin(), fault.replies.end());
        ScriptedPeer peer(loggedInWith(3, rest));
        EXPECT_FALSE(list(peer));
        EXPECT_EQ(result_, ListResult::ServerFailed);
        EXPECT_EQ(failure_, fault.failure);
        EXPECT_EQ(listedSubjects(), subjects(fault.listedBefore));
        peer.playedToTheEnd();
        EXPECT_EQ(peer.failure(), "") << "nothing sent beyond the window";
    }
}

// A peer that writes all its replies before it reads a single command, more
// than the socket buffers hold: we must read while we still have commands to
// send.
TEST_F(PipelinedOperationsTest, PeerThatReadsNothingUntilItHasWrittenItsRepliesIsServed) {
    context_.setWaitTimeoutSeconds(10);  // a deadlock fails the test rather than hang it
    const int count = static_cast<int>(kMaxCommandsInFlight / 2);
    settings_.maxMessages = count;
    std::string replies;
    const std::string filler = "X-Filler: " + std::string(4000, 'f') + "\r\n";
    for (int n = 1; n <= count; ++n) {
        replies += listReply(n) + "+OK\r\nSubject: Note " + std::to_string(n) + "\r\n" + filler +
                   "\r\n.\r\n";
    }
    ASSERT_GT(replies.size(), 200000u);
    ScriptedPeer peer(loggedInWith(count, {S(replies), C(listingCommands(1, count))}));
    ASSERT_TRUE(list(peer)) << netFailureText(failure_);
    EXPECT_EQ(listedSubjects(), subjects(count));
    client_.reset();
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
}

// Deleting: one stream of DELE for every marked message; a refused one
// leaves its message marked and listed, as one at a time.
TEST_F(PipelinedOperationsTest, DeletionPipelinesDeleAndJudgesEachReplyInOrder) {
    ScriptedPeer peer(loggedInWith(
        4, {C(listingCommands(1, 4)), S(listingReplies(1, 4)), C("DELE 1\r\nDELE 3\r\nDELE 4\r\n"),
            S("+OK deleted\r\n-ERR locked\r\n+OK deleted\r\n", {5, 20}), C("QUIT\r\n"),
            S("+OK\r\n")}));
    ASSERT_TRUE(list(peer));
    for (int index : {0, 2, 3}) messages_.itemAt(index)->mark = DeletionMark::MarkedForDeletion;
    const OperationOutcome deleted = deleteOperation(host_, *client_, messages_);
    EXPECT_FALSE(deleted.cancelled);
    EXPECT_EQ(deleted.failure, NetFailure::None);
    EXPECT_EQ(listedSubjects(), (std::vector<std::string>{"Note 2", "Note 3"}));
    EXPECT_EQ(messages_.itemAt(1)->mark, DeletionMark::MarkedForDeletion);
    EXPECT_EQ(eventsFrom("10:DELE"),
              std::vector<std::string>{"10:DELE of 3 messages, up to " +
                                       std::to_string(kMaxCommandsInFlight) + " in flight:0"});
    EXPECT_TRUE(quitOperation(host_, std::move(*client_)).accepted);
    client_.reset();
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
}

// A header block longer than the buffer among pipelined replies: its rest
// is read and dropped wherever the packets split it, the replies after it
// are still each taken for its own command, the message is listed with what
// fits and judged by it, and its deletion goes through.
TEST_F(PipelinedOperationsTest, AnOverlongHeaderBlockKeepsTheWindowInStep) {
    filters_.bannedEnabled = true;
    filters_.bannedDomains.addSorted(std::make_unique<std::string>("spam.example"));
    const std::string huge = "+OK\r\nFrom: bob@spam.example\r\nSubject: Note 2\r\nX-Filler: " +
                             std::string(3 * kTopBufferSize, 'f') + "\r\n\r\n.\r\n";
    const std::string replies = listingReplies(1, 1) + listReply(2) + huge + listingReplies(3, 3);
    const std::size_t hugeEnd = listingReplies(1, 1).size() + listReply(2).size() + huge.size();
    for (std::size_t cut : {std::size_t{0}, hugeEnd - 3, hugeEnd - 1, hugeEnd + 2}) {
        SCOPED_TRACE(cut);
        messages_.clearList();
        const std::vector<std::size_t> cuts =
            cut == 0 ? std::vector<std::size_t>{} : std::vector<std::size_t>{cut};
        ScriptedPeer peer(
            loggedInWith(3, {C(listingCommands(1, 3)), S(replies, cuts), C("DELE 2\r\n"),
                             S("+OK\r\n"), C("QUIT\r\n"), S("+OK\r\n")}));
        ASSERT_TRUE(list(peer)) << netFailureText(failure_);
        EXPECT_EQ(listedSubjects(), subjects(3));
        EXPECT_TRUE(messages_.itemAt(1)->headerCut);
        EXPECT_EQ(messages_.itemAt(1)->mark, DeletionMark::MarkedForDeletion);
        EXPECT_FALSE(messages_.itemAt(2)->headerCut);
        const OperationOutcome deleted = deleteOperation(host_, *client_, messages_);
        EXPECT_EQ(deleted.failure, NetFailure::None);
        EXPECT_EQ(listedSubjects(), (std::vector<std::string>{"Note 1", "Note 3"}));
        EXPECT_TRUE(quitOperation(host_, std::move(*client_)).accepted);
        client_.reset();
        EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
    }
}

// A pipelined DELE whose reply does not come in time ends the deletion: the
// replies still due are never taken, neither for the next DELE nor for
// QUIT, which is not sent; only the first message was accepted.
TEST_F(PipelinedOperationsTest, ADeleThatTimesOutEndsThePipelinedDeletion) {
    context_.setWaitTimeoutSeconds(1);
    for (const PeerStep& answer :
         {Stall(), test::Late("+OK\r\n+OK\r\n", std::chrono::milliseconds(1500))}) {
        messages_.clearList();
        test::InProcessPeer peer(
            context_, loggedInWith(3, {C(listingCommands(1, 3)), S(listingReplies(1, 3)),
                                       C("DELE 1\r\nDELE 2\r\nDELE 3\r\n"), S("+OK\r\n"), answer}));
        ASSERT_TRUE(list(peer));
        for (MessageSummary& summary : messages_) summary.mark = DeletionMark::MarkedForDeletion;
        std::vector<int> told;
        const auto start = std::chrono::steady_clock::now();
        const OperationOutcome deleted =
            deleteOperation(host_, *client_, messages_,
                            [&](const MessageSummary& summary) { told.push_back(summary.number); });
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        EXPECT_EQ(deleted.failure, NetFailure::TimedOut);
        EXPECT_EQ(told, std::vector<int>{1});
        EXPECT_EQ(listedSubjects(), (std::vector<std::string>{"Note 2", "Note 3"}));
        EXPECT_FALSE(client_->connected());
        EXPECT_FALSE(quitOperation(host_, std::move(*client_)).accepted);
        client_.reset();
        EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure() << peer.received();
    }
}

// Without PIPELINING in the list the session is the one-at-a-time one.
TEST_F(PipelinedOperationsTest, ServerWithoutPipeliningIsAskedOneCommandAtATime) {
    ScriptedPeer peer(
        test::then(test::loginAndStat(2, 4096, {.capaReply = "+OK\r\nTOP\r\nUSER\r\n.\r\n"}),
                   {C("LIST 1\r\n"), S(listReply(1)), C("TOP 1 0\r\n"), S(topReply(1)),
                    C("LIST 2\r\n"), S(listReply(2)), C("TOP 2 0\r\n"), S(topReply(2))}));
    ASSERT_TRUE(list(peer));
    EXPECT_EQ(listedSubjects(), subjects(2));
    EXPECT_TRUE(eventsFrom("10:").empty());
    client_.reset();
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
}

}  // namespace
}  // namespace postvane
