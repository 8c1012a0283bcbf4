// SASL sign-in against a real Dovecot: OAuth 2 tokens checked by a token
// introspection server of the test's own, and AUTH PLAIN over TLS.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/mail/pop3_client.h"
#include "support/dovecot_server.h"
#include "support/net_test_state.h"
#include "support/oauth_introspection_server.h"
#include "support/tls_test_certificates.h"

namespace postvane {
namespace {

using test::DovecotServer;
using test::OAuthIntrospectionServer;
using test::TlsTestCertificates;
using test::trustOnly;

// Shaped like a real provider's access token: dots, dashes, underscores and
// well over the 255 bytes an initial response may hold.
const std::string kGoodToken = "ya29.a0AfB_byC-" + std::string(300, 'k') + "_Q9.x";
// Bad only because the introspection server is not given it. At 53 characters it is also much
// shorter than kGoodToken with its 320.
const std::string kBadToken = "ya29.expired-" + std::string(40, 'e');

// The certificates and both servers are started once and shared by all tests of the suite, while
// each test gets its own client. State on the servers, such as alice's mailbox and the tokens
// seen, therefore carries over from test to test.
class SaslDovecotTest : public test::NetTest {
protected:
    // The order matters: the Dovecot server needs the certificate files and the introspection
    // server's URL when it is constructed.
    static void SetUpTestSuite() {
        certificates_ = std::make_unique<TlsTestCertificates>();
        // Leaves both server pointers null; SetUp() then fails on the certificates before it
        // touches them.
        if (!certificates_->ok()) return;
        trustOnly(certificates_->authorityFile(), certificates_->emptyDirectory());
        introspection_ = std::make_unique<OAuthIntrospectionServer>(
            std::map<std::string, std::string>{{kGoodToken, "alice"}});
        // Alice signs in by token, so her password is never used; bob is the password user.
        server_ = std::make_unique<DovecotServer>(
            std::vector<DovecotServer::User>{{"alice", "unused-password"}, {"bob", "b0b pass"}},
            DovecotServer::TlsFiles{certificates_->serverCertificate(), certificates_->serverKey()},
            DovecotServer::OAuth2{introspection_->url()});
    }
    // Reverse order of the start, so Dovecot goes before the introspection server and the
    // certificate files it was given.
    static void TearDownTestSuite() {
        server_.reset();
        introspection_.reset();
        certificates_.reset();
    }

    // A fatal failure here skips the test body. The certificates are checked first because the
    // server pointers are null when they failed.
    void SetUp() override {
        NetTest::SetUp();
        ASSERT_TRUE(certificates_->ok()) << certificates_->error();
        ASSERT_TRUE(introspection_->running());
        ASSERT_TRUE(server_->running()) << server_->startError();
    }
    // Runs even when SetUp() failed, hence the test of server_ before its log is read.
    void TearDown() override {
        client_.close();
        if (HasFailure() && server_) ADD_FAILURE() << "server log:\n" << server_->log();
        NetTest::TearDown();
    }

    std::string pop3s() const { return "pop3s://" + server_->tlsAddress(); }
    std::string starttls() const { return "pop3+starttls://" + server_->address(); }

    // Clears the recorded events first, so sent() and secretShown() speak of the latest sign-in
    // only.
    LoginOutcome signIn(const std::string& host, std::string_view user, std::string_view secret,
                        SignInMethod method) {
        events_.clear();
        return client_.connectAndLogin(host, SignInRequest{user, secret, method, false}, sink_);
    }

    // A prefix match, since rfind from position 0 can only match at the start: "USER" finds "USER
    // bob", and "AUTH" finds any mechanism.
    bool sent(std::string_view command) const {
        return std::any_of(events_.begin(), events_.end(), [&](const std::string& event) {
            return event.rfind("7:" + std::string(command), 0) == 0;
        });
    }
    // Searches the whole text of every event, whatever its kind, unlike sent().
    bool secretShown(std::string_view secret) const {
        return std::any_of(events_.begin(), events_.end(), [&](const std::string& event) {
            return event.find(secret) != std::string::npos;
        });
    }

