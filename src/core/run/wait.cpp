/*
 * Turns the run context's timeout into two limits on the steady clock, which a change of the
 * system time does not move: an inactivity limit counted from the deadline's construction, and a
 * reply end handed in by the caller.
 */
#include "core/run/wait.h"

namespace postvane {

ReplyEnd replyEndFromNow(const RunContext& context) {
    const int seconds = context.waitTimeoutSeconds();
    if (seconds == 0) return std::nullopt;
    return std::chrono::steady_clock::now() + std::chrono::seconds(seconds) * kReplyTimeFactor;
}

bool stillWanted(const RunContext& context) {
    context.runIdleRoutine();
    return !context.cancelRequested();
}

WaitDeadline::WaitDeadline(const RunContext& context, ReplyEnd replyEnd)
    : start_(std::chrono::steady_clock::now()),
      timeoutSeconds_(context.waitTimeoutSeconds()),
      replyEnd_(replyEnd) {}

bool WaitDeadline::expired() const {
    if (replyWindowClosed()) return true;
    if (timeoutSeconds_ == 0) return false;
    return std::chrono::steady_clock::now() - start_ >= std::chrono::seconds(timeoutSeconds_);
}

bool WaitDeadline::replyWindowClosed() const {
    return replyEnd_ && std::chrono::steady_clock::now() >= *replyEnd_;
}

int WaitDeadline::sliceMs(int limitMs) const {
    // A limit of 5 gives 5, and 0 stays 0; 50 and the default -1 both give 20.
    if (limitMs >= 0 && limitMs < kPollSliceMs) return limitMs;
    return kPollSliceMs;
}

}  // namespace postvane
