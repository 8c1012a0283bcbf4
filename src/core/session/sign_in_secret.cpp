/*
 * Chooses where a login's secret comes from, and decides when a refused token is worth renewing.
 */
#include "core/session/sign_in_secret.h"

#include "core/mail/command_text.h"
#include "core/oauth/oauth_texts.h"
#include "core/session/account_secret.h"
#include "core/text/own_texts.h"

namespace postvane {

ObtainedSecret obtainSignInSecret(NetContext& context, const Account& account, TokenNeed need,
                                  ProgressSink& sink) {
    if (account.secret.source != SecretSource::OAuth) return obtainAccountSecret(context, account);
    // Checked before any token is requested, so no request is spent on a login whose user name or
    // host cannot be sent.
    if (!fitsInCommandLine(account.userName) || !fitsInCommandLine(account.host)) {
        // Its refusal words the user name or host as every source does.
        return obtainAccountSecret(context, account);
    }
    ObtainedSecret token =
        obtainAccessToken(context, account, need, [&sink](std::string_view text) {
            notifyProgress(sink, ProgressState::TokenRequest, text);
        });
    if (token.secret && !fitsInCommandLine(*token.secret)) {
        // A fresh result, so the unsendable token is not handed on with the refusal.
        ObtainedSecret refused;
        refused.unsendable = true;
        refused.failure = oauthText(OAuthText::UnsendableToken,
                                    {unsendableText(oauthText(OAuthText::TokenName))});
        return refused;
    }
    return token;
}

bool retriesWithRenewedToken(const Account& account, const LoginOutcome& login) {
    // All four must hold: a timeout or a TryLater refusal says nothing against the token. No
    // attempts are counted here, so the caller has to stop after one retry.
    return account.secret.source == SecretSource::OAuth &&
           login.result == LoginResult::LoginFailed && login.failure == NetFailure::None &&
           login.refusal == LoginRefusal::Credentials;
}

std::string signInAgainMessage(const std::string& failure) {
    return oauthText(OAuthText::SignInAgainBox, {failure});
}

}  // namespace postvane
