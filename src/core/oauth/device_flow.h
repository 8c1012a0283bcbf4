#pragma once

#include <chrono>
#include <functional>

#include "core/oauth/token_reply.h"

namespace postvane {

// The polling half of the device authorization grant (RFC 8628 3.4, 3.5),
// on an injectable clock and sleeper so that tests wait for nothing.
struct PollingClock {
    std::function<std::chrono::steady_clock::time_point()> now;
    // Waits `duration`; false when the wait was cancelled.
    std::function<bool(std::chrono::milliseconds)> sleep;
};

// A clock on steady_clock whose sleep waits in slices of kPollSliceMs with
// the run's idle routine and cancel check.
PollingClock runPollingClock(const RunContext& context);

// Polls with `poll` every interval of `authorization`, the first poll one
// interval after the start: authorization_pending goes on, slow_down goes
// on with the interval kSlowDownStep longer (for good); a grant, any other
// error, or a failed request ends it. When the code's expires_in passes
// before a grant it ends as ExpiredToken without another poll; a cancelled
// sleep ends it as Cancelled.
TokenReply pollUntilAuthorized(const DeviceAuthorization& authorization,
                               const std::function<TokenReply()>& poll, const PollingClock& clock);

}  // namespace postvane
