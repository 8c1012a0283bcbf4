/*
 * Runs the POP3 client against a Dovecot server, from login through the message commands to the
 * quit that commits deletions. The suite keeps one server in a static member, while each test gets
 * a fresh fixture with its own client. Tests that change a mailbox use a user no other test
 * touches, so their counts and file names don't depend on run order. Mail is delivered before the
 * login whose session has to list it.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/mail/pop3_client.h"
#include "support/dovecot_server.h"
#include "support/net_test_state.h"

namespace postvane {
namespace {

using test::DovecotServer;

// The body has to bring its own CR LF line ends, because nothing is appended after it. The fixed
// date leaves the size to depend on subject and body alone, and the first blank line is where the
// headers end.
std::string message(const std::string& subject, const std::string& body) {
    return "From: Sender <sender@example.test>\r\nTo: user@example.test\r\nSubject: " + subject +
           "\r\nDate: Mon, 1 Jan 2024 10:00:00 +0000\r\n\r\n" + body;
}

// One server for the whole suite; each test works on its own user.
class DovecotTest : public test::NetTest {
protected:
    static void SetUpTestSuite() {
        server_ = std::make_unique<DovecotServer>(std::vector<DovecotServer::User>{
            {"alice", "wonder land"}, {"reader", "r3ad"}, {"quitter", "q"}, {"dropper", "d"}});
    }
    static void TearDownTestSuite() { server_.reset(); }

    // A fatal assertion here makes GoogleTest skip the test body but still call TearDown, so a
    // server that failed to start is reported with both its start error and its log.
    void SetUp() override {
        NetTest::SetUp();
        ASSERT_TRUE(server_->running()) << server_->startError();
    }
    void TearDown() override {
        client_.close();
        if (HasFailure()) ADD_FAILURE() << "server log:\n" << server_->log();
        NetTest::TearDown();
    }

    // Logs in and keeps the failure the login returned in loginFailure_.
    LoginResult loginTo(std::string_view host, std::string_view user, std::string_view password,
                        bool tryApop) {
        const LoginOutcome outcome = client_.connectAndLogin(host, user, password, tryApop, sink_);
        loginFailure_ = outcome.failure;
        return outcome.result;
    }

    LoginResult login(const std::string& user, const std::string& password, bool tryApop) {
        return loginTo(server_->address(), user, password, tryApop);
    }

    // Searching backwards from position 0 can match only at the front, which makes this a prefix
    // test: "USER" accepts an event that starts with "7:USER alice". Whatever follows the prefix
    // goes unchecked.
    bool sent(std::string_view prefix) const {
        for (const std::string& event : events_) {
            if (event.rfind("7:" + std::string(prefix), 0) == 0) return true;
        }
        return false;
    }

    static std::unique_ptr<DovecotServer> server_;
    Pop3Client client_{context_};
    NetFailure loginFailure_ = NetFailure::None;
    ProgressSink sink_ = recordingSink();
};

std::unique_ptr<DovecotServer> DovecotTest::server_;

TEST_F(DovecotTest, UserAndPassLoginSucceeds) {
    EXPECT_EQ(login("alice", "wonder land", /*tryApop=*/false), LoginResult::LoggedIn);
    EXPECT_TRUE(sent("USER alice"));
    // Dovecot lists its capabilities, pipelining among them.
    EXPECT_TRUE(client_.capabilities().listed);
    EXPECT_TRUE(client_.capabilities().pipelining);
    EXPECT_TRUE(client_.capabilities().has("TOP"));
    EXPECT_TRUE(client_.quit(sink_).accepted);
}

TEST_F(DovecotTest, ApopLoginSucceedsWithTheServersTimestamp) {
    EXPECT_EQ(login("alice", "wonder land", /*tryApop=*/true), LoginResult::LoggedIn);
    EXPECT_TRUE(sent("APOP alice "));
    EXPECT_FALSE(sent("USER"));
    EXPECT_TRUE(client_.quit(sink_).accepted);
}

TEST_F(DovecotTest, WrongPasswordIsALoginFailureEitherWay) {
    for (bool tryApop : {false, true}) {
        EXPECT_EQ(login("alice", "wrong", tryApop), LoginResult::LoginFailed) << tryApop;
        // The second pass reuses the same client, so the first refusal must leave it closed. The
        // failure stays None because the server did answer, which tells a refused password from a
        // network error.
        EXPECT_FALSE(client_.connected());
        EXPECT_EQ(loginFailure_, NetFailure::None);
    }
}

