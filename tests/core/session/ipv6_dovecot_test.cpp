// A real Dovecot that listens on ::1 alone, listed over each connection form
// with the address in brackets, plain and secured.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/mail/host_cache.h"
#include "core/mail/tls_host_form.h"
#include "core/session/operation_frame.h"
#include "core/session/operations.h"
#include "core/text/text_table.h"
#include "support/dovecot_server.h"
#include "support/net_test_state.h"
#include "support/scripted_host.h"
#include "support/tls_test_certificates.h"

namespace postvane {
namespace {

using test::DovecotServer;
using test::Loopback;
using test::ScriptedHost;
using test::TlsTestCertificates;

// The number tells the messages apart in a listing: message(2) has the subject "Over IPv6 2",
// which the first test looks for.
std::string message(int n) {
    return "From: sender" + std::to_string(n) + "@example.org\r\nSubject: Over IPv6 " +
           std::to_string(n) + "\r\nDate: Wed, 2 Jul 2003 10:15:00 +0000\r\n\r\nBody\r\n";
}

// The certificates and the server are made once for the suite, while the account, the settings and
// the list belong to each test, so one test's listing cannot show up in another.
class Ipv6DovecotTest : public test::NetTest {
protected:
    static void SetUpTestSuite() {
        // Returning here leaves both pointers null. SetUp asks the same two questions and skips
        // before it reads either pointer, so the conditions must stay alike in both places.
        if (!test::ipv6LoopbackAvailable() || !DovecotServer::available()) return;
        certificates_ = std::make_unique<TlsTestCertificates>();
        // A failed set of certificates is kept, without a server, so that SetUp can report its
        // error.
        if (!certificates_->ok()) return;
        test::trustOnly(certificates_->authorityFile(), certificates_->emptyDirectory());
        server_ = std::make_unique<DovecotServer>(
            std::vector<DovecotServer::User>{{"dana", "d4na"}},
            DovecotServer::TlsFiles{certificates_->serverCertificate(), certificates_->serverKey()},
            Loopback::Ipv6);
        for (int n = 1; n <= 2; ++n) server_->addMessage("dana", message(n));
    }
    static void TearDownTestSuite() {
        // The server was given the certificates' files, so it goes first.
        server_.reset();
        certificates_.reset();
    }

    void SetUp() override {
        NetTest::SetUp();
        if (!test::ipv6LoopbackAvailable()) GTEST_SKIP() << "no IPv6 here: ::1 cannot be bound";
        if (!DovecotServer::available()) GTEST_SKIP() << "dovecot is not installed";
        // The order matters: server_ is null when the certificates failed, and this assertion
        // returns before the next one reads it.
        ASSERT_TRUE(certificates_->ok()) << certificates_->error();
        ASSERT_TRUE(server_->running()) << server_->startError();
        account_.host.clear();
        account_.userName = "dana";
        account_.password = "d4na";
    }
    void TearDown() override {
        // TearDown also runs after a skip or a failed SetUp, when there may be no server to take a
        // log from.
        if (HasFailure() && server_) ADD_FAILURE() << "server log:\n" << server_->log();
        NetTest::TearDown();
    }

    // Lists the mailbox at `host`; the client, when the listing got that far.
    std::optional<Pop3Client> list(const std::string& host) {
        account_.host = host;
        // A test may list several times, so what the previous listing left is cleared and the
        // checks see the last one alone.
        messages_.clearList();
        host_.shown.clear();
        shownFailure_.reset();
        ListOutcome outcome =
            listOperation(host_, context_, account_, messages_, settings_, filters_);
        // The text is made while the outcome is whole, before its client is moved out to the
        // caller.
        shownFailure_ = signInFailureText(outcome);
        return std::move(outcome.client);
    }

    // The shown line that starts with `prefix`, or "".
    std::string shownLine(const std::string& prefix) const {
        // With position 0, rfind tries the start of the line only, so this is a plain prefix test;
        // the first match wins.
        auto found = std::find_if(host_.shown.begin(), host_.shown.end(),
                                  [&](const auto& line) { return line.rfind(prefix, 0) == 0; });
        return found == host_.shown.end() ? "" : *found;
    }

    static std::unique_ptr<TlsTestCertificates> certificates_;
    static std::unique_ptr<DovecotServer> server_;
    ScriptedHost host_;
    // What the window\'s box would say of the last listing (signInFailureText).
    std::optional<std::string> shownFailure_;
    Account account_;
    Settings settings_ = newSettings();
    FilterSet filters_ = newFilterSet();
    MessageList messages_ = newMessageList();
};

std::unique_ptr<TlsTestCertificates> Ipv6DovecotTest::certificates_;
std::unique_ptr<DovecotServer> Ipv6DovecotTest::server_;

TEST_F(Ipv6DovecotTest, ListsOverEachFormWithTheAddressInBrackets) {
    const std::string port = std::to_string(server_->port());
    const std::string tlsPort = std::to_string(server_->tlsPort());
    struct FormCase {
        std::string host;
        bool secured;
        std::string connected;
    };
    // STARTTLS begins on the plain port, so the third case is secured and still names `port`; only
    // the pop3s form names `tlsPort`.
    const FormCase cases[] = {
        {server_->address(), false, "Connected to [::1], port " + port},
        {"pop3://" + server_->address() + "/", false, "Connected to [::1], port " + port},
        {"pop3+starttls://" + server_->address(), true, "Connected to [::1], port " + port},
        {"pop3s://" + server_->tlsAddress(), true, "Connected to [::1], port " + tlsPort},
    };
    for (const FormCase& form : cases) {
        SCOPED_TRACE(form.host);
        std::optional<Pop3Client> client = list(form.host);
        ASSERT_TRUE(client) << server_->log();
        EXPECT_EQ(client->secured(), form.secured);
        // This stops the test unless both messages are there, because itemAt(1), the second item
        // counted from 0, is dereferenced next.
        ASSERT_EQ(messages_.itemCount(), 2);
        EXPECT_EQ(messages_.itemAt(1)->subject, "Over IPv6 2");
        EXPECT_EQ(shownLine("line1:Connected"), "line1:" + form.connected);
        // The client is handed over and its connection ended with QUIT before the next form
        // connects.
        EXPECT_TRUE(quitOperation(host_, std::move(*client)).accepted);
    }
}

// Over IPv6 the certificate is checked as over IPv4: against the address
// when the host is an address, against the name when it is a name.
TEST_F(Ipv6DovecotTest, CertificateIsCheckedAgainstTheAddressOrTheName) {
    // Both names lead to the same server at ::1, so the name asked for is all that differs between
    // the two listings below.
    context_.hostCache().remember("mail.example.net", {*parseIpv6Literal("::1")});
    context_.hostCache().remember("localhost", {*parseIpv6Literal("::1")});
    const std::string tlsPort = std::to_string(server_->tlsPort());
    EXPECT_TRUE(list("pop3s://localhost:" + tlsPort)) << "the certificate names localhost";
    EXPECT_FALSE(list("pop3s://mail.example.net:" + tlsPort));
    std::string wrongHost = netFailureText(NetFailure::CertificateWrongHost);
    // list() reset the text before the second listing, so what stands here belongs to
    // mail.example.net, not to the listing of localhost.
    ASSERT_TRUE(shownFailure_) << "no message box for the wrong host";
    EXPECT_NE(shownFailure_->find(wrongHost), std::string::npos) << *shownFailure_;
}

}  // namespace
}  // namespace postvane
