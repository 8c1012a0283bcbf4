// Postvane's own OAuth 2 sign-in end to end, in one session: the browser
// flow against the tests' authorization server (the consenting browser
// script follows the address), the refresh token in a real keyring, and a
// real Dovecot whose oauth2 passdb asks that server about each access token.
// Runs under tests/support/keyring_session.sh.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/mail/net_context.h"
#include "core/oauth/authorization.h"
#include "core/oauth/http_post.h"
#include "core/session/operation_frame.h"
#include "core/session/operations.h"
#include "core/session/sign_in_secret.h"
#include "core/settings/account_identity.h"
#include "support/dovecot_server.h"
#include "support/oauth_mail_servers.h"
#include "support/oauth_test_server.h"
#include "support/scripted_host.h"
#include "support/tls_test_certificates.h"

namespace postvane {
namespace {

using test::DovecotServer;
using test::OAuthGrants;
using test::OAuthTestServer;
using test::ScriptedHost;
using test::TlsTestCertificates;

constexpr const char* kUser = "oauth-user";
constexpr const char* kMessage =
    "From: Alice <alice@example.test>\r\nSubject: Tokens\r\n"
    "Date: Wed, 2 Jul 2003 01:15:00 +0000\r\n\r\nBody\r\n";

std::string outputOf(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    std::array<char, 256> buffer{};
    while (fgets(buffer.data(), static_cast<int>(buffer.size()), pipe) != nullptr) {
        output += buffer.data();
    }
    pclose(pipe);
    return output;
}

// Starts the consenting browser on `address`, detached as a desktop starts a
// browser: the sign-in's wait must not wait for it.
std::string startConsentingBrowser(const std::string& authority, std::string_view address) {
    std::string command = test::consentingBrowserTemplate(authority);
    std::string quoted = "'";
    quoted += address;
    quoted += "'";
    command.replace(command.find("%1"), 2, quoted);
    command += " &";
    return std::system(command.c_str()) == 0 ? std::string() : std::string("no shell");
}

class OAuthSessionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        OAuthGrants::Options options;
        options.user = kUser;
        servers_ = std::make_unique<test::OAuthMailServers>(options, kMessage);
        if (servers_->certificates->ok()) {
            test::trustOnly(servers_->certificates->authorityFile(),
                            servers_->certificates->emptyDirectory());
        }
    }
    static void TearDownTestSuite() { servers_.reset(); }

    void SetUp() override {
        if (getenv("POSTVANE_KEYRING_SESSION") == nullptr) {
            GTEST_SKIP() << "needs the session of tests/support/keyring_session.sh";
        }
        if (system("command -v curl >/dev/null 2>&1") != 0) GTEST_SKIP() << "no curl";
        ASSERT_TRUE(servers_->certificates->ok()) << servers_->certificates->error();
        ASSERT_TRUE(servers_->authorization->running());
        ASSERT_TRUE(servers_->server->running()) << servers_->server->startError();
        const OAuthGrants::Options options;
        account_.id = 5;
        account_.host = "pop3s://" + servers_->server->tlsAddress();
        account_.userName = kUser;
        account_.signInMethod = SignInMethod::OAuth2;
        account_.secret = {SecretSource::OAuth};
        account_.oauth.provider = OAuthProvider::Other;
        account_.oauth.clientId = options.clientId;
        account_.oauth.authorizationEndpoint = servers_->authorization->authorizationUrl();
        account_.oauth.tokenEndpoint = servers_->authorization->tokenUrl();
        account_.oauth.scope = options.scope;
    }
    void TearDown() override {
        if (HasFailure() && servers_ && servers_->server) {
            ADD_FAILURE() << "refusals: "
                          << ::testing::PrintToString(servers_->authorization->grants().refusals())
                          << "\nserver log:\n"
                          << servers_->server->log();
        }
    }

    // Signs the account in through the browser and keeps what it got.
    void signIn() {
        const std::string authority = servers_->certificates->authorityFile();
        const TokenReply reply = authorizeInBrowser(
            context_, clientOf(account_.oauth), account_.userName,
            [&](std::string_view address) { return startConsentingBrowser(authority, address); },
            curlTransport(context_));
        ASSERT_TRUE(reply.grant.has_value()) << reply.failure;
        ASSERT_TRUE(keepAuthorization(context_, account_, *reply.grant).succeeded());
    }

