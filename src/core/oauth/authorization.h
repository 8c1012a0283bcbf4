#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "core/desktop/obtained_secret.h"
#include "core/mail/net_context.h"
#include "core/oauth/device_flow.h"
#include "core/oauth/http_post.h"
#include "core/oauth/provider_presets.h"
#include "core/oauth/redirect_listener.h"
#include "core/oauth/token_reply.h"
#include "core/settings/accounts_file.h"
#include "core/text/attempt.h"

namespace postvane {

// Signing an account in: the user consents at the provider, and the
// program gets a refresh token and an access token for it.

// Opens `address` in the user's browser; an empty text when it was started,
// else why not.
using BrowserOpener = std::function<std::string(std::string_view address)>;

// The authorization code flow with PKCE and a loopback redirect: opens a
// RedirectListener, sends the browser to authorizationAddress (the login
// hint is `loginHint`), waits for the answer (waitForAnswer, at most
// `timeLimit`) and exchanges the code with its verifier. Fails as the
// listener, the browser, the wait or the exchange fails: Denied is
// AccessDenied, a time-out or another provider error is Refused with its
// words, a Cancel is Cancelled.
TokenReply authorizeInBrowser(const RunContext& context, const OAuthClient& client,
                              std::string_view loginHint, const BrowserOpener& openBrowser,
                              const HttpTransport& transport,
                              std::chrono::milliseconds timeLimit = kRedirectTimeLimit);

// Shown the device flow's code and where to enter it, before the polling.
using DeviceCodeShower = std::function<void(const DeviceAuthorization&)>;

// The device authorization grant: asks the device endpoint for a code,
// shows it with `show`, then polls (pollUntilAuthorized on `clock`).
TokenReply authorizeOnDevice(const OAuthClient& client, const HttpTransport& transport,
                             const DeviceCodeShower& show, const PollingClock& clock);

// Keeps what a sign-in got: the refresh token in the keyring
// (storeRefreshToken) and the access token in the context's accessTokens()
// until it expires (by the context's clock). A grant without a refresh
// token, or a keyring that cannot take it, keeps nothing at all and fails
// with the reason.
Attempt keepAuthorization(NetContext& context, const Account& account, const TokenGrant& grant);

// Forgets an account's sign-in: its held access token and its keyring item.
Attempt forgetAuthorization(NetContext& context, const Account& account);

}  // namespace postvane
