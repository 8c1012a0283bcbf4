#pragma once

#include <chrono>
#include <optional>

#include "core/run/run_context.h"

namespace postvane {

// The pieces every wait of a run is made of: the idle routine and the cancel
// check on every round, short polls, the inactivity limit and the reply
// window of the run's context (run_context.h).

// Longest time one poll of a wait blocks before the loop goes round again.
inline constexpr int kPollSliceMs = 20;

// A whole reply may take this many times the inactivity limit: a server that
// drips a byte now and then never trips the inactivity limit, and the factor
// leaves room for slow but honest links.
inline constexpr int kReplyTimeFactor = 4;

// When the reply window of a connection closes (connection.h), or none.
using ReplyEnd = std::optional<std::chrono::steady_clock::time_point>;

// The end of a reply window opened now: kReplyTimeFactor x the context's
// waitTimeoutSeconds() from now; none when the limit is 0.
ReplyEnd replyEndFromNow(const RunContext& context);

// The start of every wait and of each further round of it: the context's
// idle routine, then its cancel check. False once cancellation is requested
// (the wait then fails with Cancelled).
bool stillWanted(const RunContext& context);

// The inactivity clock of one wait, started when the wait begins, with the
// context's limit at that moment, and the end of the reply window the wait
// belongs to.
class WaitDeadline {
public:
    // `replyEnd`: the end of the reply window the wait belongs to, if any.
    explicit WaitDeadline(const RunContext& context, ReplyEnd replyEnd = std::nullopt);
    // True once the limit (when not 0) has passed since the start, or the
    // reply window has closed.
    bool expired() const;
    // True once the reply window has closed: an expired deadline is then a
    // reply that took too long rather than a silence.
    bool replyWindowClosed() const;
    // How long the next poll may block: kPollSliceMs, or less when `limitMs`
    // (when not negative) is smaller.
    int sliceMs(int limitMs = -1) const;

private:
    std::chrono::steady_clock::time_point start_;
    int timeoutSeconds_;
    ReplyEnd replyEnd_;
};

}  // namespace postvane
