#pragma once

#include <chrono>
#include <ctime>
#include <functional>
#include <string_view>

#include "core/desktop/obtained_secret.h"
#include "core/mail/access_tokens.h"
#include "core/mail/net_context.h"
#include "core/oauth/http_post.h"
#include "core/settings/accounts_file.h"
#include "core/text/attempt.h"

namespace postvane {

// The access token an account signs in with when Postvane authorizes it
// (SecretSource::OAuth): the one the session holds, renewed with the
// refresh token from the keyring when it runs out.

// A token that runs out within this margin is renewed before a login: the
// login itself and a slow server must not outlast it.
inline constexpr std::chrono::seconds kRenewMargin{60};

// Whether `token` (none: the session holds none) must be renewed before a
// login at `now`.
bool needsRenewal(const AccessToken* token, std::time_t now);

enum class TokenNeed {
    Current,  // the one held, unless needsRenewal says otherwise
    Renewed,  // a new one: the server refused the one held
};

// The account's access token for a login. The held one when `need` and
// needsRenewal allow, else one renewed through `transport` with the
// keyring's refresh token (a new refresh token the endpoint sends replaces
// it there) and held in the context's accessTokens() for later logins. The
// time is the context's clock. Fails, with `failure` in words that hold no
// token, when the account's OAuth settings cannot be used
// (oauthSettingsProblem), when the keyring has no refresh token for it (not
// signed in yet) or cannot be read, and when the renewal fails; a refresh
// token the provider refused (invalid_grant) sets `signInAgain` and
// forgets the held token.
ObtainedSecret obtainAccessToken(NetContext& context, const Account& account, TokenNeed need,
                                 const HttpTransport& transport);

// Where obtainAccessToken finds and keeps the account's refresh token: the
// keyring (keyringRefreshTokens), or the tests' own.
struct RefreshTokens {
    std::function<ObtainedSecret()> lookUp;
    std::function<Attempt(std::string_view)> store;
};
RefreshTokens keyringRefreshTokens(const RunContext& context, const Account& account);

// obtainAccessToken with the refresh token from `tokens`.
ObtainedSecret obtainAccessToken(NetContext& context, const Account& account, TokenNeed need,
                                 const HttpTransport& transport, const RefreshTokens& tokens);

// obtainAccessToken with curlTransport(context), its requests noted to
// `note` (when set).
ObtainedSecret obtainAccessToken(NetContext& context, const Account& account, TokenNeed need,
                                 const std::function<void(std::string_view)>& note = {});

}  // namespace postvane
