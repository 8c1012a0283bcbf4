/*
 * Runs a POP3 client against live Dovecot servers and checks how a connection gets its TLS, from
 * the address form through login to the mailbox commands. The suite shares one set of certificates
 * and one TLS server, while tests that need an expired certificate or no TLS start a server of
 * their own. Each login passes its progress to a sink, and the tests then judge what happened, and
 * in which order, from the positions of entries in the recorded event list. Process trust settings
 * are shared too, so the fixture puts them back after each test.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/mail/pop3_client.h"
#include "support/dovecot_server.h"
#include "support/net_test_state.h"
#include "support/tls_test_certificates.h"

namespace postvane {
namespace {

using test::DovecotServer;
using test::TlsTestCertificates;
using test::trustOnly;
using Users = std::vector<DovecotServer::User>;

// The body is appended as given, so callers end it with CRLF; sizes taken from the result are then
// compared directly with what the server reports.
std::string message(const std::string& subject, const std::string& body) {
    return "From: Sender <sender@example.test>\r\nTo: user@example.test\r\nSubject: " + subject +
           "\r\nDate: Mon, 1 Jan 2024 10:00:00 +0000\r\n\r\n" + body;
}

// Builds the reply expected from TOP with zero body lines: the headers, the blank line (the 4
// added characters) and the closing dot line. The text must contain a blank line, because npos + 4
// would wrap round to 3.
std::string headersOf(const std::string& text) {
    return text.substr(0, text.find("\r\n\r\n") + 4) + ".\r\n";
}

// One authority and one TLS server for the suite; the trust paths point at
// the test authority alone before the first TLS context is made.
class TlsDovecotTest : public test::NetTest {
protected:
    // When the certificates fail, server_ stays null; SetUp therefore checks the certificates
    // first and stops before it touches the server.
    static void SetUpTestSuite() {
        certificates_ = std::make_unique<TlsTestCertificates>();
        if (!certificates_->ok()) return;
        trustOnly(certificates_->authorityFile(), certificates_->emptyDirectory());
        server_ = std::make_unique<DovecotServer>(
            std::vector<DovecotServer::User>{{"tls-user", "p4ss"},
                                             {"tls-apop", "a p o p"},
                                             {"stls-user", "s3cret"},
                                             {"stls-apop", "apop pass"},
                                             {"plain", "pl41n"}},
            DovecotServer::TlsFiles{certificates_->serverCertificate(),
                                    certificates_->serverKey()});
    }
    // The server goes first, as it was started with files that certificates_ supplied.
    static void TearDownTestSuite() {
        server_.reset();
        certificates_.reset();
    }

    void SetUp() override {
        NetTest::SetUp();
        ASSERT_TRUE(certificates_->ok()) << certificates_->error();
        ASSERT_TRUE(server_->running()) << server_->startError();
    }
    void TearDown() override {
        // Also runs after a test has moved client_ away, so close() has to cope with a moved-from
        // client.
        client_.close();
        // Undoes the switch to another authority that a test may have made, so the next test
        // starts from the suite's trust.
        trustOnly(certificates_->authorityFile(), certificates_->emptyDirectory());
        if (HasFailure() && server_) ADD_FAILURE() << "server log:\n" << server_->log();
        NetTest::TearDown();
    }

    std::string pop3s() const { return "pop3s://" + server_->tlsAddress(); }
    std::string starttls() const { return "pop3+starttls://" + server_->address(); }

    // Where the first event that starts with `prefix` stands, or -1.
    long eventIndex(std::string_view prefix) const {
        // rfind with position 0 can match only at the start of the event, which makes it a prefix
        // test. With events "7:CAPA..." and "8:...", the prefix "8:" gives 1.
        auto found = std::find_if(events_.begin(), events_.end(), [&](const std::string& event) {
            return event.rfind(prefix, 0) == 0;
        });
        return found == events_.end() ? -1 : static_cast<long>(found - events_.begin());
    }
    // Logs in and keeps the failure the login returned in loginFailure_.
    LoginResult loginTo(std::string_view host, std::string_view user, std::string_view password,
                        bool tryApop) {
        const LoginOutcome outcome = client_.connectAndLogin(host, user, password, tryApop, sink_);
        loginFailure_ = outcome.failure;
        return outcome.result;
    }

    // The STARTTLS form sends commands before the connection is secured, so this looks for
    // particular login commands instead of any "7:" event.
    bool anyLoginCommandSent() const {
        return eventIndex("7:USER") >= 0 || eventIndex("7:PASS") >= 0 || eventIndex("7:APOP") >= 0;
    }

    static std::unique_ptr<TlsTestCertificates> certificates_;
    static std::unique_ptr<DovecotServer> server_;
    Pop3Client client_{context_};
    NetFailure loginFailure_ = NetFailure::None;
    ProgressSink sink_ = recordingSink();
};

std::unique_ptr<TlsTestCertificates> TlsDovecotTest::certificates_;
std::unique_ptr<DovecotServer> TlsDovecotTest::server_;

struct SessionCase {
    const char* user;
    const char* password;
    bool startTls;
    bool tryApop;
};
// Covers both TLS forms with and without the APOP option. Each row has its own user, so each round
// starts with an empty mailbox and can expect exactly two messages.
constexpr SessionCase kSessionCases[] = {
    {"tls-user", "p4ss", false, false},
    {"tls-apop", "a p o p", false, true},
    {"stls-user", "s3cret", true, false},
    {"stls-apop", "apop pass", true, true},
};

TEST_F(TlsDovecotTest, WholeSessionRunsSecuredOverBothForms) {
    for (const SessionCase& session : kSessionCases) {
        SCOPED_TRACE(session.user);
        // eventIndex returns the first match, so entries left from the previous round would spoil
        // the order checks.
        events_.clear();
        const std::string first = message("first", "one\r\n");
        // The line starting with a dot makes the server double that dot when it sends the message.
        const std::string second = message("second", "two\r\n.dot\r\n");
        server_->addMessage(session.user, first);
        std::string kept = server_->addMessage(session.user, second);
        std::string host = session.startTls ? starttls() : pop3s();
        ASSERT_EQ(loginTo(host, session.user, session.password, session.tryApop),
                  LoginResult::LoggedIn)
            << netFailureText(loginFailure_);
        ASSERT_TRUE(client_.secured());
        auto parameters = client_.tlsParameters();
        ASSERT_TRUE(parameters);
        EXPECT_EQ(parameters->protocol, "TLSv1.3");
        EXPECT_FALSE(parameters->cipher.empty());
        // Equal positions mean the first "8:" event is the one carrying these parameters. Both
        // would be -1 if there were no such event, which the assertion on secured rules out.
        EXPECT_EQ(eventIndex("8:" + tlsParametersText(*parameters) + ":"), eventIndex("8:"));
        // Secured before any login command; STLS (when used) before that.
        long secured = eventIndex("8:");
        ASSERT_GE(secured, 0);
        // The server lists SASL PLAIN, so on a secured connection the
        // automatic sign-in is AUTH PLAIN, whatever the APOP option says.
        long login = eventIndex("7:AUTH PLAIN\r\n");
        // Since secured is at least 0, this also proves that the AUTH command was found.
        EXPECT_GT(login, secured);
        EXPECT_EQ(eventIndex("7:USER "), -1);
        EXPECT_EQ(eventIndex("7:APOP "), -1);
        EXPECT_EQ(eventIndex("7:STLS") >= 0, session.startTls);
        if (session.startTls) {
            EXPECT_LT(eventIndex("7:STLS"), secured);
        }
        // CAPA once on a pop3s connection, and once more after STLS, whose
        // secured list (no STLS in it now) is the one kept and reported.
        const auto capas = std::count(events_.begin(), events_.end(), "7:CAPA\r\n:0");
        EXPECT_EQ(capas, session.startTls ? 2 : 1);
        EXPECT_TRUE(client_.capabilities().pipelining);
        EXPECT_FALSE(client_.capabilities().has("STLS"));
        EXPECT_EQ(std::count_if(events_.begin(), events_.end(),
                                [](const std::string& event) { return event.starts_with("9:"); }),
                  1);
        EXPECT_GT(eventIndex("9:"), secured);
        EXPECT_LT(eventIndex("9:"), login);

        auto status = client_.stat(sink_).value;
        ASSERT_TRUE(status);
        EXPECT_EQ(status->messageCount, 2);
        EXPECT_EQ(status->totalSize, static_cast<long>(first.size() + second.size()));
        // The size is that of the message itself; the dot doubled in transit is not counted.
        EXPECT_EQ(client_.list(2, sink_).value, static_cast<long>(second.size()));
        // Both TOP calls below share this buffer, so the first reply is checked before the second
        // call is made.
        char buffer[kTopBufferSize];
        auto headers = client_.top(1, 0, buffer, sink_).value;
        ASSERT_TRUE(headers);
        EXPECT_EQ(headers->text, headersOf(first));
        auto withBody = client_.top(2, 5, buffer, sink_).value;
        ASSERT_TRUE(withBody);
        // The reply text is still in wire form: ".dot" shows as "..dot" and the final dot line is
        // included.
        EXPECT_NE(withBody->text.find("\r\n\r\ntwo\r\n..dot\r\n.\r\n"), std::string_view::npos);
        EXPECT_TRUE(client_.dele(1, sink_).accepted);
        // POP3 removes messages marked by DELE only when the session ends with QUIT, so the
        // mailbox is inspected after this.
        EXPECT_TRUE(client_.quit(sink_).accepted);
        client_.close();
        EXPECT_EQ(server_->messageNames(session.user), (std::vector<std::string>{kept}));
    }
}

// Moves a logged-in client twice and destroys the one in the middle. Its destructor must not close
// the connection that later now owns, or STAT and QUIT would fail.
TEST_F(TlsDovecotTest, MovedSecuredClientKeepsItsChannel) {
    ASSERT_EQ(loginTo(pop3s(), "plain", "pl41n", false), LoginResult::LoggedIn);
    std::optional<Pop3Client> kept = std::move(client_);
    Pop3Client later = std::move(*kept);
    kept.reset();
    EXPECT_TRUE(later.secured());
    EXPECT_TRUE(later.stat(sink_).value);
    EXPECT_TRUE(later.quit(sink_).accepted);
}

TEST_F(TlsDovecotTest, HostNameIsCheckedAndSentByName) {
    in_addr loopback{};
    ::inet_pton(AF_INET, "127.0.0.1", &loopback);
    // Both names are put in the cache with the same loopback address, so neither depends on DNS
    // and the two logins differ only in the name checked against the certificate.
    context_.hostCache().remember("localhost", {PeerAddress::ipv4(loopback.s_addr)});
    context_.hostCache().remember("mail.example.net", {PeerAddress::ipv4(loopback.s_addr)});
    std::string port = std::to_string(server_->tlsPort());
    EXPECT_EQ(loginTo("pop3s://localhost:" + port, "plain", "pl41n", false), LoginResult::LoggedIn)
        << netFailureText(loginFailure_);
    EXPECT_TRUE(client_.quit(sink_).accepted);
    client_.close();

    events_.clear();
    EXPECT_EQ(loginTo("pop3s://mail.example.net:" + port, "plain", "pl41n", false),
              LoginResult::ConnectFailed);
    EXPECT_EQ(loginFailure_, NetFailure::CertificateWrongHost);
    EXPECT_FALSE(client_.connected());
    // With pop3s the handshake comes before any POP3 command, so no "7:" event at all is allowed
    // here.
    EXPECT_EQ(eventIndex("7:"), -1) << "nothing may be sent after a failed handshake";
}

TEST_F(TlsDovecotTest, UntrustedCertificateEndsBothFormsBeforeLogin) {
    // The server keeps its certificate; only the client's trust moves to an authority that did not
    // issue it.
    trustOnly(certificates_->strangerAuthorityFile(), certificates_->emptyDirectory());
    for (const std::string& host : {pop3s(), starttls()}) {
        SCOPED_TRACE(host);
        events_.clear();
        EXPECT_EQ(loginTo(host, "plain", "pl41n", false), LoginResult::ConnectFailed);
        EXPECT_EQ(loginFailure_, NetFailure::CertificateUntrusted);
        EXPECT_FALSE(client_.connected());
        EXPECT_FALSE(anyLoginCommandSent());
    }
}

TEST_F(TlsDovecotTest, ExpiredCertificateIsReportedAsExpired) {
    // The expired certificate is served with the suite's server key, so it has to be issued for
    // that same key.
    DovecotServer expired(
        Users{{"plain", "pl41n"}},
        DovecotServer::TlsFiles{certificates_->expiredCertificate(), certificates_->serverKey()});
    ASSERT_TRUE(expired.running()) << expired.startError();
    EXPECT_EQ(loginTo("pop3s://" + expired.tlsAddress(), "plain", "pl41n", false),
              LoginResult::ConnectFailed);
    EXPECT_EQ(loginFailure_, NetFailure::CertificateExpired);
    EXPECT_FALSE(anyLoginCommandSent());
}

TEST_F(TlsDovecotTest, ServerWithoutTlsRefusesStlsAndNoCredentialIsSent) {
    // Started without TlsFiles, so it has no TLS to offer when the client asks for STLS.
    DovecotServer plainOnly(Users{{"plain", "pl41n"}});
    ASSERT_TRUE(plainOnly.running()) << plainOnly.startError();
    for (bool tryApop : {false, true}) {
        events_.clear();
        EXPECT_EQ(loginTo("pop3+starttls://" + plainOnly.address(), "plain", "pl41n", tryApop),
                  LoginResult::ConnectFailed);
        EXPECT_EQ(loginFailure_, NetFailure::StartTlsRefused);
        EXPECT_FALSE(client_.connected());
        // Shows that the client did ask for STLS, so the failure comes from that step and not from
        // an earlier connection error.
        EXPECT_GE(eventIndex("7:STLS"), 0);
        EXPECT_FALSE(anyLoginCommandSent());
    }
    // The server saw no login attempt at all.
    EXPECT_EQ(plainOnly.log().find("user=<plain>"), std::string::npos) << plainOnly.log();
}

TEST_F(TlsDovecotTest, PlainFormsStayPlain) {
    for (const std::string& host : {server_->address(), "pop3://" + server_->address()}) {
        SCOPED_TRACE(host);
        ASSERT_EQ(loginTo(host, "plain", "pl41n", false), LoginResult::LoggedIn);
        EXPECT_FALSE(client_.secured());
        EXPECT_FALSE(client_.tlsParameters());
        EXPECT_TRUE(client_.quit(sink_).accepted);
        client_.close();
    }
}

}  // namespace
}  // namespace postvane
