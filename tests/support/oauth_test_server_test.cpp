// The test authorization server over its real sockets, with the browser
// script the sign-in tests use: a browser that follows the authorization
// address lands on the loopback redirect with a code, which curl (the
// command) exchanges over HTTPS for a token that the plain introspection
// port knows.
#include "support/oauth_test_server.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

#include "support/http_exchange.h"
#include "support/loopback_listener.h"
#include "support/tls_test_certificates.h"

namespace postvane::test {
namespace {

constexpr int kRedirectWaitMs = 20000;
// The authorization address carries this value's challenge and the code exchange the value itself,
// so both steps must use the same constant.
constexpr const char* kVerifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";

// The standard output of `command` run by /bin/sh; std::nullopt when it
// fails.
std::optional<std::string> output(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    std::string text;
    char chunk[4096];
    // Read to the end before pclose, as a command with much output would otherwise be cut off by a
    // closed pipe.
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) text.append(chunk, got);
    return ::pclose(pipe) == 0 ? std::optional(text) : std::nullopt;
}

// Keeps the shell from acting on characters such as the & between query fields. The text must not
// hold a single quote itself, which would end the quoting early.
std::string shellQuoted(const std::string& text) {
    return "'" + text + "'";
}

// The one request a program's loopback redirect listener receives.
class RedirectCatcher {
public:
    // port_ must stay declared before listener_: members are initialised in that order, and the
    // other way round its initialiser would reset the port number just stored there to 0.
    RedirectCatcher() : listener_(openLoopbackListener(1, port_)) {
        thread_ = std::thread([this] { catchOne(); });
    }
    ~RedirectCatcher() {
        if (thread_.joinable()) thread_.join();
        ::close(listener_);
    }
    RedirectCatcher(const RedirectCatcher&) = delete;
    RedirectCatcher& operator=(const RedirectCatcher&) = delete;

    std::string uri() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    std::optional<HttpRequest> request() {
        // The join is both the wait for the redirect and what makes request_ readable without a
        // lock. A later call finds the thread already joined and returns the same result.
        if (thread_.joinable()) thread_.join();
        return request_;
    }

private:
    void catchOne() {
        pollfd fd{listener_, POLLIN, 0};
        // When no connection comes in time, request_ stays empty and request() returns
        // std::nullopt.
        if (::poll(&fd, 1, kRedirectWaitMs) <= 0) return;
        const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) return;
        request_ = readHttpRequest(
            [connection](char* buffer, std::size_t size) {
                return static_cast<long>(::recv(connection, buffer, size, 0));
            },
            [connection](std::string_view bytes) {
                // A send that takes only part of the bytes counts as failed; there is no loop
                // here.
                return ::send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
                       static_cast<ssize_t>(bytes.size());
            });
        const std::string answer = httpResponseBytes({200, "text/html", "You may close this.", {}});
        ::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
        ::close(connection);
    }

    int port_ = 0;
    int listener_ = -1;
    std::optional<HttpRequest> request_;
    std::thread thread_;
};

TEST(OAuthTestServer, BrowserScriptConsentsAndTheCodeBuysAnIntrospectableToken) {
    if (std::system("command -v curl >/dev/null 2>&1") != 0) GTEST_SKIP() << "no curl";
    TlsTestCertificates certificates;
    ASSERT_TRUE(certificates.ok()) << certificates.error();
    OAuthGrants::Options options;
    OAuthTestServer server(certificates.serverCertificate(), certificates.serverKey(), options);
    ASSERT_TRUE(server.running());

    // Created before the address is built, since the redirect address contains the port this
    // listener got.
    RedirectCatcher catcher;
    std::string address = server.authorizationUrl();
    address += "?response_type=code&client_id=" + formEncoded(options.clientId);
    address += "&redirect_uri=" + formEncoded(catcher.uri());
    address += "&scope=" + formEncoded(options.scope);
    // The state is "s+t" with its plus sign encoded. A bare + would decode to a blank, so the
    // later comparison shows that the state survives both the way in and the redirect back.
    address += "&state=s%2Bt&code_challenge_method=S256&code_challenge=";
    address += s256Challenge(kVerifier);
    // The browser is started as the program starts it: its template, split.
    std::string browser = consentingBrowserTemplate(certificates.authorityFile());
    browser.replace(browser.find("%1"), 2, shellQuoted(address));
    // Nothing has to run in parallel here: the server and the catcher answer on their own threads
    // while this call blocks.
    EXPECT_EQ(std::system(browser.c_str()), 0);
    const std::optional<HttpRequest> landed = catcher.request();
    ASSERT_TRUE(landed.has_value()) << "the browser never reached the redirect";
    EXPECT_EQ(landed->query.at("state"), "s+t");
    ASSERT_EQ(landed->query.count("code"), 1U);

    // --fail turns an HTTP error status into a failing exit code, which output() reports as
    // std::nullopt; --noproxy keeps the loopback request away from any proxy set in the
    // environment.
    std::string exchange = "curl --silent --fail --noproxy '*' --cacert ";
    exchange += shellQuoted(certificates.authorityFile());
    exchange += " -d grant_type=authorization_code -d client_id=" + options.clientId;
    // --data-urlencode encodes only what follows the first equals sign, so a code "a/b" is sent as
    // code=a%2Fb.
    exchange += " --data-urlencode " + shellQuoted("code=" + landed->query.at("code"));
    exchange += " --data-urlencode " + shellQuoted("redirect_uri=" + catcher.uri());
    exchange += " -d code_verifier=" + std::string(kVerifier) + " " + server.tokenUrl();
    const std::optional<std::string> tokens = output(exchange);
    ASSERT_TRUE(tokens.has_value())
        << "refused: " << ::testing::PrintToString(server.grants().refusals());
    const std::vector<std::string> issued = server.grants().issuedTokens();
    // One exchange must issue exactly two tokens; the first has to appear in the reply and is the
    // one introspected below.
    ASSERT_EQ(issued.size(), 2U);
    EXPECT_NE(tokens->find(issued[0]), std::string::npos);

    std::string introspect = "curl --silent --fail --noproxy '*' --data-urlencode ";
    introspect += shellQuoted("token=" + issued[0]) + " " + server.introspectionUrl();
    // The whole output is compared, so spacing and field order in the JSON matter, and so would a
    // trailing newline.
    EXPECT_EQ(output(introspect),
              std::optional<std::string>(R"({"active":true,"username":"oauth-user"})"));
    // The plain port answers nothing but introspection: the rest carries secrets.
    std::string plainToken = server.introspectionUrl();
    plainToken.replace(plainToken.rfind('/'), std::string::npos, "/token");
    // The server closes without a reply, curl exits with an error, and output() gives
    // std::nullopt.
    EXPECT_FALSE(output("curl --silent --fail --noproxy '*' -d grant_type=x " + plainToken));
}

}  // namespace
}  // namespace postvane::test