    // One listing and QUIT; what its box would say, none when it listed.
    std::optional<std::string> list(ListOutcome* kept = nullptr) {
        MessageList messages = newMessageList();
        ListOutcome outcome =
            listOperation(host_, context_, account_, messages, settings_, filters_);
        std::optional<std::string> failure = signInFailureText(outcome);
        if (outcome.client) {
            EXPECT_EQ(messages.itemCount(), 1);
            quitOperation(host_, *std::exchange(outcome.client, std::nullopt));
        }
        if (kept != nullptr) *kept = std::move(outcome);
        return failure;
    }

    // The logins Dovecot has refused so far.
    static std::size_t refusedLogins() {
        const std::string log = servers_->server->log();
        std::size_t count = 0;
        for (std::size_t at = log.find("auth failed"); at != std::string::npos;
             at = log.find("auth failed", at + 1)) {
            ++count;
        }
        return count;
    }

    // Nothing the session showed holds any token the server issued.
    void expectNoTokenShown() const {
        for (const std::string& token : servers_->authorization->grants().issuedTokens()) {
            for (const std::vector<std::string>* lines : {&host_.events, &host_.shown}) {
                for (const std::string& line : *lines) {
                    EXPECT_EQ(line.find(token), std::string::npos) << line;
                }
            }
        }
    }

    static std::unique_ptr<test::OAuthMailServers> servers_;
    NetContext context_;
    ScriptedHost host_;
    Account account_;
    Settings settings_ = newSettings();
    FilterSet filters_ = newFilterSet();
};

std::unique_ptr<test::OAuthMailServers> OAuthSessionTest::servers_;

// Sign in, list with the token the sign-in got; the provider expires it
// (the session still takes it for good), so the server refuses it and the
// session renews it once and lists; revoked, the renewal is refused and the
// box says to sign in again.
TEST_F(OAuthSessionTest, ListsRenewsOnceWhenTheServerRefusesAndAsksToSignInAgainWhenRevoked) {
    OAuthGrants& grants = servers_->authorization->grants();
    signIn();
    const int refreshesBefore = grants.refreshesSeen();
    EXPECT_EQ(outputOf("secret-tool lookup service postvane-oauth2 account 5"),
              grants.issuedTokens().back());

    EXPECT_EQ(list(), std::nullopt);
    EXPECT_EQ(grants.refreshesSeen(), refreshesBefore);  // the held token did

    grants.expireAccessTokens();
    const std::size_t refusedBefore = refusedLogins();
    EXPECT_EQ(list(), std::nullopt);
    EXPECT_EQ(grants.refreshesSeen(), refreshesBefore + 1);
    EXPECT_EQ(refusedLogins(), refusedBefore + 1);  // the expired token's
    EXPECT_EQ(list(), std::nullopt);                // the renewed one is held now
    EXPECT_EQ(grants.refreshesSeen(), refreshesBefore + 1);

    grants.revokeGrants();
    ListOutcome refused;
    const std::optional<std::string> box = list(&refused);
    EXPECT_TRUE(refused.signInAgain);
    EXPECT_EQ(refused.result, ListResult::SecretUnavailable);
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(*box, signInAgainMessage(refused.secretFailure)) << *box;
    expectNoTokenShown();
}

// A token that runs out within the renewal margin is renewed before the
// login, so the server never sees it refused.
TEST_F(OAuthSessionTest, ATokenAboutToExpireIsRenewedBeforeTheLogin) {
    OAuthGrants& grants = servers_->authorization->grants();
    signIn();
    // As if the sign-in had been 59 minutes ago.
    AccessToken held = *context_.accessTokens().find(account_.id);
    held.expiresAt = context_.clock()() + kRenewMargin.count() / 2;
    context_.accessTokens().keep(account_.id, held);
    const int refreshesBefore = grants.refreshesSeen();
    const std::size_t refusedBefore = refusedLogins();

    EXPECT_EQ(list(), std::nullopt);
    EXPECT_EQ(grants.refreshesSeen(), refreshesBefore + 1);
    EXPECT_NE(context_.accessTokens().find(account_.id)->value, held.value);
    EXPECT_EQ(refusedLogins(), refusedBefore);
    expectNoTokenShown();
}

}  // namespace
}  // namespace postvane
