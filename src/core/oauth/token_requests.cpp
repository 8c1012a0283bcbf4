/*
 * Builds the form fields for each kind of token and device request, posts them through the
 * transport it is given, and hands the answer to the matching reader. The transport is a
 * parameter, so `notingTransport` can wrap it and announce each request without the request
 * functions knowing. Nothing is kept between calls, and none of these functions retries or waits.
 */
#include "core/oauth/token_requests.h"

#include <utility>

#include "core/oauth/endpoint_address.h"
#include "core/oauth/oauth_texts.h"

namespace postvane {
namespace {

// The client's own fields of every request: its id, and its secret when it
// has one.
FormFields clientFields(const OAuthClient& client, FormFields fields) {
    fields.push_back({"client_id", client.clientId});
    // Left out altogether when empty, so a client without a secret does not send a blank one.
    if (!client.clientSecret.empty()) fields.push_back({"client_secret", client.clientSecret});
    return fields;
}

}  // namespace

std::string tokenRequestText(const HttpPost& post) {
    std::string text = "POST ";
    if (const std::optional<EndpointAddress> address = parseEndpointAddress(post.url)) {
        text += address->host;
        text += address->path;
    }
    // The grant type is the only field value copied into the text; codes, tokens and the secret
    // sit in the same list and must stay out of it.
    const std::string* grant = formValue(post.fields, "grant_type");
    text += grant != nullptr ? " (grant_type=" + *grant + ")" : " (device authorization)";
    return text;
}

HttpTransport notingTransport(HttpTransport transport, TokenRequestNote note) {
    // The closure owns both functions, so it may outlive this call. The note goes first, so a
    // request that then fails has still been announced.
    return [transport = std::move(transport), note = std::move(note)](const HttpPost& post) {
        if (note) note(tokenRequestText(post));
        return transport(post);
    };
}

TokenReply exchangeAuthorizationCode(const HttpTransport& transport, const OAuthClient& client,
                                     std::string_view code, std::string_view redirectUri,
                                     std::string_view codeVerifier) {
    // The token endpoint compares `redirect_uri` with the one in the authorization request, so the
    // caller must pass the identical string, port included.
    const FormFields fields = clientFields(client, {
                                                       {"grant_type", "authorization_code"},
                                                       {"code", std::string(code)},
                                                       {"redirect_uri", std::string(redirectUri)},
                                                       {"code_verifier", std::string(codeVerifier)},
                                                   });
    return readTokenReply(transport({client.endpoints.token, fields}));
}

TokenReply refreshAccessToken(const HttpTransport& transport, const OAuthClient& client,
                              std::string_view refreshToken) {
    const FormFields fields = clientFields(client, {
                                                       {"grant_type", "refresh_token"},
                                                       {"refresh_token", std::string(refreshToken)},
                                                   });
    return readTokenReply(transport({client.endpoints.token, fields}));
}

DeviceReply requestDeviceAuthorization(const HttpTransport& transport, const OAuthClient& client) {
    // Answered here without calling the transport, so a noting transport announces nothing either.
    if (client.endpoints.device.empty()) {
        DeviceReply none;
        none.error = TokenError::Refused;
        none.failure = oauthText(OAuthText::NoDeviceEndpoint);
        return none;
    }
    const FormFields fields = clientFields(client, {{"scope", client.endpoints.scope}});
    return readDeviceReply(transport({client.endpoints.device, fields}));
}

TokenReply pollDeviceToken(const HttpTransport& transport, const OAuthClient& client,
                           std::string_view deviceCode) {
    const FormFields fields =
        clientFields(client, {
                                 {"grant_type", std::string(kDeviceCodeGrantType)},
                                 {"device_code", std::string(deviceCode)},
                             });
    // One request per call: AuthorizationPending and SlowDown come back as errors, and the caller
    // does the waiting before it polls again.
    return readTokenReply(transport({client.endpoints.token, fields}));
}

}  // namespace postvane