    static std::unique_ptr<TlsTestCertificates> certificates_;
    static std::unique_ptr<OAuthIntrospectionServer> introspection_;
    static std::unique_ptr<DovecotServer> server_;
    Pop3Client client_{context_};
    ProgressSink sink_ = recordingSink();
};

std::unique_ptr<TlsTestCertificates> SaslDovecotTest::certificates_;
std::unique_ptr<OAuthIntrospectionServer> SaslDovecotTest::introspection_;
std::unique_ptr<DovecotServer> SaslDovecotTest::server_;

TEST_F(SaslDovecotTest, AGoodTokenSignsInWithOauthbearerOverBothSecuredForms) {
    // Stored once before the loop; neither session deletes it, so both must count one message.
    server_->addMessage("alice", "Subject: hello\r\n\r\nbody\r\n");
    for (const std::string& host : {pop3s(), starttls()}) {
        SCOPED_TRACE(host);
        const LoginOutcome outcome = signIn(host, "alice", kGoodToken, SignInMethod::OAuth2);
        ASSERT_EQ(outcome.result, LoginResult::LoggedIn)
            << outcome.serverReason << " " << netFailureText(outcome.failure);
        EXPECT_TRUE(client_.secured());
        EXPECT_TRUE(sent("AUTH OAUTHBEARER"));
        EXPECT_FALSE(secretShown(kGoodToken));
        const auto status = client_.stat(sink_).value;
        ASSERT_TRUE(status);
        EXPECT_EQ(status->messageCount, 1);
        // Ends the first session properly before the second form opens the same mailbox.
        EXPECT_TRUE(client_.quit(sink_).accepted);
        client_.close();
    }
    // The server side confirms it: the token arrived whole despite its length, and Dovecot's log
    // names the mechanism.
    const std::vector<std::string> seen = introspection_->tokensSeen();
    EXPECT_NE(std::find(seen.begin(), seen.end(), kGoodToken), seen.end());
    EXPECT_NE(server_->log().find("method=OAUTHBEARER"), std::string::npos);
}

TEST_F(SaslDovecotTest, ABadTokenIsRefusedWithTheServersReasonOverBothSecuredForms) {
    for (const std::string& host : {pop3s(), starttls()}) {
        SCOPED_TRACE(host);
        const LoginOutcome outcome = signIn(host, "alice", kBadToken, SignInMethod::OAuth2);
        EXPECT_EQ(outcome.result, LoginResult::LoginFailed);
        EXPECT_EQ(outcome.failure, NetFailure::None);
        EXPECT_EQ(outcome.refusal, LoginRefusal::Credentials);
        // The server's -ERR and what its error challenge said of the token.
        EXPECT_NE(outcome.serverReason.find("[AUTH]"), std::string::npos) << outcome.serverReason;
        EXPECT_NE(outcome.serverReason.find("(the token's status: invalid_token)"),
                  std::string::npos)
            << outcome.serverReason;
        // "AQ==" is the single byte 0x01 in base64. The server sends its final -ERR only after
        // this answer to its challenge.
        EXPECT_TRUE(sent("AQ==")) << "the error challenge gets the dummy answer";
        EXPECT_FALSE(client_.connected());
    }
}

// Automatic takes AUTH PLAIN where the connection is secured and the server
// lists it, and stays with USER/PASS on a plain connection that lists it too.
TEST_F(SaslDovecotTest, AutomaticSignsInWithAuthPlainOnlyOverTls) {
    LoginOutcome outcome = signIn(pop3s(), "bob", "b0b pass", SignInMethod::Automatic);
    ASSERT_EQ(outcome.result, LoginResult::LoggedIn) << outcome.serverReason;
    EXPECT_TRUE(sent("AUTH PLAIN"));
    EXPECT_FALSE(sent("USER"));
    EXPECT_FALSE(secretShown("b0b pass"));
    EXPECT_TRUE(client_.quit(sink_).accepted);
    client_.close();

    // An address without a scheme gives a plain connection. No event may begin with "AUTH", which
    // rules out every mechanism and not just PLAIN.
    outcome = signIn(server_->address(), "bob", "b0b pass", SignInMethod::Automatic);
    ASSERT_EQ(outcome.result, LoginResult::LoggedIn);
    EXPECT_TRUE(sent("USER bob"));
    EXPECT_FALSE(sent("AUTH"));
    EXPECT_TRUE(client_.quit(sink_).accepted);
    client_.close();

    // A refused AUTH PLAIN keeps the server's text even though the credentials are to blame.
    outcome = signIn(pop3s(), "bob", "wrong", SignInMethod::SaslPlain);
    EXPECT_EQ(outcome.result, LoginResult::LoginFailed);
    EXPECT_EQ(outcome.refusal, LoginRefusal::Credentials);
    EXPECT_NE(outcome.serverReason.find("[AUTH]"), std::string::npos) << outcome.serverReason;
}

}  // namespace
}  // namespace postvane
