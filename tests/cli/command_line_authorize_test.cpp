// --authorize as a process, against a loopback token endpoint: the device
// flow, the browser and loopback flow, and the ways it ends. The keyring is
// out of reach here (a bus address that leads nowhere), so a grant is never
// kept; the keyring's own tests keep one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli_fixture.h"
#include "cli/cli_process.h"
#include "core/settings/extension_store.h"
#include "support/scripted_http_server.h"
#include "support/temp_dir.h"

namespace postvane {
namespace {

using test::contains;
using test::ScriptedHttpServer;

constexpr std::string_view kNothingKept = "nothing was kept";

class AuthorizeCommand : public testing::Test {
protected:
    // Bob's account signing in at the provider `endpoint` plays, with a
    // device endpoint unless `device` is false.
    void writeAccount(const ScriptedHttpServer& endpoint, bool device = true,
                      std::string_view source = "oauth") {
        std::string text = "[";
        text.append(accountGroup(account.userName, account.host)).append("]\n");
        text.append("secret-source=").append(source).append("\n");
        text.append("sign-in=oauth2\noauth-provider=other\noauth-client-id=cli-test\n");
        text.append("oauth-authorization-endpoint=").append(endpoint.url("/auth")).append("\n");
        text.append("oauth-token-endpoint=").append(endpoint.url("/token")).append("\n");
        if (device)
            text.append("oauth-device-endpoint=").append(endpoint.url("/device")).append("\n");
        text.append("oauth-scope=mail offline_access\n");
        test::writeFileBytes(settings.directory() + "/postvane.ini", text);
    }

    test::CliResult authorize(std::vector<std::string> environment = {}) {
        environment.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + noBus.file("bus"));
        environment.push_back("XDG_RUNTIME_DIR=" + noBus.path().string());
        environment.emplace_back("DISPLAY=");
        test::CliProcess process(test::joined(settings.configArguments(),
                                              {"--authorize", "--verbose", "--timeout", "5"}),
                                 environment);
        return process.finish();
    }

