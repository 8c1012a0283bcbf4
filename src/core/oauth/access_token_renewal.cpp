/*
 * Produces an access token for an account, either the one held in the context or a new one bought
 * with the account's refresh token. The shorter obtainAccessToken overloads fill in the curl
 * transport and the keyring, then end in the one that takes both explicitly. That one checks the
 * settings, tries the held token, looks up the refresh token, asks the provider, and stores what
 * came back. Each failure travels in the returned ObtainedSecret.
 */
#include "core/oauth/access_token_renewal.h"

#include <string>

#include "core/oauth/oauth_texts.h"
#include "core/oauth/provider_presets.h"
#include "core/oauth/refresh_token_store.h"
#include "core/oauth/token_requests.h"

namespace postvane {
namespace {

ObtainedSecret failedWith(std::string failure) {
    ObtainedSecret failed;
    failed.failure = std::move(failure);
    return failed;
}

ObtainedSecret secretOf(const std::string& token) {
    ObtainedSecret obtained;
    obtained.secret = token;
    return obtained;
}

// What a renewal that got no grant tells the user.
ObtainedSecret renewalFailure(const TokenReply& reply) {
    ObtainedSecret failed;
    if (reply.error == TokenError::Cancelled) {
        failed.cancelled = true;
        failed.failure = reply.failure;
    } else if (reply.error == TokenError::InvalidGrant) {
        // Set for this error alone, so a caller can tell a refused refresh token, which needs a
        // new sign-in, from other failed renewals.
        failed.signInAgain = true;
        failed.failure = oauthText(OAuthText::SignInAgain, {reply.failure});
    } else {
        failed.failure = oauthText(OAuthText::RenewalFailed, {reply.failure});
    }
    return failed;
}

}  // namespace

bool needsRenewal(const AccessToken* token, std::time_t now) {
    // The margin is inclusive: a token with exactly kRenewMargin seconds left is renewed already.
    return token == nullptr || token->expiresAt - now <= kRenewMargin.count();
}

RefreshTokens keyringRefreshTokens(const RunContext& context, const Account& account) {
    // Both lambdas capture by reference, so `context` and `account` must outlive the returned
    // object.
    return {[&context, &account] { return lookUpRefreshToken(context, account); },
            [&context, &account](std::string_view token) {
                return storeRefreshToken(context, account, token);
            }};
}

ObtainedSecret obtainAccessToken(NetContext& context, const Account& account, TokenNeed need,
                                 const HttpTransport& transport) {
    return obtainAccessToken(context, account, need, transport,
                             keyringRefreshTokens(context, account));
}

ObtainedSecret obtainAccessToken(NetContext& context, const Account& account, TokenNeed need,
                                 const HttpTransport& transport, const RefreshTokens& tokens) {
    if (std::string problem = oauthSettingsProblem(account.oauth); !problem.empty()) {
        return failedWith(std::move(problem));
    }
    AccessTokens& held = context.accessTokens();
    // Read before the request, so the expiry errs on the early side: at 1000 with a lifetime of
    // 3600 it becomes 4600, however long the reply took.
    const std::time_t now = context.clock()();
    const AccessToken* current = held.find(account.id);
    // Any need other than Current skips the held token, even a fresh one.
    if (need == TokenNeed::Current && !needsRenewal(current, now)) return secretOf(current->value);
    // Dropped before the renewal is tried, so a failed one leaves no old token for a later call to
    // return. `current` must not be used after this.
    held.forget(account.id);
    ObtainedSecret refresh = tokens.lookUp();
    // The lookup's own result, with its failure, goes to the caller unchanged.
    if (!refresh.secret) return refresh;
    const TokenReply reply =
        refreshAccessToken(transport, clientOf(account.oauth), *refresh.secret);
    if (!reply.grant) return renewalFailure(reply);
    // A provider that rotates its refresh tokens takes only the new one
    // next time; one that cannot be kept leaves the old in place, which the
    // next renewal then finds refused (and says so).
    if (!reply.grant->refreshToken.empty() && reply.grant->refreshToken != *refresh.secret) {
        tokens.store(reply.grant->refreshToken);
    }
    held.keep(account.id, {reply.grant->accessToken, now + reply.grant->expiresIn.count()});
    return secretOf(reply.grant->accessToken);
}

ObtainedSecret obtainAccessToken(NetContext& context, const Account& account, TokenNeed need,
                                 const std::function<void(std::string_view)>& note) {
    return obtainAccessToken(context, account, need, notingTransport(curlTransport(context), note));
}

}  // namespace postvane
