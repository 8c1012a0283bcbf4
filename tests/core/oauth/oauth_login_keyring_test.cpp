// The OAuth sign-in of a listing with its real parts: the refresh token in
// a real Secret Service (OAuthLogin runs under tests/support/keyring_session.sh),
// the token endpoint a loopback HTTP server, the POP3 server played in
// process. OAuthWithoutKeyring runs without any bus.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/filters/filter_set.h"
#include "core/filters/message_list.h"
#include "core/mail/base64.h"
#include "core/oauth/authorization.h"
#include "core/oauth/refresh_token_store.h"
#include "core/session/operation_frame.h"
#include "core/session/operations.h"
#include "support/in_process_peer.h"
#include "support/pop3_transcript.h"
#include "support/scripted_host.h"
#include "support/scripted_http_server.h"
#include "support/temp_dir.h"

namespace postvane {
namespace {

using test::C;
using test::PeerStep;
using test::S;
using test::ScriptedHttpServer;

// The connections of the context, each to the next of `peers` in turn.
class Connections : public StreamOpener {
public:
    // Takes the place of the context's opener and remembers the one before it. The peers are not
    // owned and must outlive this object; the tests declare them first, so they are destroyed
    // after it.
    Connections(NetContext& context, std::vector<StreamOpener*> peers)
        : context_(context), peers_(std::move(peers)), previous_(context.setStreamOpener(this)) {}
    ~Connections() override { context_.setStreamOpener(previous_); }
    // A copy would put the previous opener back a second time, so copying is ruled out.
    Connections(const Connections&) = delete;
    Connections& operator=(const Connections&) = delete;

    std::unique_ptr<ByteStream> open(const NetContext& context, std::string_view name,
                                     int port) override {
        // One connection more than there are peers gets no stream, so an unexpected reconnect
        // fails instead of replaying an earlier script.
        if (next_ >= peers_.size()) return nullptr;
        return peers_[next_++]->open(context, name, port);
    }

private:
    NetContext& context_;
    std::vector<StreamOpener*> peers_;
    StreamOpener* previous_;
    std::size_t next_ = 0;
};

// A server that offers XOAUTH2 and answers bob's `token` with `reply`.
std::vector<PeerStep> xoauth2Login(const std::string& token, const std::string& reply) {
    // The server's empty challenge "+ " asks for the credentials, which the client sends as one
    // base64 line: the user, a \x01 byte, the bearer token and two more \x01 bytes. The literal is
    // split after "user=bob\x01" because a hex escape takes as many hex digits as follow, and the
    // "a" of "auth" would become part of it.
    return test::then({test::greeting(),
                       test::capa("+OK\r\nSASL XOAUTH2\r\n.\r\n"),
                       {C("AUTH XOAUTH2\r\n"), S("+ \r\n"),
                        C(base64Encode("user=bob\x01"
                                       "auth=Bearer " +
                                       token + "\x01\x01") +
                          "\r\n"),
                        S(reply)}});
}

std::string tokenBody(const std::string& token) {
    // The reply has no refresh_token, so a renewal leaves the stored one in use. That is why the
    // renewal test sees RT-1 sent twice.
    return R"({"access_token":")" + token + R"(","token_type":"Bearer","expires_in":3600})";
}

// Time stands still at this moment, so a token said to live 3600 seconds does not run out during a
// test however slowly it runs.
std::time_t gNow = 1'800'000'000;
std::time_t testClock() {
    return gNow;
}

class OAuthLoginTest : public testing::Test {
protected:
    void SetUp() override {
        context.setClock(&testClock);
        // The id is also the key under which the context holds the access token, which is why the
        // tests look for token 5.
        account.id = 5;
        account.userName = "bob";
        account.signInMethod = SignInMethod::OAuth2;
        account.secret = {SecretSource::OAuth};
        account.oauth.clientId = "postvane-test";
        account.oauth.authorizationEndpoint = "https://id.example/auth";
    }

    // Lists bob's mailbox with the token endpoint at `endpoint`.
    ListOutcome list(const ScriptedHttpServer& endpoint, const std::string& host) {
        // The addresses of the endpoint and the mail server are known only once both exist, so the
        // account is completed here, just before the listing. The account keeps them afterwards.
        account.oauth.tokenEndpoint = endpoint.url("/token");
        account.host = host;
        MessageList messages = newMessageList();
        return listOperation(display, context, account, messages, settings, filters);
    }

