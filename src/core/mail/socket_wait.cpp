#include "core/mail/socket_wait.h"

#include <poll.h>

#include <cerrno>

namespace postvane {

NetFailure expiryFailure(const WaitDeadline& deadline) {
    return deadline.replyWindowClosed() ? NetFailure::ReplyTimedOut : NetFailure::TimedOut;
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
    if (ready < 0 && errno != EINTR) {
        failure = NetFailure::SocketError;
        return PollSlice::Failed;
    }
    if (ready > 0) {
        if ((fd.revents & POLLNVAL) != 0) {
            failure = NetFailure::SocketError;
            return PollSlice::Failed;
        }
        return PollSlice::Ready;
    }
    if (deadline.expired()) {
        failure = expiryFailure(deadline);
        return PollSlice::Failed;
    }
    return PollSlice::NotYet;
}

}  // namespace postvane
