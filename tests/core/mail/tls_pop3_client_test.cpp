#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <openssl/x509_vfy.h>

#include <string>
#include <vector>

#include "core/mail/pop3_client.h"
#include "support/net_test_state.h"

namespace postvane {
namespace {

using test::C;
using test::Hangup;
using test::PeerStep;
using test::S;
using test::ScriptedPeer;
using test::Stall;

// The part in angle brackets is the timestamp a client needs for APOP, so the runs with tryApop
// set have a real choice between APOP and USER.
constexpr std::string_view kGreeting = "+OK POP3 ready <1.2@example.test>\r\n";
// The first byte of a TLS handshake record: what a ClientHello starts with.
constexpr char kHandshakeRecord = 0x16;

// One client_ serves a whole test, loops included. A loop that logs in several times therefore has
// to reset whatever inherited state (events_, idleCalls_, the cancel flag in context_) its own
// checks or its next pass depend on.
class TlsPop3ClientTest : public test::NetTest {
protected:
    // Closes the connection first: client_ was built on context_, and the base class must not tear
    // its state down under an open connection.
    void TearDown() override {
        client_.close();
        NetTest::TearDown();
    }

    // Logs in and keeps the failure the login returned in loginFailure_.
    LoginResult loginTo(std::string_view host, std::string_view user, std::string_view password,
                        bool tryApop) {
        // Splits the outcome so that a test can compare the result in one expression and look at
        // the failure afterwards. The next login overwrites loginFailure_.
        const LoginOutcome outcome = client_.connectAndLogin(host, user, password, tryApop, sink_);
        loginFailure_ = outcome.failure;
        return outcome.result;
    }

    LoginResult login(std::string_view host, bool tryApop = false) {
        return loginTo(host, "bob", "secret", tryApop);
    }

    // rfind with position 0 can match at the start alone, so a prefix found later in an event does
    // not count. With no events the answer is false.
    bool anyEventStartsWith(std::string_view prefix) const {
        for (const std::string& event : events_) {
            if (event.rfind(prefix, 0) == 0) return true;
        }
        return false;
    }

