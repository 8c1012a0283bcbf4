#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "core/mail/pop3_client.h"
#include "core/mail/progress_sink.h"
#include "core/run/run_context.h"
#include "core/session/account_secret.h"
#include "core/session/operation_display.h"
#include "core/session/operation_host.h"
#include "core/session/session_warnings.h"
#include "core/session/sign_in_secret.h"
#include "core/settings/accounts_file.h"
#include "core/settings/secret_source.h"

namespace postvane {

// What every server operation shares: the frame its worker runs in, the
// sink of its progress events and its login.

// Runs `worker` under `host` with the cancel flag of `context` cleared and
// the display's events taken on every round of every wait of `context`
// (what keeps Cancel reachable while the client waits on the server); the
// cancel question is askToCancel, which sets that flag. Returns whether the
// user cancelled.
bool runFramed(OperationHost& host, RunContext& context, OperationHost::Worker worker);

// A sink whose events go to the display (showProgress).
ProgressSink progressSinkFor(OperationHost& host);

// Connects `client` to the account's server and logs in with the account's
// sign-in method and its secret (the account's password field); returns the
// client's outcome. Nothing is shown: the caller's outcome carries the
// failure, and each front end tells it in its own way.
LoginOutcome logIn(Pop3Client& client, const Account& account, const Settings& settings,
                   ProgressSink& sink);

// Records in `outcome` why `secret` was not had (see logInOrRecordFailure).
template <typename Outcome>
void recordSecretFailure(ObtainedSecret& secret, Outcome& outcome) {
    using Result = decltype(outcome.result);
    outcome.result = secret.cancelled ? Result::Cancelled : Result::SecretUnavailable;
    outcome.secretFailure = std::move(secret.failure);
    outcome.secretUnsendable = secret.unsendable;
    outcome.signInAgain = secret.signInAgain;
}

// obtainSignInSecret under the client's context, then logIn with that
// secret, for an operation whose outcome has a `result` with
// SecretUnavailable, Cancelled, ConnectFailed and LoginFailed values, a
// `failure`, a `refusal`, a `serverReason`, a `secretFailure`, a
// `secretUnsendable` and a `signInAgain`: true when logged in; otherwise the
// outcome says which way the sign-in failed, and why (signInFailureText
// words it). Without the secret nothing is connected. An access token the
// server refuses (retriesWithRenewedToken) is renewed once and the login
// made again on a new connection.
template <typename Outcome>
bool logInOrRecordFailure(Pop3Client& client, const Account& account, const Settings& settings,
                          ProgressSink& sink, Outcome& outcome) {
    using Result = decltype(outcome.result);
    ObtainedSecret secret = obtainSignInSecret(client.context(), account, TokenNeed::Current, sink);
    if (!secret.secret) {
        recordSecretFailure(secret, outcome);
        return false;
    }
    Account signingIn = account;
    signingIn.password = std::move(*secret.secret);
    LoginOutcome login = logIn(client, signingIn, settings, sink);
    if (retriesWithRenewedToken(account, login)) {
        ObtainedSecret renewed =
            obtainSignInSecret(client.context(), account, TokenNeed::Renewed, sink);
        if (!renewed.secret) {
            recordSecretFailure(renewed, outcome);
            return false;
        }
        signingIn.password = std::move(*renewed.secret);
        login = logIn(client, signingIn, settings, sink);
    }
    if (login.result == LoginResult::LoggedIn) return true;
    outcome.result =
        login.result == LoginResult::ConnectFailed ? Result::ConnectFailed : Result::LoginFailed;
    outcome.failure = login.failure;
    outcome.refusal = login.refusal;
    outcome.serverReason = login.serverReason;
    return false;
}

// The text of the box the window shows, captioned with the title, for an
// outcome as logInOrRecordFailure leaves it: why the secret could not be had
// or sent (secretFailureMessage, unsendableSignInMessage), entry
// ConnectFailed with the connection's reason (connectionFailureMessage), or
// the login's refusal (loginFailureMessage). None for any other result: a
// Cancel, a sign-in that worked, a failure after it.
template <typename Outcome>
std::optional<std::string> signInFailureText(const Outcome& outcome) {
    using Result = decltype(outcome.result);
    switch (outcome.result) {
        case Result::SecretUnavailable:
            if (outcome.signInAgain) return signInAgainMessage(outcome.secretFailure);
            return outcome.secretUnsendable ? unsendableSignInMessage(outcome.secretFailure)
                                            : secretFailureMessage(outcome.secretFailure);
        case Result::ConnectFailed:
            return connectionFailureMessage(Text::ConnectFailed, outcome.failure);
        case Result::LoginFailed:
            return loginFailureMessage(LoginOutcome(LoginResult::LoginFailed, outcome.failure,
                                                    outcome.refusal, outcome.serverReason));
        default:
            return std::nullopt;
    }
}

// The environment variable that, set to "0", keeps every session one command
// at a time (to measure what pipelining gains).
inline constexpr const char* kPipeliningVariable = "POSTVANE_PIPELINING";

// Whether the listing and the deletion pipeline their commands on `client`:
// when the server listed PIPELINING, unless kPipeliningVariable is "0".
bool pipelinesCommands(const Pop3Client& client);

// `value` within the range of a summary's number and size fields.
std::int32_t clampToInt32(long value);

}  // namespace postvane
