#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/mail/net_context.h"
#include "core/mail/net_failure.h"
#include "core/mail/peer_address.h"
#include "core/mail/progress_sink.h"
#include "core/run/wait.h"

namespace postvane {

// The descriptor level under Connection (connection.h): nothing outside the
// mail layer holds a descriptor. Every call waits and is observed under the
// context it is given: its cancel flag, idle routine and inactivity limit,
// and its socket observer.

// Largest piece Connection::sendAll hands to one send.
inline constexpr std::size_t kSendChunk = 512;
// Piece size in which a failed connection attempt drains what is still
// readable.
inline constexpr std::size_t kDrainPieceSize = 256;

// What a connection made: a connected descriptor, or -1 with the reason.
struct ConnectedDescriptor {
    int descriptor = -1;
    NetFailure failure = NetFailure::None;
};

// One connection attempt as startConnect leaves it: connected at once,
// pending (finish it with pendingConnectResult, or drop it with
// abandonConnect), or failed (descriptor -1, the socket already closed).
struct ConnectAttempt {
    int descriptor = -1;
    bool connected = false;
    NetFailure failure = NetFailure::None;
};

// Opens a non-blocking TCP socket of the family of `address`, applies the
// option table and starts connecting it to `address` on `port` (host order).
// Reports Connecting to `announce` (when given) once the socket is ready and
// before connect is called. connect is never called once cancellation has
// been requested. Fails with SocketError (the socket or an option could not
// be made), Cancelled, ConnectionRefused or ConnectFailed.
ConnectAttempt startConnect(const NetContext& context, const PeerAddress& address, int port,
                            ProgressSink* announce);

// The end of a pending attempt whose descriptor a poll for POLLOUT reported
// with `revents`: None when it is connected, else ConnectionRefused,
// ConnectFailed or SocketError. The descriptor stays open either way.
NetFailure pendingConnectResult(int descriptor, short revents);

// Shuts down and hard-closes the socket of an attempt that failed or lost,
// draining what can still be read. Does nothing for a negative one.
void abandonConnect(const NetContext& context, int descriptor);

// Closes a connected descriptor abortively (its linger setting): the peer
// sees a reset. Does nothing for a negative one.
void closeDescriptor(const NetContext& context, int descriptor);

// Receives once at most `size` bytes, waiting (idle routine, cancel check,
// short polls, the inactivity limit, and `replyEnd` when given) when nothing
// has arrived; with `pollFirst` the socket is polled before the first try,
// for a reply that has only just been asked for. 0 bytes without a failure
// when the peer has closed. Fails with PeerClosed (a reset), SocketError,
// Cancelled, TimedOut or ReplyTimedOut.
Transfer receiveFrom(const RunContext& context, int descriptor, char* buffer, std::size_t size,
                     bool pollFirst, ReplyEnd replyEnd = std::nullopt);

// Receives once, as receiveFrom, and meanwhile sends what the socket takes
// of `outgoing` (what went is erased from it): while bytes remain to be sent
// each wait polls for both directions, so a peer that reads nothing until
// its replies have been read cannot hold us in a send. Returns as soon as
// bytes have arrived, with the rest of `outgoing` still to go. Failures as
// receiveFrom; a peer that reset the connection while we sent is
// PeerClosed.
Transfer exchangeWith(const RunContext& context, int descriptor, char* buffer, std::size_t size,
                      std::string& outgoing, ReplyEnd replyEnd = std::nullopt);

// Sends from the front of `outgoing` what the socket takes now, without
// waiting, and erases what went. A failure is left for the next transfer to
// find.
void sendWhatGoes(int descriptor, std::string& outgoing);

// Sends once at most `length` bytes, waiting when the socket cannot take any
// now; waits and failures as receiveFrom. Never raises SIGPIPE.
Transfer sendTo(const RunContext& context, int descriptor, const char* data, std::size_t length,
                ReplyEnd replyEnd = std::nullopt);

}  // namespace postvane