TEST_F(DovecotTest, ClosedPortIsAConnectFailure) {
    std::string host = "127.0.0.1:" + std::to_string(test::closedLoopbackPort());
    EXPECT_EQ(loginTo(host, "alice", "wonder land", false), LoginResult::ConnectFailed);
    EXPECT_EQ(loginFailure_, NetFailure::ConnectionRefused);
}

TEST_F(DovecotTest, StatListAndTopDescribeAFilledMailbox) {
    const std::vector<std::string> messages = {message("first", "one\r\n"),
                                               message("second", "two\r\n.dot\r\n"),
                                               message("third", "three\r\nlines\r\nhere\r\n")};
    long total = 0;
    for (const std::string& text : messages) {
        server_->addMessage("reader", text);
        total += static_cast<long>(text.size());
    }
    ASSERT_EQ(login("reader", "r3ad", false), LoginResult::LoggedIn);
    auto status = client_.stat(sink_).value;
    ASSERT_TRUE(status);
    EXPECT_EQ(status->messageCount, 3);
    EXPECT_EQ(status->totalSize, total);
    char buffer[kTopBufferSize];
    for (long n = 1; n <= 3; ++n) {
        const std::string& text = messages[static_cast<std::size_t>(n - 1)];
        EXPECT_EQ(client_.list(n, sink_).value, static_cast<long>(text.size())) << n;
        auto headers = client_.top(n, 0, buffer, sink_).value;
        ASSERT_TRUE(headers) << n;
        // Zero body lines still bring the blank line that closes the headers, hence the + 4 for
        // the four bytes found, and after it the terminating dot line.
        std::string expected = text.substr(0, text.find("\r\n\r\n") + 4) + ".\r\n";
        EXPECT_EQ(headers->text, expected) << n;
    }
    auto withBody = client_.top(2, 5, buffer, sink_).value;
    ASSERT_TRUE(withBody);
    // The body line ".dot" arrives dot-stuffed, and the terminator stays.
    EXPECT_NE(withBody->text.find("\r\n\r\ntwo\r\n..dot\r\n.\r\n"), std::string_view::npos);
    // The mailbox holds three messages, so number 4 gives an empty optional instead of a size, and
    // the session must still accept the QUIT that follows.
    EXPECT_EQ(client_.list(4, sink_).value, std::nullopt);
    EXPECT_TRUE(client_.quit(sink_).accepted);
}

TEST_F(DovecotTest, DeleThenQuitRemovesTheMessageFromTheMaildir) {
    std::string keep = server_->addMessage("quitter", message("keep", "k\r\n"));
    server_->addMessage("quitter", message("delete", "d\r\n"));
    ASSERT_EQ(login("quitter", "q", false), LoginResult::LoggedIn);
    EXPECT_TRUE(client_.dele(2, sink_).accepted);
    EXPECT_TRUE(client_.quit(sink_).accepted);
    client_.close();
    // Comparing names instead of a count also catches deletion of the wrong message: had number 1
    // gone, one name would be left as well, but not this one.
    EXPECT_EQ(server_->messageNames("quitter"), (std::vector<std::string>{keep}));
}

TEST_F(DovecotTest, DeleThenAbandonedConnectionKeepsTheMessage) {
    // Braced initialisers are evaluated left to right, so "a" is delivered first and becomes
    // message 1. The comparison at the end expects messageNames to list them in this order.
    std::vector<std::string> names = {server_->addMessage("dropper", message("a", "a\r\n")),
                                      server_->addMessage("dropper", message("b", "b\r\n"))};
    ASSERT_EQ(login("dropper", "d", false), LoginResult::LoggedIn);
    EXPECT_TRUE(client_.dele(1, sink_).accepted);
    client_.close();  // no QUIT: the server must discard the deletion
    // A fresh session sees both messages again (and lets the server finish the old one).
    ASSERT_EQ(login("dropper", "d", false), LoginResult::LoggedIn);
    auto status = client_.stat(sink_).value;
    ASSERT_TRUE(status);
    EXPECT_EQ(status->messageCount, 2);
    EXPECT_TRUE(client_.quit(sink_).accepted);
    client_.close();
    EXPECT_EQ(server_->messageNames("dropper"), names);
}

}  // namespace
}  // namespace postvane
