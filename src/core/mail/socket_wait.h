#pragma once

#include "core/mail/net_failure.h"
#include "core/run/wait.h"

namespace postvane {

// What an expired deadline fails with: ReplyTimedOut once its reply window
// has closed, else TimedOut.
NetFailure expiryFailure(const WaitDeadline& deadline);

enum class PollSlice { Ready, NotYet, Failed };

// One short poll of descriptor `socket` for `events`, blocking at most one
// slice of `deadline`. Failed, with `failure` set (SocketError, TimedOut or
// ReplyTimedOut), on a socket error, an invalid descriptor or an expired
// deadline; NotYet when the slice passed with nothing ready.
PollSlice pollSlice(int socket, short events, const WaitDeadline& deadline, NetFailure& failure);

}  // namespace postvane
