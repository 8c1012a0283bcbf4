#pragma once

#include "core/mail/peer_address.h"
#include "core/mail/progress_sink.h"
#include "core/mail/socket_layer.h"

namespace postvane {

// How long a connection attempt runs alone before the next address is tried
// beside it (RFC 8305's "Connection Attempt Delay"): long enough for a
// working server nearly anywhere to answer, short enough that a family that
// silently drops packets costs the user no noticeable wait.
inline constexpr int kConnectionAttemptDelayMs = 250;

// Connects to one of `addresses` on `port` (host order), racing them as
// RFC 8305 says: in the order of interleaveFamilies, each next attempt
// started kConnectionAttemptDelayMs after the one before, or at once when
// that one has failed; the first to connect wins and every other is closed.
// Reports Connecting once (before the first connect) and then Connected
// (text: the winner's PeerAddress::displayText, port). The wait is one wait
// of the socket layer under `context` (idle routine, short polls, the cancel
// check, one inactivity limit for the whole race). Fails, with every socket closed,
// with Cancelled, TimedOut or SocketError (the wait failed), else with
// ConnectionRefused when any address refused, else with the last attempt's
// failure (ConnectFailed or SocketError).
ConnectedDescriptor raceConnections(const NetContext& context, const AddressList& addresses,
                                    int port, ProgressSink& sink);

}  // namespace postvane
