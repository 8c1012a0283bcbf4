// The command line's own OAuth 2 sign-in end to end: --authorize in the
// browser (the consenting browser script as $BROWSER) and by the device
// flow, against the tests' authorization server over HTTPS; --list against
// a real Dovecot that asks that server about each access token; the refresh
// token in a real keyring. Runs under tests/support/keyring_session.sh.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "cli/cli_fixture.h"
#include "cli/cli_process.h"
#include "core/oauth/oauth_texts.h"
#include "core/settings/extension_store.h"
#include "support/dovecot_server.h"
#include "support/oauth_mail_servers.h"
#include "support/oauth_test_server.h"
#include "support/temp_dir.h"
#include "support/tls_test_certificates.h"

namespace postvane {
namespace {

using test::CliResult;
using test::CliSettings;
using test::contains;
using test::DovecotServer;
using test::joined;
using test::OAuthGrants;
using test::OAuthTestServer;
using test::runCli;

constexpr int kLoginRefusedStatus = 4;
constexpr const char* kUser = "oauth-user";
constexpr const char* kMessage =
    "From: Alice <alice@example.test>\r\nSubject: Tokens\r\n"
    "Date: Wed, 2 Jul 2003 01:15:00 +0000\r\n\r\nBody\r\n";

class CommandLineOAuth : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        OAuthGrants::Options options;
        options.user = kUser;
        options.rotateRefreshTokens = true;  // as Microsoft does
        servers_ = std::make_unique<test::OAuthMailServers>(options, kMessage);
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
        // The program trusts the test authority alone, for POP3 and the tokens.
        test::trustOnly(servers_->certificates->authorityFile(),
                        servers_->certificates->emptyDirectory());
        // Nothing to clear is no failure: the status says nothing here.
        [[maybe_unused]] const int cleared =
            system("secret-tool clear service postvane-oauth2 >/dev/null 2>&1");
    }
    void TearDown() override {
        if (HasFailure() && servers_ && servers_->server) {
            ADD_FAILURE() << "refusals: "
                          << ::testing::PrintToString(servers_->authorization->grants().refusals())
                          << "\nserver log:\n"
                          << servers_->server->log();
        }
    }

    // The account's settings: its record, and its sign-in in postvane.ini
    // as the account dialog writes it (Other, with the server's addresses).
    void writeSettings(bool withDeviceFlow) {
        Account account = test::accountFor("pop3s://" + servers_->server->tlsAddress(), kUser, "");
        account.id = 1;
        settings_ = std::make_unique<CliSettings>(std::vector<Account>{account});
        const OAuthGrants::Options options;
        std::string ini = "[account 1]\nsign-in=oauth2\nsecret-source=oauth\n";
        ini.append("oauth-provider=other\noauth-client-id=").append(options.clientId);
        ini.append("\noauth-authorization-endpoint=")
            .append(servers_->authorization->authorizationUrl());
        ini.append("\noauth-token-endpoint=").append(servers_->authorization->tokenUrl());
        if (withDeviceFlow)
            ini.append("\noauth-device-endpoint=").append(servers_->authorization->deviceUrl());
        ini.append("\noauth-scope=").append(options.scope).append("\n");
        test::writeFileBytes(settings_->directory() + "/" + std::string(kExtensionStoreFileName),
                             ini);
    }

    CliResult run(const std::vector<std::string>& arguments) {
        const std::string browser =
            "BROWSER=" + test::consentingBrowserTemplate(servers_->certificates->authorityFile());
        CliResult result = runCli(joined(settings_->configArguments(), arguments), {browser});
        runs_.push_back(result);
        return result;
    }