    // context_ belongs to the base class and is constructed before these members, so it can be
    // used in the initializer.
    Pop3Client client_{context_};
    NetFailure loginFailure_ = NetFailure::None;
    ProgressSink sink_ = recordingSink();
};

// afterStls is played right after the client's STLS; failure is what the login must then report.
struct RefusalCase {
    const char* what;
    std::vector<PeerStep> afterStls;
    NetFailure failure;
};

// Whatever the server does instead of "+OK" to STLS, the login stops with
// the connection closed and nothing else sent: no USER, PASS, APOP or QUIT.
TEST_F(TlsPop3ClientTest, StlsRefusalStopsBeforeAnyCredential) {
    // An answered STLS counts as refused whatever its wording, even without a status word; a
    // hang-up gives no answer to judge and is reported as PeerClosed. With both tryApop values
    // this makes eight logins.
    const RefusalCase cases[] = {
        {"-ERR", {S("-ERR command not recognised\r\n")}, NetFailure::StartTlsRefused},
        {"lower-case -err", {S("-err no\r\n")}, NetFailure::StartTlsRefused},
        {"no status word", {S("BAD what?\r\n")}, NetFailure::StartTlsRefused},
        {"hang-up", {Hangup()}, NetFailure::PeerClosed},
    };
    for (const RefusalCase& refusal : cases) {
        for (bool tryApop : {false, true}) {
            SCOPED_TRACE(std::string(refusal.what) + (tryApop ? ", APOP" : ", USER"));
            events_.clear();
            // The "-ERR" to CAPA does not count as a refusal of TLS: the client must still go on
            // to ask for STLS.
            std::vector<PeerStep> script = {S(std::string(kGreeting)), C("CAPA\r\n"),
                                            S("-ERR unknown command\r\n"), C("STLS\r\n")};
            script.insert(script.end(), refusal.afterStls.begin(), refusal.afterStls.end());
            ScriptedPeer peer(script);
            EXPECT_EQ(login("pop3+starttls://" + peer.address(), tryApop),
                      LoginResult::ConnectFailed);
            EXPECT_EQ(loginFailure_, refusal.failure);
            EXPECT_FALSE(client_.connected());
            EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
            // Compares the whole stream rather than searching for USER or PASS, so a single extra
            // command of any kind, QUIT included, fails the test.
            EXPECT_EQ(peer.received(), "CAPA\r\nSTLS\r\n");
        }
    }
}

// Whatever follows the "+OK" to STLS in the clear cannot be the server's
// handshake: the connection is not secured and nothing more is sent.
TEST_F(TlsPop3ClientTest, ClearBytesAfterTheStlsAnswerEndTheLoginUnsecured) {
    // Both lines leave in one step, so the second can already sit in the client's buffer when it
    // turns to the handshake. Were it kept, text sent in the clear could pass for a reply from the
    // secured channel.
    ScriptedPeer peer({S(std::string(kGreeting)), C("CAPA\r\n"), S("-ERR unknown command\r\n"),
                       C("STLS\r\n"), S("+OK begin\r\n+OK injected greeting\r\n")});
    EXPECT_EQ(login("pop3+starttls://" + peer.address()), LoginResult::ConnectFailed);
    EXPECT_EQ(loginFailure_, NetFailure::TlsHandshakeFailed);
    EXPECT_FALSE(client_.connected());
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
    // The stream ends at STLS: not even a ClientHello follows.
    EXPECT_EQ(peer.received(), "CAPA\r\nSTLS\r\n");
}

// The result is LoginFailed, not ConnectFailed, since the connection itself worked. The script
// goes from the greeting straight to QUIT, so a CAPA or STLS in between would break it.
TEST_F(TlsPop3ClientTest, RefusedGreetingOnStartTlsSendsNoStls) {
    ScriptedPeer peer({S("-ERR go away\r\n"), C("QUIT\r\n"), S("+OK\r\n")});
    EXPECT_EQ(login("pop3+starttls://" + peer.address()), LoginResult::LoginFailed);
    EXPECT_TRUE(peer.playedToTheEnd()) << peer.failure();
}

// A server that accepts and never answers the ClientHello holds the handshake
// in the wait loop until the user cancels; the socket is closed.
TEST_F(TlsPop3ClientTest, CancelEndsAStalledHandshakeOnBothForms) {
    constexpr int kIdleCallsBeforeCancel = 10;
    for (bool startTls : {false, true}) {
        SCOPED_TRACE(startTls ? "pop3+starttls" : "pop3s");
        // The first pass leaves the cancel flag set and the count at 10 or more. Without this
        // reset the second form would start already cancelled, and its idle count would prove
        // nothing.
        idleCalls_ = 0;
        context_.setCancelRequested(false);
        std::vector<PeerStep> script;
        if (startTls)
            script = {S(std::string(kGreeting)), C("CAPA\r\n"), S("-ERR unknown command\r\n"),
                      C("STLS\r\n"), S("+OK begin\r\n")};
        script.push_back(Stall());
        ScriptedPeer peer(script);
        cancelAfterIdleCalls(kIdleCallsBeforeCancel);
        std::string host = (startTls ? "pop3+starttls://" : "pop3s://") + peer.address();
        EXPECT_EQ(login(host), LoginResult::ConnectFailed);
        EXPECT_EQ(loginFailure_, NetFailure::Cancelled);
        EXPECT_FALSE(client_.connected());
        EXPECT_GE(idleCalls_, kIdleCallsBeforeCancel);
        peer.playedToTheEnd();
        std::string sent = peer.received();
        // Index of the first handshake byte: the two clear commands take 6 + 6 = 12 bytes, so it
        // is 12 for STARTTLS and 0 for pop3s.
        std::size_t hello = startTls ? std::string("CAPA\r\nSTLS\r\n").size() : 0;
        // An assertion, because sent[hello] below needs at least one byte after the clear
        // commands.
        ASSERT_GT(sent.size(), hello);
        EXPECT_EQ(sent[hello], kHandshakeRecord) << "a ClientHello was sent";
        EXPECT_EQ(sent.find("USER"), std::string::npos);
    }
}

TEST_F(TlsPop3ClientTest, StalledHandshakeTimesOut) {
    ScriptedPeer peer({Stall()});
    // No cancel is arranged here, so the one-second limit is what has to end the wait, and the
    // failure must say so.
    context_.setWaitTimeoutSeconds(1);
    EXPECT_EQ(login("pop3s://" + peer.address()), LoginResult::ConnectFailed);
    EXPECT_EQ(loginFailure_, NetFailure::TimedOut);
}

// A plain POP3 server on a pop3s:// address answers the ClientHello with its
// greeting: the handshake fails and nothing else is sent.
TEST_F(TlsPop3ClientTest, PlainServerOnTlsAddressFailsTheHandshake) {
    ScriptedPeer peer({S(std::string(kGreeting))});
    EXPECT_EQ(login("pop3s://" + peer.address()), LoginResult::ConnectFailed);
    EXPECT_EQ(loginFailure_, NetFailure::TlsHandshakeFailed);
    EXPECT_FALSE(client_.connected());
    peer.playedToTheEnd();
    // A search, not a comparison: the stream holds a ClientHello, which contains random bytes.
    EXPECT_EQ(peer.received().find("USER"), std::string::npos);
    EXPECT_FALSE(anyEventStartsWith("7:"));
}

// SNI carries a host name but never a dotted address.
TEST_F(TlsPop3ClientTest, ClientHelloNamesTheHostButNotAnAddress) {
    in_addr loopback{};
    ::inet_pton(AF_INET, "127.0.0.1", &loopback);
    // Filling the host cache lets the name lead to the loopback peer without a DNS lookup.
    context_.hostCache().remember("pop.example.test", {PeerAddress::ipv4(loopback.s_addr)});
    for (std::string_view name : {"pop.example.test", "127.0.0.1"}) {
        SCOPED_TRACE(name);
        ScriptedPeer peer({Stall()});
        context_.setCancelRequested(false);
        idleCalls_ = 0;
        cancelAfterIdleCalls(5);
        // Built by hand from the name and the peer's port, so both passes reach a peer on this
        // machine and differ just in how the host is written.
        std::string host = "pop3s://" + std::string(name) + ":" + std::to_string(peer.port());
        EXPECT_EQ(login(host), LoginResult::ConnectFailed);
        peer.playedToTheEnd();
        // The server name stands unencrypted in the ClientHello, so a plain search of the received
        // bytes finds it.
        bool named = peer.received().find(name) != std::string::npos;
        EXPECT_EQ(named, name == "pop.example.test");
    }
}

TEST_F(TlsPop3ClientTest, UnknownHostFormConnectsNowhere) {
    ScriptedPeer peer({});
    // The address behind the unknown prefix is that of a listening peer, so a client that ignored
    // the prefix would connect and be noticed by accepted().
    EXPECT_EQ(login("pop3x://" + peer.address()), LoginResult::ConnectFailed);
    EXPECT_EQ(loginFailure_, NetFailure::UnsupportedHostForm);
    EXPECT_FALSE(peer.accepted());
    EXPECT_TRUE(events_.empty());
}

// code is a long because that is the type in which OpenSSL hands out a verification result.
struct VerifyCase {
    long code;
    NetFailure failure;
};
TEST(TlsVerifyResult, NamesTheReasonAUserCanActOn) {
    // Several codes share one failure where the user's remedy is the same: a name and an address
    // mismatch are both the wrong host, and three ways of lacking a known issuer are all
    // untrusted. Revoked and wrong-purpose certificates fall under CertificateInvalid.
    const VerifyCase cases[] = {
        {X509_V_OK, NetFailure::None},
        {X509_V_ERR_CERT_HAS_EXPIRED, NetFailure::CertificateExpired},
        {X509_V_ERR_CERT_NOT_YET_VALID, NetFailure::CertificateNotYetValid},
        {X509_V_ERR_HOSTNAME_MISMATCH, NetFailure::CertificateWrongHost},
        {X509_V_ERR_IP_ADDRESS_MISMATCH, NetFailure::CertificateWrongHost},
        {X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT, NetFailure::CertificateUntrusted},
        {X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN, NetFailure::CertificateUntrusted},
        {X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY, NetFailure::CertificateUntrusted},
        {X509_V_ERR_CERT_REVOKED, NetFailure::CertificateInvalid},
        {X509_V_ERR_INVALID_PURPOSE, NetFailure::CertificateInvalid},
    };
    for (const VerifyCase& verify : cases) {
        EXPECT_EQ(netFailureForVerifyResult(verify.code), verify.failure) << verify.code;
    }
}

}  // namespace
}  // namespace postvane
