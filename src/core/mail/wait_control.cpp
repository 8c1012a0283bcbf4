/*
 * Holds the process-wide cancel flag, idle routine and inactivity limit, and builds from them the
 * pieces of a polling wait. A wait constructs a WaitDeadline, then in each round calls stillWanted
 * and pollSlice, going round again on NotYet. Since one poll blocks for at most a slice, a cancel
 * or an expired deadline is noticed soon after it happens. The failures that come out of this are
 * turned into user-facing text here too.
 */
#include "core/mail/wait_control.h"

#include <poll.h>

#include <atomic>
#include <cerrno>
#include <utility>

namespace postvane {
namespace {

// Atomic because a test or a signal-driven front end may set the flag from
// another thread; the layer itself runs on one thread.
std::atomic<bool> gCancelRequested{false};
std::atomic<int> gWaitTimeoutSeconds{0};

// A function-local static is built on first use, so a call made during another file's static
// initialisation still finds a constructed object. Unlike the two atomics it has no
// synchronisation of its own.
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
    // Calling an empty std::function throws, so the test is what makes "no routine" a valid
    // setting.
    if (idleRoutine()) idleRoutine()();
}

void setWaitTimeoutSeconds(int seconds) {
    // A negative limit is stored as 0, so readers need to test only for 0 to recognise "no limit".
    gWaitTimeoutSeconds.store(seconds < 0 ? 0 : seconds);
}
int waitTimeoutSeconds() {
    return gWaitTimeoutSeconds.load();
}

ReplyEnd replyEndFromNow() {
    const int seconds = waitTimeoutSeconds();
    if (seconds == 0) return std::nullopt;
    // With a limit of 30 seconds the window closes 30 x 4 = 120 seconds from now.
    return std::chrono::steady_clock::now() + std::chrono::seconds(seconds) * kReplyTimeFactor;
}

const char* netFailureText(NetFailure failure) {
    // The switch has no default, so a compiler can warn when a new NetFailure value lacks a text;
    // the return after it covers values outside the enumeration.
    switch (failure) {
        case NetFailure::None:
            return "no failure";
        case NetFailure::Cancelled:
            return "cancelled";
        case NetFailure::TimedOut:
        case NetFailure::ReplyTimedOut:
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
        case NetFailure::TlsHandshakeFailed:
            return "the secure connection could not be established (does the server speak TLS "
                   "on this port?)";
        case NetFailure::TlsVersionTooOld:
            return "the server offers only an old TLS version (TLS 1.0 or 1.1), which is no "
                   "longer safe; the connection was refused";
        case NetFailure::CertificateUntrusted:
            return "the server's certificate is not trusted (self-signed or from an unknown "
                   "authority)";
        case NetFailure::CertificateExpired:
            return "the server's certificate has expired";
        case NetFailure::CertificateNotYetValid:
            return "the server's certificate is not valid yet (check the computer's clock)";
        case NetFailure::CertificateWrongHost:
            return "the server's certificate is for another host name";
        case NetFailure::CertificateInvalid:
            return "the server's certificate could not be verified";
        case NetFailure::TlsError:
            return "the secure connection failed";
        case NetFailure::StartTlsRefused:
            return "the server does not offer STLS, so the connection cannot be secured; "
                   "nothing was sent";
        case NetFailure::UnsupportedHostForm:
            return "unknown connection type in the host (use pop3://, pop3s:// or "
                   "pop3+starttls://)";
        case NetFailure::MalformedAddress:
            return "the host's address is malformed (write an IPv6 address in brackets: "
                   "[2001:db8::1] or [2001:db8::1]:995)";
        case NetFailure::UnsendableCommand:
            return "a user name or password holds a line break or NUL byte, so it was not "
                   "sent";
    }
    return "socket error";
}

// The limit is copied here, so a later setWaitTimeoutSeconds affects new waits but not one already
// running.
WaitDeadline::WaitDeadline(ReplyEnd replyEnd)
    : start_(std::chrono::steady_clock::now()),
      timeoutSeconds_(waitTimeoutSeconds()),
      replyEnd_(replyEnd) {}

bool WaitDeadline::expired() const {
    const auto now = std::chrono::steady_clock::now();
    // Tested before the limit because a reply window still applies when the limit is 0.
    if (replyEnd_ && now >= *replyEnd_) return true;
    if (timeoutSeconds_ == 0) return false;
    return now - start_ >= std::chrono::seconds(timeoutSeconds_);
}

// Meant to be called after expired() returned true: it doesn't check the inactivity limit itself.
// When both ends have passed, the reply window wins.
NetFailure WaitDeadline::failure() const {
    if (replyEnd_ && std::chrono::steady_clock::now() >= *replyEnd_) {
        return NetFailure::ReplyTimedOut;
    }
    return NetFailure::TimedOut;
}

int WaitDeadline::sliceMs(int limitMs) const {
    // A limit of 5 gives 5 ms, 50 gives the 20 ms slice, and 0 makes the poll return at once.
    if (limitMs >= 0 && limitMs < kPollSliceMs) return limitMs;
    return kPollSliceMs;
}

bool stillWanted() {
    // Runs before the check so that a cancel requested inside the idle routine ends the wait in
    // this same round.
    runIdleRoutine();
    return !cancelRequested();
}

PollSlice pollSlice(int socket, short events, const WaitDeadline& deadline, NetFailure& failure) {
    // poll() skips a negative descriptor without a word: without this check
    // a wait would last until a cancel or the inactivity limit.
    if (socket < 0) {
        failure = NetFailure::SocketError;
        return PollSlice::Failed;
    }
    pollfd fd{socket, events, 0};
    const int ready = ::poll(&fd, 1, deadline.sliceMs());
    // A signal that interrupts the poll is no failure: it falls through to the deadline check like
    // an empty slice.
    if (ready < 0 && errno != EINTR) {
        failure = NetFailure::SocketError;
        return PollSlice::Failed;
    }
    if (ready > 0) {
        // POLLNVAL means the descriptor isn't open. POLLERR and POLLHUP count as Ready, which
        // leaves it to the caller's next socket call to find out what happened.
        if ((fd.revents & POLLNVAL) != 0) {
            failure = NetFailure::SocketError;
            return PollSlice::Failed;
        }
        return PollSlice::Ready;
    }
    // Reached only when nothing was ready, so an event that arrives as the deadline passes is
    // still reported as Ready.
    if (deadline.expired()) {
        failure = deadline.failure();
        return PollSlice::Failed;
    }
    return PollSlice::NotYet;
}

}  // namespace postvane
