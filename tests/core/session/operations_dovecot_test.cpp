/*
 * Runs listing, preview, deletion and QUIT against a real Dovecot, first on a mailbox of three
 * messages, then on two identical mailboxes of 150 where a pipelined session is compared with a
 * one-at-a-time one. A session starts with listOperation, which fills a MessageList, marks what
 * the filters catch and hands over the connected client; preview and deletion borrow that client
 * and quitOperation takes it. Deletions reach the mailbox only at QUIT, so the tests read the
 * server's own message names once the session has ended. Both fixtures skip their tests when
 * Dovecot is not installed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/session/operation_frame.h"
#include "core/session/operations.h"
#include "support/delay_proxy.h"
#include "support/dovecot_server.h"
#include "support/net_test_state.h"
#include "support/scripted_host.h"

namespace postvane {
namespace {

using test::DovecotServer;
using test::ScriptedHost;

// `n` must be a single digit, because it is written after a "0" to form the hour: 3 gives
// 03:15:00, while 12 would give 012:15:00.
std::string message(int n, std::string_view from, std::string_view subject) {
    std::string text = "From: " + std::string(from) +
                       "\r\nTo: carol@example.net\r\nSubject: " + std::string(subject) +
                       "\r\nDate: Wed, 2 Jul 2003 0" + std::to_string(n) +
                       ":15:00 +0000\r\nMessage-ID: <" + std::to_string(n) +
                       "@example.org>\r\n\r\n";
    // Five body lines are more than the preview test asks for, so a preview that ignored its limit
    // would show.
    for (int line = 1; line <= 5; ++line) {
        text += "Body line " + std::to_string(line) + " of message " + std::to_string(n) + "\r\n";
    }
    return text;
}

// Three messages for "carol" in a real Dovecot on loopback.
class OperationsDovecotTest : public test::NetTest {
protected:
    // A skip or a failed assertion returns from here at once and the test body does not run, but
    // TearDown still does, so it has to cope with a null server_.
    void SetUp() override {
        NetTest::SetUp();
        if (!DovecotServer::available()) GTEST_SKIP() << "dovecot is not installed";
        server_ =
            std::make_unique<DovecotServer>(std::vector<DovecotServer::User>{{"carol", "s3cret"}});
        ASSERT_TRUE(server_->running()) << server_->startError();
        texts_ = {message(1, "alice@example.org", "Minutes of the meeting"),
                  message(2, "promo@deals.example", "WIN a prize"),
                  message(3, "Bob <bob@example.com>", "Lunch?")};
        // Stored in the order of texts_, so texts_[i] and names_[i] both belong to message number
        // i + 1.
        for (const std::string& text : texts_) names_.push_back(server_->addMessage("carol", text));
        account_.id = 3;
        account_.host = server_->address();
        account_.userName = "carol";
        account_.password = "s3cret";
    }

    // The client closes its connection before the server goes, and both are gone before the base
    // class winds up, so neither still holds a descriptor by then.
    void TearDown() override {
        client_.reset();
        server_.reset();
        NetTest::TearDown();
    }

    void connect() {
        ListOutcome outcome =
            listOperation(host_, context_, account_, messages_, settings_, filters_);
        // The text is worked out while the outcome is still whole; the next line moves the client
        // out of it.
        shownFailure_ = signInFailureText(outcome);
        client_ = std::move(outcome.client);
        ASSERT_TRUE(client_) << server_->log();
    }

    // Ends the connection with quitOperation, which takes the client.
    QuitOutcome quit() { return quitOperation(host_, *std::exchange(client_, std::nullopt)); }

    std::unique_ptr<DovecotServer> server_;
    std::vector<std::string> texts_;
    // What addMessage returned for each text, compared with messageNames to tell which messages
    // are still in the mailbox.
    std::vector<std::string> names_;
    ScriptedHost host_;
    // What the window\'s box would say of the last listing (signInFailureText).
    std::optional<std::string> shownFailure_;
    Account account_;
    Settings settings_ = newSettings();
    FilterSet filters_ = newFilterSet();
    MessageList messages_ = newMessageList();
    std::optional<Pop3Client> client_;
};

// The rule's text "WIN" occurs only in the subject of message 2, so exactly the middle summary
// must come out marked.
TEST_F(OperationsDovecotTest, ListingShowsSizesHeadersAndTheFiltersJudgement) {
    auto rule = newRule();
    rule->kind = RuleKind::SubjectIncludes;
    rule->subjectText = "WIN";
    filters_.rules.append(std::move(rule));
    filters_.rulesEnabled = true;

    connect();
    ASSERT_EQ(messages_.itemCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const MessageSummary& summary = *messages_.itemAt(i);
        const std::string& text = texts_[static_cast<std::size_t>(i)];
        EXPECT_EQ(summary.number, i + 1);
        EXPECT_EQ(summary.size, static_cast<std::int32_t>(text.size()));
        EXPECT_EQ(summary.accountId, 3);
        // The header text runs through the blank line, whose "\r\n\r\n" is the 4 added, and keeps
        // the ".\r\n" that ends a TOP reply. No body line belongs to it, since the listing asks
        // for none.
        EXPECT_EQ(summary.headerText, text.substr(0, text.find("\r\n\r\n") + 4) + ".\r\n");
        // message() puts its number in the hour, so index 0 must show 01:15:00 and index 2
        // 03:15:00; a header taken for the wrong message would show here.
        EXPECT_EQ(summary.date, (MessageDate{2, 7, 2003, static_cast<std::uint8_t>(i + 1), 15, 0}));
    }
    EXPECT_EQ(messages_.itemAt(0)->sender, "alice@example.org");
    EXPECT_EQ(messages_.itemAt(2)->sender, "Bob <bob@example.com>");
    EXPECT_EQ(messages_.itemAt(2)->subject, "Lunch?");
    EXPECT_EQ(messages_.itemAt(0)->mark, DeletionMark::Unmarked);
    EXPECT_EQ(messages_.itemAt(1)->mark, DeletionMark::MarkedForDeletion);
    EXPECT_EQ(messages_.itemAt(2)->mark, DeletionMark::Unmarked);
    EXPECT_EQ(shownFailure_, std::nullopt);

    quit();
    EXPECT_EQ(server_->messageNames("carol").size(), 3u);  // nothing was deleted
}

TEST_F(OperationsDovecotTest, MaxMessagesCutsTheListing) {
    settings_.maxMessages = 2;
    connect();
    ASSERT_EQ(messages_.itemCount(), 2);
    // The limit keeps the lowest numbers: messages 1 and 2 are listed and 3 is left out.
    EXPECT_EQ(messages_.itemAt(1)->subject, "WIN a prize");
    quit();
}

TEST_F(OperationsDovecotTest, PreviewHoldsExactlyTheDisplayLines) {
    settings_.displayLines = 2;
    connect();
    MessageSummary& summary = *messages_.itemAt(2);
    EXPECT_FALSE(retrieveOperation(host_, *client_, summary, settings_).cancelled);
    // The preview starts after the headers and keeps the terminating dot line.
    EXPECT_EQ(summary.bodyPreview, "Body line 1 of message 3\r\nBody line 2 of message 3\r\n.\r\n");
    quit();
}

TEST_F(OperationsDovecotTest, DeletionsTakeEffectOnlyWithQuit) {
    // The dropped connection has to come first: it leaves all three messages for the second pass,
    // whereas QUIT removes one for good.
    for (bool withQuit : {false, true}) {
        SCOPED_TRACE(withQuit ? "ended with QUIT" : "connection dropped");
        // The list is a fixture member and outlives the first pass, so its two remaining summaries
        // must go before listing again.
        messages_.clearList();
        connect();
        messages_.itemAt(1)->mark = DeletionMark::MarkedForDeletion;

        EXPECT_FALSE(deleteOperation(host_, *client_, messages_).cancelled);
        // An accepted DELE takes the message off the list at once, before the server has carried
        // it out.
        EXPECT_EQ(messages_.itemCount(), 2);
        if (withQuit) {
            quit();
            EXPECT_EQ(server_->messageNames("carol"),
                      (std::vector<std::string>{names_[0], names_[2]}));
        } else {
            // Closing without QUIT makes a POP3 server forget the DELEs it accepted, so all three
            // names must still be there.
            client_.reset();
            EXPECT_EQ(server_->messageNames("carol"), names_);
        }
    }
}

// The environment switch that keeps the session one command at a time, for
// the length of a scope.
class OneAtATime {
public:
    // With false neither end touches the environment, so a loop can declare the object in every
    // pass. It has to exist before the listing it is meant to affect.
    explicit OneAtATime(bool on) : on_(on) {
        if (on_) ::setenv(kPipeliningVariable, "0", 1);
    }
    ~OneAtATime() {
        if (on_) ::unsetenv(kPipeliningVariable);
    }
    // A copy would unset the variable when it died, while the first object's scope was still
    // running.
    OneAtATime(const OneAtATime&) = delete;
    OneAtATime& operator=(const OneAtATime&) = delete;

private:
    bool on_;
};

// What a listing shows of one message, for comparing two listings.
std::string shown(const MessageSummary& summary) {
    // A missing field shows as "-", so it differs from one that is present but empty.
    return std::to_string(summary.number) + "|" + std::to_string(summary.size) + "|" +
           summary.sender.value_or("-") + "|" + summary.subject.value_or("-") + "|" +
           std::to_string(static_cast<int>(summary.mark)) + "|" + summary.headerText.value_or("-");
}

// A mailbox several windows long, with every seventh message caught by a rule.
class PipelinedDovecotTest : public test::NetTest {
protected:
    static constexpr int kMessages = 150;

    void SetUp() override {
        NetTest::SetUp();
        if (!DovecotServer::available()) GTEST_SKIP() << "dovecot is not installed";
        server_ = std::make_unique<DovecotServer>(
            std::vector<DovecotServer::User>{{"piped", "pw"}, {"single", "pw"}});
        ASSERT_TRUE(server_->running()) << server_->startError();
        // Each user gets the same 150 messages, because a run deletes from its mailbox and the
        // second run needs an untouched one.
        for (const char* user : {"piped", "single"}) {
            for (int n = 1; n <= kMessages; ++n) {
                const std::string subject =
                    n % 7 == 0 ? "WIN big " + std::to_string(n) : "Report " + std::to_string(n);
                // The remainder keeps the hour to one digit, so dates and Message-IDs repeat every
                // ten messages; sender and subject carry the full number.
                std::string text =
                    message(n % 10, "sender" + std::to_string(n) + "@example.org", subject);
                // The filler varies the sizes: 37 bytes for message 1, 2997 for message 81, then
                // 34 for message 82. A LIST reply taken for a neighbouring message would then show
                // in the size.
                text += std::string(static_cast<std::size_t>(n * 37 % 3000), 'x') + "\r\n";
                names_[user].push_back(server_->addMessage(user, text));
            }
        }
        auto rule = newRule();
        rule->kind = RuleKind::SubjectIncludes;
        rule->subjectText = "WIN";
        filters_.rules.append(std::move(rule));
        filters_.rulesEnabled = true;
        // At 160 the limit lies above the mailbox's 150, so it cuts nothing.
        settings_.maxMessages = kMessages + 10;
    }

    void TearDown() override {
        server_.reset();
        NetTest::TearDown();
    }

    Account account(const std::string& user, const std::string& host) const {
        Account made;
        made.id = 1;
        made.host = host;
        made.userName = user;
        made.password = "pw";
        return made;
    }

    // Lists `user`'s mailbox, deletes what the rule marked and quits; returns
    // what the listing showed, and the indexes of the messages left.
    struct Run {
        std::vector<std::string> listed;
        // Positions in names_[user] rather than names, so that the runs of two mailboxes can be
        // compared.
        std::vector<std::size_t> left;
        bool pipelined = false;
    };
    Run listDeleteAndQuit(const std::string& user) {
        Run run;
        ScriptedHost host;
        MessageList messages = newMessageList();
        ListOutcome listing = listOperation(host, context_, account(user, server_->address()),
                                            messages, settings_, filters_);
        EXPECT_EQ(listing.result, ListResult::Listed) << netFailureText(listing.failure);
        if (!listing.client) return run;
        // Recorded before the deletion, which takes the accepted messages off the list.
        for (int i = 0; i < messages.itemCount(); ++i)
            run.listed.push_back(shown(*messages.itemAt(i)));
        const OperationOutcome deleted = deleteOperation(host, *listing.client, messages);
        EXPECT_FALSE(deleted.cancelled);
        EXPECT_EQ(deleted.failure, NetFailure::None);
        // A refused DELE would leave its message marked, so zero means each one was accepted.
        EXPECT_EQ(countMarked(messages), 0);
        // QUIT has to come before messageNames is read below, or the marked messages would still
        // be in the mailbox.
        EXPECT_TRUE(quitOperation(host, std::move(*listing.client)).accepted);
        for (const std::string& name : server_->messageNames(user)) {
            const auto& all = names_[user];
            run.left.push_back(
                static_cast<std::size_t>(std::find(all.begin(), all.end(), name) - all.begin()));
        }
        // The session reports a "10:" event when it sends a batch of commands ahead, and none when
        // it works one at a time.
        run.pipelined = std::any_of(host.events.begin(), host.events.end(),
                                    [](const std::string& e) { return e.starts_with("10:"); });
        return run;
    }

    std::unique_ptr<DovecotServer> server_;
    std::map<std::string, std::vector<std::string>> names_;
    Settings settings_ = newSettings();
    FilterSet filters_ = newFilterSet();
};

TEST_F(PipelinedDovecotTest, PipelinedListingAndDeletionMatchTheOneAtATimeSession) {
    const Run piped = listDeleteAndQuit("piped");
    Run single;
    {
        // The block ends the switch together with the second run; the first run has to be over
        // before it is set.
        OneAtATime switchedOff(true);
        single = listDeleteAndQuit("single");
    }
    EXPECT_TRUE(piped.pipelined);
    EXPECT_FALSE(single.pipelined);
    ASSERT_EQ(piped.listed.size(), static_cast<std::size_t>(kMessages));
    EXPECT_EQ(piped.listed, single.listed);
    EXPECT_EQ(piped.left, single.left);
    // 150 / 7 gives 21 messages with "WIN" in the subject, so 129 must be left.
    EXPECT_EQ(piped.left.size(), static_cast<std::size_t>(kMessages - kMessages / 7));
}

// Through a relay that adds a 20 ms round trip, counted by the relay itself:
// the pipelined listing waits for a handful, the one-at-a-time one for two a
// message.
TEST_F(PipelinedDovecotTest, PipelinedListingWaitsForFewRoundTripsOnASlowLink) {
    test::DelayProxy proxy(server_->port(), std::chrono::milliseconds(20));
    const std::string host = "127.0.0.1:" + std::to_string(proxy.port());
    for (bool oneAtATime : {false, true}) {
        SCOPED_TRACE(oneAtATime ? "one at a time" : "pipelined");
        OneAtATime switchedOff(oneAtATime);
        // One at a time, 40 messages already cost at least 80 round trips, or 1.6 seconds at 20 ms
        // each; all 150 would cost 300.
        settings_.maxMessages = oneAtATime ? 40 : kMessages;
        proxy.resetRoundTrips();
        ScriptedHost host2;
        MessageList messages = newMessageList();
        ListOutcome listing =
            listOperation(host2, context_, account("piped", host), messages, settings_, filters_);
        ASSERT_EQ(listing.result, ListResult::Listed) << netFailureText(listing.failure);
        EXPECT_EQ(messages.itemCount(), settings_.maxMessages);
        // Dropped without QUIT and with nothing deleted, so the next pass finds the same mailbox.
        listing.client.reset();
        if (oneAtATime) {
            // A lower bound, since login adds round trips to the LIST and TOP of each message.
            EXPECT_GE(proxy.roundTrips(), 2L * settings_.maxMessages);
        } else {
            // Waiting for each reply would take at least 300 round trips for these 150 messages,
            // so staying under 100 shows that commands went out ahead.
            EXPECT_LT(proxy.roundTrips(), 100);
        }
        std::printf("%s: %ld round trips for %d messages\n",
                    oneAtATime ? "one at a time" : "pipelined", proxy.roundTrips(),
                    settings_.maxMessages);
    }
}

}  // namespace
}  // namespace postvane