    // No token the server issued is in any output, the accounts file or
    // postvane.ini.
    void expectNoTokenAnywhere() const {
        const std::string accounts = test::readFileBytes(settings_->accountsPath());
        const std::string ini = test::readFileBytes(settings_->directory() + "/" +
                                                    std::string(kExtensionStoreFileName));
        for (const std::string& token : servers_->authorization->grants().issuedTokens()) {
            EXPECT_FALSE(contains(accounts, token));
            EXPECT_FALSE(contains(ini, token)) << ini;
            for (const CliResult& result : runs_) {
                EXPECT_FALSE(contains(result.out, token)) << result.out;
                EXPECT_FALSE(contains(result.err, token)) << result.err;
            }
        }
    }

    static std::unique_ptr<test::OAuthMailServers> servers_;
    std::unique_ptr<CliSettings> settings_;
    std::vector<CliResult> runs_;
};

std::unique_ptr<test::OAuthMailServers> CommandLineOAuth::servers_;

// --authorize in the browser; each --list (a process of its own, which holds
// no access token) renews it once with the keyring's refresh token, whose
// rotated successor goes back there; once the provider has revoked the
// grant, --list says to sign in again and exits as for a refused login.
TEST_F(CommandLineOAuth, AuthorizeInTheBrowserListsRenewingAndRevokedSaysSignInAgain) {
    OAuthGrants& grants = servers_->authorization->grants();
    writeSettings(false);
    const int exchanges = grants.codeExchanges();
    const CliResult authorized = run({"--authorize", "--verbose"});
    ASSERT_EQ(authorized.exitStatus, 0) << authorized.err;
    EXPECT_TRUE(contains(authorized.out, oauthText(OAuthText::Authorized))) << authorized.out;
    EXPECT_TRUE(contains(authorized.err, "grant_type=authorization_code")) << authorized.err;
    EXPECT_EQ(grants.codeExchanges(), exchanges + 1);

    const int refreshes = grants.refreshesSeen();
    for (int listing = 1; listing <= 2; ++listing) {
        const CliResult listed = run({"--list", "--tsv", "--verbose"});
        ASSERT_EQ(listed.exitStatus, 0) << listed.err;
        EXPECT_TRUE(contains(listed.out, "Alice <alice@example.test>")) << listed.out;
        EXPECT_TRUE(contains(listed.err, "grant_type=refresh_token")) << listed.err;
        EXPECT_EQ(grants.refreshesSeen(), refreshes + listing);
    }

    grants.revokeGrants();
    const CliResult refused = run({"--list"});
    EXPECT_EQ(refused.exitStatus, kLoginRefusedStatus) << refused.err;
    EXPECT_EQ(refused.out, "");
    EXPECT_TRUE(contains(refused.err, "sign in again")) << refused.err;
    EXPECT_EQ(grants.refreshesSeen(), refreshes + 2);
    expectNoTokenAnywhere();
}

// The device flow: --authorize prints where to enter which code, polls at
// the server's interval through authorization_pending, and keeps the grant.
TEST_F(CommandLineOAuth, AuthorizeOnTheDevicePrintsTheCodePollsAndTheListSignsIn) {
    OAuthGrants& grants = servers_->authorization->grants();
    writeSettings(true);
    const int polls = grants.devicePolls();
    const CliResult authorized = run({"--authorize"});
    ASSERT_EQ(authorized.exitStatus, 0) << authorized.err;
    EXPECT_TRUE(contains(authorized.out, servers_->authorization->base() + "/device/verify"))
        << authorized.out;
    EXPECT_TRUE(contains(authorized.out, oauthText(OAuthText::Authorized))) << authorized.out;
    // One authorization_pending answer, then the grant.
    EXPECT_EQ(grants.devicePolls(), polls + OAuthGrants::Options{}.devicePendingPolls + 1);

    const CliResult listed = run({"--list", "--tsv"});
    EXPECT_EQ(listed.exitStatus, 0) << listed.err;
    EXPECT_TRUE(contains(listed.out, "Alice <alice@example.test>")) << listed.out;
    expectNoTokenAnywhere();
}

}  // namespace
}  // namespace postvane
