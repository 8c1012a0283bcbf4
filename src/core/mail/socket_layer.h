#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/mail/progress_sink.h"

namespace postvane {

// A connection is a plain socket descriptor; whoever holds it closes it.
using SocketHandle = int;
inline constexpr SocketHandle kInvalidSocket = -1;

// Largest piece sendAll hands to one send.
inline constexpr std::size_t kSendChunk = 512;
// Send and receive buffer sizes given to every socket.
inline constexpr int kSocketBufferSize = 8192;
// Piece size in which abortConnection drains what is still readable.
inline constexpr std::size_t kDrainPieceSize = 256;

// Opens a non-blocking IPv4 TCP connection to `name` (resolved as resolveHost
// does) on `port` (host order), reporting Resolving, Connecting and Connected
// (text: dotted address, port). Returns the connected socket, or
// kInvalidSocket with lastNetFailure() saying why (NameNotFound,
// ConnectionRefused, ConnectFailed, Cancelled, TimedOut, SocketError). A socket
// made on the way is closed before a failure returns. connect is never called
// once cancellation has been requested.
SocketHandle connectToHost(std::string_view name, int port, ProgressSink& sink);

// Shuts down and hard-closes a socket whose connection attempt failed or was
// abandoned, draining what can still be read; sets `socket` to kInvalidSocket.
void abortConnection(SocketHandle& socket);

// Closes a connection (abortive, through its linger setting) and sets `socket`
// to kInvalidSocket; does nothing when it is already kInvalidSocket.
void closeSocket(SocketHandle& socket);

// On a socket secured by startTls (tls_session.h) the reads and writes below
// go through the secured channel with the same results and waits, and
// closeSocket and abortConnection end the channel too.

// Receives once at most `size` bytes with `flags` (0 or MSG_PEEK), waiting
// first when nothing has arrived yet. Every call runs the idle routine and the
// cancel check once before it tries, and again between the polls of a wait.
// Returns the byte count; 0 when the peer has closed or `size` is 0 (without
// trying); -1 on error, cancellation or the inactivity limit.
ssize_t recvWhenReady(SocketHandle socket, char* buffer, std::size_t size, int flags);

// Sends once at most `length` bytes, waiting first when the socket cannot take
// any now; idle routine and cancel check as recvWhenReady. Returns the byte
// count, or -1 on error, cancellation or the inactivity limit. Never raises
// SIGPIPE.
ssize_t sendWhenReady(SocketHandle socket, const char* data, std::size_t length, int flags);

// Sends all of `data`, never more than `chunk` bytes per send. Returns the
// length, or -1 on error or cancellation.
ssize_t sendAll(SocketHandle socket, std::string_view data, std::size_t chunk = kSendChunk);

// Says where a reply ends: given the bytes received so far (from the start of
// the reply) it returns the length of the complete reply, or 0 while the
// reply is incomplete.
using ReplyTest = std::size_t (*)(const char* data, std::size_t length, void* context);

// Reads one reply into `buffer` until `test` reports its end, taking from the
// socket exactly the bytes of that reply: whatever the peer sent after it
// stays queued for the next read: each arrival is peeked at once, taken whole
// when it does not complete the reply, and the reply's last bytes are taken
// with one receive of exactly their length. One byte of the buffer is kept for
// the terminating zero. Returns true with the reply zero-terminated in `buffer`
// (and its length in `*replyLength` when given). Returns false when the peer
// closes (PeerClosed), the reply outgrows the buffer (ReplyTooLong), a socket
// error occurs, cancellation is requested or the inactivity limit passes; the
// buffer then holds no usable reply.
bool readUntil(SocketHandle socket, std::span<char> buffer, ReplyTest test, void* context,
               std::size_t* replyLength = nullptr);

// Says whether the reply just read (`head`) is followed by a body to read.
using BodyWanted = bool (*)(std::string_view head, void* context);

enum class TwoPartRead { Failed, HeadOnly, HeadAndBody };

// Reads a head reply with `headTest` and then, when `bodyWanted` accepts it,
// the body that follows with `bodyTest` (shown the bytes from the body's
// start), exactly as readUntil for the head and then readUntil for the body
// would: each part must fit the buffer on its own, and only their bytes are
// taken from the socket. When the whole body has arrived with the head, one
// receive takes both. Returns HeadOnly with the head in `buffer`, HeadAndBody
// with the body at the start of `buffer` (over the head), each
// zero-terminated, with its length in `*replyLength` when given; Failed as
// readUntil fails.
TwoPartRead readUntilThen(SocketHandle socket, std::span<char> buffer, ReplyTest headTest,
                          BodyWanted bodyWanted, ReplyTest bodyTest, void* context,
                          std::size_t* replyLength = nullptr);

// Counts of the sockets this layer opened and closed in this process, and of
// closes the system refused (a close of a descriptor that was not open).
struct SocketTally {
    long opened = 0;
    long closed = 0;
    long refusedCloses = 0;
};
SocketTally socketTally();

}  // namespace postvane
