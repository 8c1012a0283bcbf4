#pragma once

#include <memory>
#include <string>

#include "support/dovecot_server.h"
#include "support/oauth_grants.h"
#include "support/oauth_test_server.h"
#include "support/tls_test_certificates.h"

namespace postvane::test {

// What an OAuth sign-in end to end signs in to: the tests' authorization
// server and a Dovecot whose oauth2 passdb asks it whose tokens are good,
// both on the throw-away authority's certificate, with `message` waiting for
// the user who consents (options.user; Dovecot's password for them is no
// token at all). Without certificates neither server is started.
struct OAuthMailServers {
    OAuthMailServers(const OAuthGrants::Options& options, const std::string& message);

    std::unique_ptr<TlsTestCertificates> certificates;
    std::unique_ptr<OAuthTestServer> authorization;
    std::unique_ptr<DovecotServer> server;
};

}  // namespace postvane::test