    static std::vector<std::string> grantsAsked(const ScriptedHttpServer& endpoint) {
        std::vector<std::string> grants;
        for (const std::string& request : endpoint.requests()) {
            // The form starts after the blank line that ends the headers; adding 4 steps over its
            // "\r\n\r\n".
            grants.push_back(request.substr(request.find("\r\n\r\n") + 4));
        }
        return grants;
    }

    NetContext context;
    test::ScriptedHost display;
    Account account;
    Settings settings = newSettings();
    FilterSet filters = newFilterSet();
};

class OAuthLogin : public OAuthLoginTest {
protected:
    void SetUp() override {
        // The skip returns before anything is stored, so without the prepared session no test
        // token is written to a keyring.
        if (getenv("POSTVANE_KEYRING_SESSION") == nullptr) {
            GTEST_SKIP() << "needs the session of tests/support/keyring_session.sh";
        }
        OAuthLoginTest::SetUp();
        // The account's host has a port, but the attribute in the keyring is the bare name: the
        // lookup through secret-tool asks for "in-process.invalid" and finds the token.
        account.host = "in-process.invalid:110";
        const Attempt stored = storeRefreshToken(context, account, "RT-1");
        // Storing in SetUp gives each test RT-1 to start from, even after a test that removed it.
        ASSERT_TRUE(stored.succeeded()) << stored.reason();
    }
};

TEST_F(OAuthLogin, RefreshTokenIsKeptUnderItsDocumentedAttributes) {
    std::array<char, 64> buffer{};
    // A separate program reads the token back, so the attributes are checked from outside. Looking
    // it up through lookUpRefreshToken alone would not notice if storing and looking up changed
    // their names together.
    FILE* pipe = popen(
        "secret-tool lookup service postvane-oauth2 host in-process.invalid user bob account 5",
        "r");
    ASSERT_NE(pipe, nullptr);
    // When nothing is found fgets gives null, and the empty text then fails the comparison instead
    // of a null pointer being read. The comparison is exact, so even a line end after the token
    // would show.
    const std::string found =
        fgets(buffer.data(), buffer.size(), pipe) != nullptr ? buffer.data() : "";
    pclose(pipe);
    EXPECT_EQ(found, "RT-1");
    EXPECT_EQ(lookUpRefreshToken(context, account).secret, "RT-1");
    // A removed token must come back as notFound with words meant for the user, which tells "not
    // signed in" apart from a keyring that cannot be used.
    ASSERT_TRUE(removeRefreshToken(context, account).succeeded());
    const ObtainedSecret gone = lookUpRefreshToken(context, account);
    EXPECT_TRUE(gone.notFound);
    EXPECT_NE(gone.failure.find("not signed in"), std::string::npos) << gone.failure;
}

TEST_F(OAuthLogin, RefusedTokenIsRenewedOnceAndTheLoginMadeAgain) {
    // The endpoint gives AT-1, the mail server refuses it with [AUTH], and the endpoint is asked
    // again and gives AT-2. The second login runs on a new connection, after the first has been
    // ended with its quit.
    ScriptedHttpServer endpoint({ScriptedHttpServer::answer(200, tokenBody("AT-1")),
                                 ScriptedHttpServer::answer(200, tokenBody("AT-2"))});
    test::InProcessPeer second(context,
                               test::then(xoauth2Login("AT-2", "+OK\r\n"), test::stat(0, 0)));
    test::InProcessPeer first(
        context, test::then(xoauth2Login("AT-1", "-ERR [AUTH] Invalid token\r\n"), test::quit()));
    // The order here decides who is connected first: the peer that refuses AT-1, then the one that
    // accepts AT-2.
    Connections connections(context, {&first, &second});
    ListOutcome outcome = list(endpoint, first.address());
    EXPECT_EQ(outcome.result, ListResult::Listed) << outcome.secretFailure;
    // The client is let go before the peers are asked whether their scripts were played to the
    // end, which is why the outcome is not const.
    outcome.client.reset();
    EXPECT_TRUE(first.playedToTheEnd()) << first.failure();
    EXPECT_TRUE(second.playedToTheEnd()) << second.failure();
    EXPECT_EQ(grantsAsked(endpoint),
              (std::vector<std::string>{
                  "grant_type=refresh_token&refresh_token=RT-1&client_id=postvane-test",
                  "grant_type=refresh_token&refresh_token=RT-1&client_id=postvane-test"}));
    // The renewed token is held: the next login asks the endpoint nothing.
    EXPECT_EQ(context.accessTokens().find(5)->value, "AT-2");
}

TEST_F(OAuthLogin, RevokedSignInSaysSignInAgainAndConnectsNoMore) {
    // The held token is refused; its renewal finds the sign-in revoked.
    context.accessTokens().keep(5, {"AT-0", gNow + 3600});
    ScriptedHttpServer endpoint({ScriptedHttpServer::answer(
        400, R"({"error":"invalid_grant","error_description":"the grant was revoked"})")});
    // This peer stands ready for a second connection. That it was never accepted shows that the
    // failed renewal stopped the login, and not a lack of anyone to connect to.
    test::InProcessPeer spare(context, test::greeting());
    test::InProcessPeer first(
        context, test::then(xoauth2Login("AT-0", "-ERR [AUTH] Invalid token\r\n"), test::quit()));
    Connections connections(context, {&first, &spare});
    const ListOutcome outcome = list(endpoint, first.address());
    EXPECT_EQ(outcome.result, ListResult::SecretUnavailable);
    EXPECT_TRUE(outcome.signInAgain);
    const std::optional<std::string> box = signInFailureText(outcome);
    ASSERT_TRUE(box);
    EXPECT_NE(box->find("sign in again"), std::string::npos) << *box;
    EXPECT_NE(box->find("the grant was revoked"), std::string::npos) << *box;
    // The text is shown to the user, so it may carry the provider's reason but not the refresh
    // token.
    EXPECT_EQ(box->find("RT-1"), std::string::npos) << *box;
    EXPECT_TRUE(first.playedToTheEnd()) << first.failure();
    EXPECT_FALSE(spare.accepted());
    // The refused token must not stay held, or the next login would offer it again.
    EXPECT_EQ(context.accessTokens().find(5), nullptr);
}

TEST_F(OAuthLogin, TokenRequestsAreShownWithoutAnyToken) {
    ScriptedHttpServer endpoint({ScriptedHttpServer::answer(200, tokenBody("AT-1"))});
    test::InProcessPeer peer(context,
                             test::then(xoauth2Login("AT-1", "+OK\r\n"), test::stat(0, 0)));
    ListOutcome outcome = list(endpoint, peer.address());
    ASSERT_EQ(outcome.result, ListResult::Listed) << outcome.secretFailure;
    // The event names the method, the host without its port, the path and the grant type. The form
    // itself, with the refresh token in it, is left out.
    const std::string expected = std::to_string(static_cast<int>(ProgressState::TokenRequest)) +
                                 ":POST 127.0.0.1/token (grant_type=refresh_token):0";
    EXPECT_NE(std::find(display.events.begin(), display.events.end(), expected),
              display.events.end());
    // The search covers the events of the whole listing, not just the one for the token request,
    // since the token could slip into another line.
    for (const std::string& event : display.events) {
        EXPECT_EQ(event.find("RT-1"), std::string::npos) << event;
    }
}

class OAuthWithoutKeyring : public OAuthLoginTest {
protected:
    void SetUp() override {
        // With no bus address, no display and an empty runtime directory, the usual ways to find a
        // session bus lead nowhere, even on a desktop that has one. The changes apply to the whole
        // process.
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        unsetenv("DISPLAY");
        setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        OAuthLoginTest::SetUp();
    }
    test::TempDir runtime;
};

TEST_F(OAuthWithoutKeyring, NothingIsSentAndNothingKept) {
    ScriptedHttpServer endpoint({ScriptedHttpServer::answer(200, tokenBody("AT-1"))});
    test::InProcessPeer peer(context, test::greeting());
    const ListOutcome outcome = list(endpoint, peer.address());
    EXPECT_EQ(outcome.result, ListResult::SecretUnavailable);
    // Signing in again would not help when the keyring itself is missing, so this failure must not
    // ask for it, unlike the revoked sign-in above.
    EXPECT_FALSE(outcome.signInAgain);
    EXPECT_NE(outcome.secretFailure.find("keyring"), std::string::npos) << outcome.secretFailure;
    // The refresh token is looked up before anything else is tried: neither the mail server nor
    // the endpoint, though both are ready, hears from the client.
    EXPECT_FALSE(peer.accepted());
    EXPECT_TRUE(endpoint.requests().empty());

    // When the refresh token cannot be stored, the access token is not held either. Keeping it
    // would look like a sign-in that works and then fails once that token runs out.
    const Attempt kept =
        keepAuthorization(context, account, {"AT-1", "RT-1", std::chrono::seconds{3600}});
    EXPECT_FALSE(kept.succeeded());
    EXPECT_NE(kept.reason().find("nothing was kept"), std::string::npos) << kept.reason();
    EXPECT_EQ(context.accessTokens().find(5), nullptr);
}

}  // namespace
}  // namespace postvane
