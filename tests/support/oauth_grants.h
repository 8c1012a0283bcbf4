#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "support/http_exchange.h"

namespace postvane::test {

// What a local OAuth 2 authorization server checks and issues, without its
// sockets (OAuthTestServer serves it): the authorization code grant with
// PKCE (RFC 7636, S256 only) and a loopback redirect (RFC 8252), refresh
// tokens, the device authorization grant (RFC 8628) and token introspection
// (RFC 7662) for a mail server. It consents at once for its one user, and is
// strict where a real provider is: a wrong verifier, redirect, client,
// secret or scope is refused, and each refusal is noted (refusals()) so that
// a failing test says why.
class OAuthGrants {
public:
    using Clock = std::chrono::steady_clock;

    struct Options {
        std::string clientId = "postvane-test-client";
        // Required on every token request when not empty (Google's desktop
        // clients); when empty the client is public and a secret sent
        // anyway is refused, as Microsoft refuses it.
        std::string clientSecret;
        std::string scope = "https://mail.example.test/ offline_access";
        std::string user = "oauth-user";  // the one user who consents
        std::chrono::seconds accessLifetime{3600};
        // Access tokens as long as this (Microsoft's run to 2 KB).
        std::size_t accessTokenLength = 1600;
        std::chrono::seconds deviceLifetime{600};
        std::chrono::seconds deviceInterval{1};
        // authorization_pending answers before a device code is approved.
        int devicePendingPolls = 1;
        // A new refresh token with each refresh, the old one then refused.
        bool rotateRefreshTokens = false;
    };

    // What the test has the endpoints do instead of their work.
    enum class Fault {
        None,
        DenyConsent,    // the authorize endpoint redirects with error=access_denied
        NotJson,        // the token endpoint answers 200 with an HTML page
        NoAccessToken,  // ... with JSON that lacks access_token
        Stall,          // ... with nothing at all
    };

    explicit OAuthGrants(Options options);

    // The answer to one request: GET /authorize, POST /token, POST /device,
    // GET /device/verify?user_code=..., POST /introspect. `base` is the
    // server's own "https://127.0.0.1:<port>", for the addresses it gives.
    HttpResponse handle(const HttpRequest& request, const std::string& base);

    // Controls for the test.
    void setFault(Fault fault);
    void expireAccessTokens();  // every access token issued so far
    void revokeGrants();        // every refresh token and access token
    void expireDeviceCodes();

    // What the test reads.
    int authorizationsSeen() const;  // authorize requests that redirected with a code
    int codeExchanges() const;       // codes exchanged for tokens
    int refreshesSeen() const;       // refresh_token grants answered with a token
    int devicePolls() const;         // device_code grants, whatever their answer
    // Every access and refresh token issued, for tests that look for them
    // where they must not be.
    std::vector<std::string> issuedTokens() const;
    // Why requests were refused, one line each, in order.
    std::vector<std::string> refusals() const;

private:
    struct Code {
        std::string challenge;
        std::string redirectUri;
        std::string scope;
    };
    struct Access {
        Clock::time_point expires;
        bool revoked = false;
    };
    struct Device {
        std::string deviceCode;
        Clock::time_point expires;
        Clock::time_point lastPoll;
        std::chrono::seconds interval;
        int pendingLeft = 0;
    };

    HttpResponse authorize(const HttpRequest& request);
    HttpResponse token(const HttpRequest& request);
    HttpResponse exchangeCode(const HttpRequest& request);
    HttpResponse refresh(const HttpRequest& request);
    HttpResponse pollDevice(const HttpRequest& request);
    HttpResponse startDevice(const HttpRequest& request, const std::string& base);
    HttpResponse verifyDevice(const HttpRequest& request);
    HttpResponse introspect(const HttpRequest& request);
    // The token answer with a new access token (and `refreshToken`).
    HttpResponse issue(const std::string& refreshToken);
    HttpResponse refuse(int status, const std::string& error, const std::string& why);
    bool clientAuthenticated(const HttpRequest& request, std::string& why) const;

    Options options_;
    Fault fault_ = Fault::None;
    mutable std::mutex mutex_;
    std::map<std::string, Code> codes_;
    std::map<std::string, Access> access_;
    std::map<std::string, bool> refresh_;    // refresh token -> revoked
    std::map<std::string, Device> devices_;  // by user code
    std::vector<std::string> issued_;
    std::vector<std::string> refusals_;
    int authorizations_ = 0;
    int exchanges_ = 0;
    int refreshes_ = 0;
    int polls_ = 0;
};

// base64url without padding of the SHA-256 of `verifier`: the S256 code
// challenge (RFC 7636, section 4.2).
std::string s256Challenge(const std::string& verifier);

}  // namespace postvane::test
