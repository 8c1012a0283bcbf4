/*
 * Signs an account in, either through the browser with a loopback redirect or with a device code,
 * and keeps or forgets the tokens. The browser way depends on its order: the listener opens first
 * because its port is part of the redirect address, and the state and verifier are made before the
 * browser starts because the answer and the exchange are held against them. Failures come back as
 * a TokenReply with an error kind and a text. keepAuthorization and forgetAuthorization work on
 * the same two places, the keyring's refresh token and the access token the context holds.
 */
#include "core/oauth/authorization.h"

#include <utility>

#include "core/oauth/authorization_address.h"
#include "core/oauth/oauth_texts.h"
#include "core/oauth/pkce.h"
#include "core/oauth/refresh_token_store.h"
#include "core/oauth/token_requests.h"

namespace postvane {
namespace {

TokenReply failedWith(TokenError error, std::string failure) {
    TokenReply reply;
    reply.error = error;
    reply.failure = std::move(failure);
    return reply;
}

// The reply of a wait for the browser that brought no code.
TokenReply withoutCode(const RedirectResult& result, std::chrono::milliseconds timeLimit) {
    switch (result.end) {
        case RedirectEnd::Denied:
            return failedWith(TokenError::AccessDenied, oauthText(OAuthText::AccessDenied));
        case RedirectEnd::Cancelled:
            return failedWith(TokenError::Cancelled, oauthText(OAuthText::Cancelled));
        case RedirectEnd::TimedOut:
            return failedWith(TokenError::Refused,
                              oauthText(OAuthText::RedirectTimedOut, {timeLimitText(timeLimit)}));
        case RedirectEnd::ProviderError:
            return failedWith(TokenError::Refused,
                              oauthText(OAuthText::RedirectError, {result.detail}));
        // The caller has ruled out Code, so what lands here is told as a failure of the listener.
        default:
            return failedWith(TokenError::NotReached,
                              oauthText(OAuthText::ListenerFailed, {result.detail}));
    }
}

}  // namespace

TokenReply authorizeInBrowser(const RunContext& context, const OAuthClient& client,
                              std::string_view loginHint, const BrowserOpener& openBrowser,
                              const HttpTransport& transport, std::chrono::milliseconds timeLimit) {
    if (client.endpoints.authorization.empty()) {
        return failedWith(TokenError::Refused, oauthText(OAuthText::NoEndpoint, {"authorization"}));
    }
    std::string failure;
    std::optional<RedirectListener> listener = RedirectListener::open(failure);
    if (!listener) {
        return failedWith(TokenError::NotReached, oauthText(OAuthText::ListenerFailed, {failure}));
    }
    // The browser carries only the challenge; the verifier stays in this process until the
    // exchange, which ties the code to this sign-in.
    const std::optional<PkcePair> pkce = makePkcePair();
    const std::optional<std::string> state = makeState();
    if (!pkce || !state) {
        return failedWith(TokenError::NotReached,
                          oauthText(OAuthText::ListenerFailed, {"no random bytes"}));
    }
    // The provider compares the redirect address sent with the code to the one the browser
    // brought, so one string serves both.
    const std::string redirectUri = listener->redirectUri();
    const AuthorizationRequest request{redirectUri, *state, pkce->challenge,
                                       std::string(loginHint)};
    if (std::string refused = openBrowser(authorizationAddress(client, request));
        !refused.empty()) {
        return failedWith(TokenError::NotReached, oauthText(OAuthText::BrowserFailed, {refused}));
    }
    const RedirectResult result = listener->waitForAnswer(context, *state, timeLimit);
    if (result.end != RedirectEnd::Code) return withoutCode(result, timeLimit);
    return exchangeAuthorizationCode(transport, client, result.code, redirectUri, pkce->verifier);
}

TokenReply authorizeOnDevice(const OAuthClient& client, const HttpTransport& transport,
                             const DeviceCodeShower& show, const PollingClock& clock) {
    const DeviceReply device = requestDeviceAuthorization(transport, client);
    if (!device.authorization) return failedWith(device.error, device.failure);
    show(*device.authorization);
    const std::string code = device.authorization->deviceCode;
    // The lambda borrows `transport`, `client` and `code`, which works because pollUntilAuthorized
    // calls it only before it returns.
    return pollUntilAuthorized(
        *device.authorization, [&] { return pollDeviceToken(transport, client, code); }, clock);
}

Attempt keepAuthorization(NetContext& context, const Account& account, const TokenGrant& grant) {
    if (grant.refreshToken.empty()) {
        return Attempt::failedBecause(oauthText(OAuthText::NoRefreshToken));
    }
    // The keyring comes first: when it refuses, the session must not hold an access token that
    // nothing could renew later.
    const Attempt stored = storeRefreshToken(context, account, grant.refreshToken);
    if (!stored.succeeded()) {
        return Attempt::failedBecause(oauthText(OAuthText::NotKept, {stored.reason()}));
    }
    // The lifetime becomes a point in time: a count of 3600 at clock time 1000 is held until 4600.
    context.accessTokens().keep(account.id,
                                {grant.accessToken, context.clock()() + grant.expiresIn.count()});
    return Attempt::success();
}

Attempt forgetAuthorization(NetContext& context, const Account& account) {
    // Dropped first, so the session loses its token even when the keyring fails; the returned
    // Attempt tells of the keyring alone.
    context.accessTokens().forget(account.id);
    return removeRefreshToken(context, account);
}

}  // namespace postvane
