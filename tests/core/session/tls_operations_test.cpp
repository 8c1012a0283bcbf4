// The list operation over secured connections, against a TLS peer signed by
// a throw-away authority: what the display shows once the handshake is done,
// and what the failure box says when the certificate is refused.

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/filters/filter_set.h"
#include "core/filters/message_list.h"
#include "core/mail/host_cache.h"
#include "core/mail/tls_session.h"
#include "core/session/operation_frame.h"
#include "core/session/operations.h"
#include "core/text/text_table.h"
#include "support/net_test_state.h"
#include "support/pop3_transcript.h"
#include "support/scripted_host.h"
#include "support/tls_test_certificates.h"
#include "support/tls_test_peer.h"

namespace postvane {
namespace {

using test::ScriptedHost;
using test::TlsTestCertificates;
using test::TlsTestPeer;

std::string text(Text entry) {
    return textEntry(entry);
}

// Runs listOperation against a local TLS peer and keeps what the user would see: the progress
// lines in host_ and the failure text in shownFailure_. A test starts its peer first, because the
// peer's port goes into the host text given to list().
class TlsOperationsTest : public test::NetTest {
protected:
    // Made once for the suite and shared by its tests, which only read the certificates and pick
    // which authority to trust.
    static void SetUpTestSuite() { certificates_ = std::make_unique<TlsTestCertificates>(); }
    static void TearDownTestSuite() { certificates_.reset(); }

    void SetUp() override {
        NetTest::SetUp();
        ASSERT_TRUE(certificates_->ok()) << certificates_->error();
        // The default for a test is a trusted peer; a case that wants a refusal changes the trust
        // afterwards.
        trustOnly(certificates_->authorityFile());
        account_.userName = "bob";
        account_.password = "secret";
    }
    void TearDown() override {
        // The client goes before the base class takes down the network state it was made with.
        client_.reset();
        NetTest::TearDown();
    }

    void trustOnly(const std::string& authorityFile) {
        // The qualifier is needed: inside the class the plain name finds this one-argument member
        // and hides the function in test.
        test::trustOnly(authorityFile, certificates_->emptyDirectory());
    }

    // True when the listing came back with a logged-in client.
    bool list(const std::string& host) {
        account_.host = host;
        // Works on the members, so messages_ and host_.shown carry over from one call to the next
        // unless the test clears them.
        ListOutcome outcome =
            listOperation(host_, context_, account_, messages_, settings_, filters_);
        // Read while the outcome is still whole; the next line moves the client out of it.
        shownFailure_ = signInFailureText(outcome);
        client_ = std::move(outcome.client);
        return client_.has_value();
    }

    // Where the first line shown that starts with `prefix` stands, or -1.
    long shownIndex(std::string_view prefix) const {
        // Matches by prefix and returns the first hit. With "line1:a", "line2:b" and "line2:c"
        // shown, "line2:" gives 1.
        auto found =
            std::find_if(host_.shown.begin(), host_.shown.end(),
                         [&](const std::string& line) { return line.starts_with(prefix); });
        return found == host_.shown.end() ? -1 : static_cast<long>(found - host_.shown.begin());
    }

    static std::unique_ptr<TlsTestCertificates> certificates_;
    ScriptedHost host_;
    // What the window\'s box would say of the last listing (signInFailureText).
    std::optional<std::string> shownFailure_;
    Account account_;
    MessageList messages_ = newMessageList();
    Settings settings_ = newSettings();
    FilterSet filters_;
    std::optional<Pop3Client> client_;
};

std::unique_ptr<TlsTestCertificates> TlsOperationsTest::certificates_;

TEST_F(TlsOperationsTest, SecuredLineFollowsTheHandshakeAndPrecedesTheLogin) {
    TlsTestPeer peer(certificates_->serverCertificate(), certificates_->serverKey(),
                     TlsTestPeer::playing(test::loginAndStat(0, 0)));
    ASSERT_TRUE(list("pop3s://127.0.0.1:" + std::to_string(peer.port())));
    EXPECT_EQ(shownFailure_, std::nullopt);
    // Asked of the live client, since protocol and cipher are agreed in the handshake and cannot
    // be written into the test as fixed text.
    std::optional<TlsParameters> parameters = client_->tlsParameters();
    ASSERT_TRUE(parameters);
    const std::string secured = "line1:Secured with " + tlsParametersText(*parameters);
    EXPECT_NE(secured.find("TLSv1.3, TLS_"), std::string::npos) << secured;
    const long at = shownIndex(secured);
    ASSERT_GE(at, 0);
    // shownIndex only proved how the line starts; this proves nothing follows the parameters.
    EXPECT_EQ(host_.shown[at], secured);
    const long connected = shownIndex(
        "line1:" + formatProgressLine(text(Text::ConnectedFormat), "127.0.0.1", peer.port()));
    // Checked on its own, because a missing line gives -1, which would also pass the "less than"
    // below.
    EXPECT_GE(connected, 0);
    EXPECT_LT(connected, at);
    EXPECT_GT(shownIndex("line2:USER bob"), at);
    // Closes the connection before the peer is asked whether its script ran to the end.
    client_.reset();
    EXPECT_TRUE(peer.finished()) << peer.failure();
}

// One way for a certificate to fail. The two flags choose the trusted authority and the
// certificate the peer presents; hostName is the name the client asks for.
struct RefusedCase {
    const char* what;
    bool strangerTrusted;
    bool expired;
    const char* hostName;
    NetFailure failure;
};
// Each row breaks one thing and leaves the rest good, so the reported failure can have only that
// cause.
const RefusedCase kRefusedCases[] = {
    {"untrusted", true, false, "127.0.0.1", NetFailure::CertificateUntrusted},
    {"expired", false, true, "127.0.0.1", NetFailure::CertificateExpired},
    {"wrong host", false, false, "mail.example.net", NetFailure::CertificateWrongHost},
};

TEST_F(TlsOperationsTest, RefusedCertificateIsReportedWithItsReasonAndNothingIsSent) {
    in_addr loopback{};
    ::inet_pton(AF_INET, "127.0.0.1", &loopback);
    // Lets the name lead to the local peer without a DNS lookup. The address goes in as inet_pton
    // wrote it, in network byte order.
    context_.hostCache().remember("mail.example.net", {PeerAddress::ipv4(loopback.s_addr)});
    for (const RefusedCase& c : kRefusedCases) {
        SCOPED_TRACE(c.what);
        // Leftovers of the previous case would otherwise satisfy or spoil the checks below.
        shownFailure_.reset();
        host_.shown.clear();
        trustOnly(c.strangerTrusted ? certificates_->strangerAuthorityFile()
                                    : certificates_->authorityFile());
        // The script holds only a greeting and expects no command, as the client should give up
        // during the handshake.
        TlsTestPeer peer(
            c.expired ? certificates_->expiredCertificate() : certificates_->serverCertificate(),
            certificates_->serverKey(), {TlsTestPeer::send("+OK ready\r\n")});
        EXPECT_FALSE(
            list("pop3s://" + std::string(c.hostName) + ":" + std::to_string(peer.port())));
        ASSERT_TRUE(shownFailure_);
        EXPECT_EQ(*shownFailure_, text(Text::ConnectFailed) + "\n\n" + netFailureText(c.failure));
        EXPECT_EQ(shownIndex("line1:Secured"), -1);
        EXPECT_EQ(shownIndex("line2:"), -1) << "nothing may be sent";
    }
}

}  // namespace
}  // namespace postvane
