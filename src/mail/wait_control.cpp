/*
 * Holds the process-wide state that the network code's waits share: the cancel flag, the time
 * limit, the idle routine and the last failure. A wait builds a WaitDeadline, then polls in slices
 * of sliceMs and asks expired between them. The cancel flag stays set until
 * setCancelRequested(false), so it must be cleared before new work.
 */
#include "mail/wait_control.h"

#include <atomic>
#include <utility>

namespace postvane {
namespace {

// Atomic because a test or a signal-driven front end may set the flag from
// another thread; the layer itself runs on one thread.
std::atomic<bool> gCancelRequested{false};
std::atomic<int> gWaitTimeoutSeconds{0};
NetFailure gLastFailure = NetFailure::None;

// A local static is built on first use, so other static initialisers can call this too.
IdleRoutine& idleRoutine() {
    static IdleRoutine routine;
    return routine;
}

}  // namespace

void setCancelRequested(bool flag) {
    gCancelRequested.store(flag);
}
bool cancelRequested() {
    return gCancelRequested.load();
}

void setIdleRoutine(IdleRoutine routine) {
    idleRoutine() = std::move(routine);
}

void runIdleRoutine() {
    // An empty routine is skipped; calling an empty std::function would throw.
    if (idleRoutine()) idleRoutine()();
}

void setWaitTimeoutSeconds(int seconds) {
    // Negative values become 0, which WaitDeadline::expired reads as no limit.
    gWaitTimeoutSeconds.store(seconds < 0 ? 0 : seconds);
}
int waitTimeoutSeconds() {
    return gWaitTimeoutSeconds.load();
}

NetFailure lastNetFailure() {
    return gLastFailure;
}
void setNetFailure(NetFailure failure) {
    gLastFailure = failure;
}
void clearNetFailure() {
    gLastFailure = NetFailure::None;
}

const char* netFailureText(NetFailure failure) {
    switch (failure) {
        case NetFailure::None:
            return "no failure";
        case NetFailure::Cancelled:
            return "cancelled";
        case NetFailure::TimedOut:
            return "timed out";
        case NetFailure::NameNotFound:
            return "name not found";
        case NetFailure::ConnectionRefused:
            return "connection refused";
        case NetFailure::ConnectFailed:
            return "connection failed";
        case NetFailure::PeerClosed:
            return "connection closed by the server";
        case NetFailure::ReplyTooLong:
            return "reply too long";
        case NetFailure::BadReply:
            return "malformed reply";
        case NetFailure::SocketError:
            return "socket error";
    }
    return "socket error";
}

// Copies the limit at construction, so a later change affects only new deadlines.
WaitDeadline::WaitDeadline()
    : start_(std::chrono::steady_clock::now()), timeoutSeconds_(waitTimeoutSeconds()) {}

bool WaitDeadline::expired() const {
    if (timeoutSeconds_ == 0) return false;
    return std::chrono::steady_clock::now() - start_ >= std::chrono::seconds(timeoutSeconds_);
}

// Caps a wait at kPollSliceMs; a negative limit gives the full slice, and 0 gives 0.
int WaitDeadline::sliceMs(int limitMs) const {
    if (limitMs >= 0 && limitMs < kPollSliceMs) return limitMs;
    return kPollSliceMs;
}

}  // namespace postvane