    static ScriptedHttpServer::Reply deviceCode() {
        return ScriptedHttpServer::answer(
            200, R"({"device_code":"DC-1","user_code":"WDJB-MJHT","verification_uri":)"
                 R"("https://id.example/device","expires_in":60,"interval":1})");
    }

    Account account = test::accountFor("pop3s://pop.example.org", "bob@example.org", "");
    test::CliSettings settings{{account}};
    test::TempDir noBus;
};

TEST_F(AuthorizeCommand, DeviceFlowShowsTheCodeAndKeepsNothingWithoutAKeyring) {
    ScriptedHttpServer endpoint(
        {deviceCode(),
         ScriptedHttpServer::answer(
             200, R"({"access_token":"AT-1","refresh_token":"RT-1","expires_in":3600})")});
    writeAccount(endpoint);
    const test::CliResult result = authorize();
    EXPECT_EQ(result.exitStatus, 6) << result.err;
    EXPECT_TRUE(contains(
        result.out, "To sign in, open https://id.example/device and enter the code WDJB-MJHT\n"))
        << result.out;
    EXPECT_TRUE(contains(result.err, kNothingKept)) << result.err;
    EXPECT_TRUE(contains(result.err, "token request: POST 127.0.0.1/device (device authorization)"))
        << result.err;
    EXPECT_TRUE(contains(result.err,
                         "token request: POST 127.0.0.1/token "
                         "(grant_type=urn:ietf:params:oauth:grant-type:device_code)"))
        << result.err;
    for (const std::string& output : {result.out, result.err}) {
        EXPECT_FALSE(contains(output, "AT-1") || contains(output, "RT-1") ||
                     contains(output, "DC-1"))
            << output;
    }
    const std::vector<std::string> requests = endpoint.requests();
    ASSERT_EQ(requests.size(), 2U);
    EXPECT_TRUE(requests[0].ends_with("scope=mail+offline_access&client_id=cli-test"))
        << requests[0];
}

TEST_F(AuthorizeCommand, RefusalAtTheProviderIsStatusFour) {
    ScriptedHttpServer endpoint(
        {deviceCode(), ScriptedHttpServer::answer(400, R"({"error":"access_denied"})")});
    writeAccount(endpoint);
    const test::CliResult result = authorize();
    EXPECT_EQ(result.exitStatus, 4) << result.err;
    EXPECT_TRUE(contains(result.err, "postvane: the sign-in was refused at the provider"))
        << result.err;
}

TEST_F(AuthorizeCommand, BrowserFlowExchangesTheCodeWithItsVerifier) {
    ScriptedHttpServer endpoint({ScriptedHttpServer::answer(
        200, R"({"access_token":"AT-1","refresh_token":"RT-1","expires_in":3600})")});
    writeAccount(endpoint, false);
    // A browser that consents at once: it follows the address back to the
    // loopback redirect with a code and the state it was given.
    const std::string browser = noBus.file("browser.py");
    test::writeFileBytes(browser,
                         "import sys, urllib.parse, urllib.request\n"
                         "query = urllib.parse.parse_qs(urllib.parse.urlsplit(sys.argv[1]).query)\n"
                         "back = query['redirect_uri'][0] + '?' + urllib.parse.urlencode(\n"
                         "    {'code': 'CODE-1', 'state': query['state'][0]})\n"
                         "urllib.request.urlopen(back).read()\n");
    const test::CliResult result = authorize({"BROWSER=python3 " + browser});
    EXPECT_EQ(result.exitStatus, 6) << result.err;
    EXPECT_TRUE(contains(result.err, kNothingKept)) << result.err;
    const std::vector<std::string> requests = endpoint.requests();
    ASSERT_EQ(requests.size(), 1U) << result.err;
    EXPECT_TRUE(contains(requests[0],
                         "grant_type=authorization_code&code=CODE-1&redirect_uri="
                         "http%3A%2F%2F127.0.0.1%3A"))
        << requests[0];
    EXPECT_TRUE(contains(requests[0], "&code_verifier=")) << requests[0];
}

TEST_F(AuthorizeCommand, AccountsItCannotSignInAreSettingsProblems) {
    ScriptedHttpServer endpoint({});
    writeAccount(endpoint, true, "keyring");
    test::CliResult result = authorize();
    EXPECT_EQ(result.exitStatus, 2) << result.err;
    EXPECT_TRUE(contains(result.err, "does not come from a sign-in at its provider")) << result.err;

    writeAccount(endpoint, false);
    result = authorize({"BROWSER="});
    EXPECT_EQ(result.exitStatus, 2) << result.err;
    EXPECT_TRUE(contains(result.err, "no browser is set")) << result.err;
    EXPECT_TRUE(endpoint.requests().empty());
}

}  // namespace
// A library the token requests open on first use that cannot be loaded ends
// the sign-in with a failure that names it, and nothing is sent (without
// json-glib no answer could be read). A file by its soname that is no
// library, found first through LD_LIBRARY_PATH, stands for a broken install.
TEST_F(AuthorizeCommand, ALibraryThatCannotBeLoadedFailsTheRequestBeforeItIsSent) {
    const struct {
        std::string soname, says;
    } cases[] = {
        {"libcurl.so.4",
         "libcurl (libcurl.so.4), which OAuth 2 token requests need, could not be "
         "loaded"},
        {"libjson-glib-1.0.so.0",
         "json-glib (libjson-glib-1.0.so.0), which reads OAuth 2 token "
         "answers, could not be loaded"},
    };
    for (const auto& broken : cases) {
        ScriptedHttpServer endpoint({deviceCode()});
        writeAccount(endpoint);
        test::TempDir libraries;
        test::writeFileBytes(libraries.file(broken.soname), "not a shared library\n");
        const test::CliResult result = authorize({"LD_LIBRARY_PATH=" + libraries.path().string()});
        EXPECT_NE(result.exitStatus, 0) << broken.soname;
        EXPECT_TRUE(contains(result.err, broken.says)) << broken.soname << ": " << result.err;
        EXPECT_TRUE(endpoint.requests().empty()) << broken.soname;
    }
}

}  // namespace postvane
