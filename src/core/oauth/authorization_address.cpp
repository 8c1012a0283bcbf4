/*
 * Builds the address that asks for the user's consent and the loopback address the browser comes
 * back to.
 */
#include "core/oauth/authorization_address.h"

#include "core/oauth/form_encoding.h"

namespace postvane {

std::string redirectUriFor(int port) {
    return "http://127.0.0.1:" + std::to_string(port) + "/";
}

std::string authorizationAddress(const OAuthClient& client, const AuthorizationRequest& request) {
    FormFields query = {
        {"response_type", "code"},
        {"client_id", client.clientId},
        {"redirect_uri", request.redirectUri},
        {"scope", client.endpoints.scope},
        {"state", request.state},
        {"code_challenge", request.codeChallenge},
        {"code_challenge_method", "S256"},
    };
    if (!request.loginHint.empty()) query.push_back({"login_hint", request.loginHint});
    std::string address = client.endpoints.authorization;
    address += address.find('?') == std::string::npos ? '?' : '&';
    address += formText(query);
    return address;
}

}  // namespace postvane
