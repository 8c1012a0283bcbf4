#pragma once

#include <cstdint>

#include "core/mail/pop3_client.h"
#include "core/mail/progress_sink.h"
#include "core/session/operation_host.h"
#include "core/settings/accounts_file.h"

namespace postvane {

// What every server operation shares: the frame its worker runs in, the
// sink of its progress events and its login.

// Runs `worker` under `host` with the cancel flag cleared and the display's
// events taken on every round of every network wait (what keeps Cancel
// reachable while the client waits on the server); the cancel question is
// askToCancel. Returns whether the user cancelled.
bool runFramed(OperationHost& host, OperationHost::Worker worker);

// A sink whose events go to the display (showProgress).
ProgressSink progressSinkFor(OperationHost& host);

// Connects `client` to the account's server and logs in with the account's
// sign-in method and its secret. When that fails, shows entry ConnectFailed
// (the server could not be reached or the connection secured) with the
// client's reason (connectionFailureMessage), or the login's refusal
// (loginFailureMessage), and returns the client's outcome.
LoginOutcome logInShowingFailure(OperationHost& host, Pop3Client& client, const Account& account,
                                 const Settings& settings, ProgressSink& sink);

// logInShowingFailure for an operation whose outcome has a `result` with
// ConnectFailed and LoginFailed values and a `failure`: true when logged in;
// otherwise the outcome says which way the login failed, and why.
template <typename Outcome>
bool logInOrRecordFailure(OperationHost& host, Pop3Client& client, const Account& account,
                          const Settings& settings, ProgressSink& sink, Outcome& outcome) {
    const LoginOutcome login = logInShowingFailure(host, client, account, settings, sink);
    if (login.result == LoginResult::LoggedIn) return true;
    using Result = decltype(outcome.result);
    outcome.result =
        login.result == LoginResult::ConnectFailed ? Result::ConnectFailed : Result::LoginFailed;
    outcome.failure = login.failure;
    outcome.refusal = login.refusal;
    outcome.serverReason = login.serverReason;
    return false;
}

// `value` within the range of a summary's number and size fields.
std::int32_t clampToInt32(long value);

}  // namespace postvane
