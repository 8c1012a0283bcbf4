/*
 * Polls for a device code's token until a grant, an error, a cancel or the code's expiry. The
 * polling knows time only through its PollingClock, and a false from the clock's sleep is how a
 * cancelled run reaches it.
 */
#include "core/oauth/device_flow.h"

#include <algorithm>
#include <thread>

#include "core/oauth/oauth_texts.h"
#include "core/run/wait.h"

namespace postvane {
namespace {

TokenReply endedAs(TokenError error, OAuthText text) {
    TokenReply reply;
    reply.error = error;
    reply.failure = oauthText(text);
    return reply;
}

}  // namespace

PollingClock runPollingClock(const RunContext& context) {
    PollingClock clock;
    clock.now = [] { return std::chrono::steady_clock::now(); };
    // Holds the context by reference, so the context must outlive the clock.
    clock.sleep = [&context](std::chrono::milliseconds duration) {
        const auto end = std::chrono::steady_clock::now() + duration;
        while (std::chrono::steady_clock::now() < end) {
            if (!stillWanted(context)) return false;
            // May be zero or less when the end has passed since the loop's test; sleep_for then
            // returns at once.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds{kPollSliceMs}));
        }
        // Asked again for a cancel during the last slice.
        return stillWanted(context);
    };
    return clock;
}

TokenReply pollUntilAuthorized(const DeviceAuthorization& authorization,
                               const std::function<TokenReply()>& poll, const PollingClock& clock) {
    const auto expiry = clock.now() + authorization.expiresIn;
    std::chrono::seconds interval = authorization.interval;
    for (;;) {
        // Looks ahead to the end of the coming wait. With a code good for 900 seconds and an
        // interval of 5, the last poll falls at 895 if polls take no time.
        if (clock.now() + interval >= expiry) {
            return endedAs(TokenError::ExpiredToken, OAuthText::DeviceCodeExpired);
        }
        if (!clock.sleep(interval)) return endedAs(TokenError::Cancelled, OAuthText::Cancelled);
        TokenReply reply = poll();
        switch (reply.error) {
            case TokenError::AuthorizationPending:
                break;
            case TokenError::SlowDown:
                interval += kSlowDownStep;
                break;
            case TokenError::ExpiredToken:
                return endedAs(TokenError::ExpiredToken, OAuthText::DeviceCodeExpired);
            case TokenError::AccessDenied:
                return endedAs(TokenError::AccessDenied, OAuthText::AccessDenied);
            // A grant leaves here too, with the reply just as `poll` made it.
            default:
                return reply;
        }
    }
}

}  // namespace postvane
