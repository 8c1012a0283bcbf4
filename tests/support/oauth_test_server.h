#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "support/oauth_grants.h"

struct ssl_ctx_st;

namespace postvane::test {

// A local OAuth 2 authorization server for end-to-end tests, on its own
// thread: the endpoints of OAuthGrants over HTTPS on 127.0.0.1 with a
// certificate of the tests' throw-away authority (TlsTestCertificates), and
// its introspection endpoint also over plain HTTP on a second port, for a
// mail server on loopback (Dovecot's oauth2 passdb). One request per
// connection, answered in turn; a client that sends nothing within a few
// seconds is dropped.
class OAuthTestServer {
public:
    OAuthTestServer(const std::string& certificateFile, const std::string& keyFile,
                    OAuthGrants::Options options);
    ~OAuthTestServer();
    OAuthTestServer(const OAuthTestServer&) = delete;
    OAuthTestServer& operator=(const OAuthTestServer&) = delete;

    // False when the certificate or key could not be loaded.
    bool running() const { return context_ != nullptr; }

    // "https://127.0.0.1:<port>"
    std::string base() const;
    std::string authorizationUrl() const { return base() + "/authorize"; }
    std::string tokenUrl() const { return base() + "/token"; }
    std::string deviceUrl() const { return base() + "/device"; }
    // "http://127.0.0.1:<port>/introspect", the plain one.
    std::string introspectionUrl() const;

    // The state, its controls and its counters.
    OAuthGrants& grants() { return grants_; }
    const OAuthGrants& grants() const { return grants_; }

private:
    void run();
    void serveTls(int connection);
    void servePlain(int connection);
    // Holds a stalled answer's connection until the client closes it or the
    // server stops.
    void holdUntilGone(int connection) const;

    OAuthGrants grants_;
    ssl_ctx_st* context_ = nullptr;
    int tlsListener_ = -1;
    int plainListener_ = -1;
    int tlsPort_ = 0;
    int plainPort_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// A $BROWSER template that starts consenting_browser.sh, the stand-in for a
// browser whose user allows every sign-in, trusting `authorityFile` alone.
std::string consentingBrowserTemplate(const std::string& authorityFile);

}  // namespace postvane::test
