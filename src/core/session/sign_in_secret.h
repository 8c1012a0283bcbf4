#pragma once

#include <string>

#include "core/desktop/obtained_secret.h"
#include "core/mail/net_context.h"
#include "core/mail/pop3_client.h"
#include "core/mail/progress_sink.h"
#include "core/oauth/access_token_renewal.h"
#include "core/settings/accounts_file.h"

namespace postvane {

// The secret a login sends: for an account that Postvane authorizes
// (SecretSource::OAuth) its access token (obtainAccessToken, each token
// request told to `sink` as a TokenRequest event; a token that holds a CR,
// LF or NUL is refused as unsendable), for every other account
// obtainAccountSecret's.
ObtainedSecret obtainSignInSecret(NetContext& context, const Account& account, TokenNeed need,
                                  ProgressSink& sink);

// Whether a login that ended as `login` is made once more with a renewed
// access token: the account's token comes from its provider and the server
// refused it for its credentials.
bool retriesWithRenewedToken(const Account& account, const LoginOutcome& login);

// The text of the box that says the provider no longer takes the account's
// sign-in: a line that says so and, after a blank line, `failure`.
std::string signInAgainMessage(const std::string& failure);

}  // namespace postvane
