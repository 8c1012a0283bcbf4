#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/session/operations.h"
#include "support/dovecot_server.h"
#include "support/net_test_state.h"
#include "support/scripted_host.h"

namespace postvane {
namespace {

using test::DovecotServer;
using test::ScriptedHost;

std::string message(int n, std::string_view from, std::string_view subject) {
    std::string text = "From: " + std::string(from) +
                       "\r\nTo: carol@example.net\r\nSubject: " + std::string(subject) +
                       "\r\nDate: Wed, 2 Jul 2003 0" + std::to_string(n) +
                       ":15:00 +0000\r\nMessage-ID: <" + std::to_string(n) +
                       "@example.org>\r\n\r\n";
    for (int line = 1; line <= 5; ++line) {
        text += "Body line " + std::to_string(line) + " of message " + std::to_string(n) + "\r\n";
    }
    return text;
}

// Three messages for "carol" in a real Dovecot on loopback.
class OperationsDovecotTest : public test::NetTest {
protected:
    void SetUp() override {
        NetTest::SetUp();
        if (!DovecotServer::available()) GTEST_SKIP() << "dovecot is not installed";
        server_ =
            std::make_unique<DovecotServer>(std::vector<DovecotServer::User>{{"carol", "s3cret"}});
        ASSERT_TRUE(server_->running()) << server_->startError();
        texts_ = {message(1, "alice@example.org", "Minutes of the meeting"),
                  message(2, "promo@deals.example", "WIN a prize"),
                  message(3, "Bob <bob@example.com>", "Lunch?")};
        for (const std::string& text : texts_) names_.push_back(server_->addMessage("carol", text));
        account_.id = 3;
        account_.host = server_->address();
        account_.userName = "carol";
        account_.password = "s3cret";
    }

    void TearDown() override {
        client_.reset();
        server_.reset();
        NetTest::TearDown();
    }

    void connect() {
        client_ = listOperation(host_, account_, messages_, settings_, filters_).client;
        ASSERT_TRUE(client_) << server_->log();
    }

    // Ends the connection with quitOperation, which takes the client.
    QuitOutcome quit() { return quitOperation(host_, *std::exchange(client_, std::nullopt)); }

    std::unique_ptr<DovecotServer> server_;
    std::vector<std::string> texts_;
    std::vector<std::string> names_;
    ScriptedHost host_;
    Account account_;
    Settings settings_ = newSettings();
    FilterSet filters_ = newFilterSet();
    MessageList messages_ = newMessageList();
    std::optional<Pop3Client> client_;
};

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
        EXPECT_EQ(summary.headerText, text.substr(0, text.find("\r\n\r\n") + 4) + ".\r\n");
        EXPECT_EQ(summary.date, (MessageDate{2, 7, 2003, static_cast<std::uint8_t>(i + 1), 15, 0}));
    }
    EXPECT_EQ(messages_.itemAt(0)->sender, "alice@example.org");
    EXPECT_EQ(messages_.itemAt(2)->sender, "Bob <bob@example.com>");
    EXPECT_EQ(messages_.itemAt(2)->subject, "Lunch?");
    EXPECT_EQ(messages_.itemAt(0)->mark, DeletionMark::Unmarked);
    EXPECT_EQ(messages_.itemAt(1)->mark, DeletionMark::MarkedForDeletion);
    EXPECT_EQ(messages_.itemAt(2)->mark, DeletionMark::Unmarked);
    EXPECT_TRUE(host_.messages.empty());

    quit();
    EXPECT_EQ(server_->messageNames("carol").size(), 3u);  // nothing was deleted
}

TEST_F(OperationsDovecotTest, MaxMessagesCutsTheListing) {
    settings_.maxMessages = 2;
    connect();
    ASSERT_EQ(messages_.itemCount(), 2);
    EXPECT_EQ(messages_.itemAt(1)->subject, "WIN a prize");
    quit();
}

TEST_F(OperationsDovecotTest, PreviewHoldsExactlyTheDisplayLines) {
    settings_.displayLines = 2;
    connect();
    MessageSummary& summary = *messages_.itemAt(2);
    EXPECT_FALSE(retrieveOperation(host_, *client_, summary, settings_).cancelled);
    EXPECT_EQ(summary.bodyPreview, "Body line 1 of message 3\r\nBody line 2 of message 3\r\n.\r\n");
    quit();
}

TEST_F(OperationsDovecotTest, DeletionsTakeEffectOnlyWithQuit) {
    for (bool withQuit : {false, true}) {
        SCOPED_TRACE(withQuit ? "ended with QUIT" : "connection dropped");
        messages_.clearList();
        connect();
        messages_.itemAt(1)->mark = DeletionMark::MarkedForDeletion;

        EXPECT_FALSE(deleteOperation(host_, *client_, messages_).cancelled);
        EXPECT_EQ(messages_.itemCount(), 2);
        if (withQuit) {
            quit();
            EXPECT_EQ(server_->messageNames("carol"),
                      (std::vector<std::string>{names_[0], names_[2]}));
        } else {
            client_.reset();
            EXPECT_EQ(server_->messageNames("carol"), names_);
        }
    }
}

}  // namespace
}  // namespace postvane
