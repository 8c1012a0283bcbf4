/*
 * Creates the certificates, then the authorization server that uses them, then the Dovecot server,
 * which needs the authorization server's introspection address. The members are destroyed in
 * reverse, so Dovecot goes before the server it asks.
 */
#include "support/oauth_mail_servers.h"

#include <vector>

namespace postvane::test {

OAuthMailServers::OAuthMailServers(const OAuthGrants::Options& options, const std::string& message)
    : certificates(std::make_unique<TlsTestCertificates>()) {
    if (!certificates->ok()) return;
    authorization = std::make_unique<OAuthTestServer>(certificates->serverCertificate(),
                                                      certificates->serverKey(), options);
    server = std::make_unique<DovecotServer>(
        std::vector<DovecotServer::User>{{options.user, "not-the-token"}},
        DovecotServer::TlsFiles{certificates->serverCertificate(), certificates->serverKey()},
        DovecotServer::OAuth2{authorization->introspectionUrl()});
    server->addMessage(options.user, message);
}

}  // namespace postvane::test
