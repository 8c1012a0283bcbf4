/*
 * Opens TCP connections over IPv4 and moves bytes through them without blocking for longer than
 * one short poll at a time. Between polls the waits run the idle routine and look at the cancel
 * flag and a deadline, so a caller stays responsive on a single thread. connectToHost yields a
 * socket that sendAll and readUntil then use, and closeSocket or abortConnection ends it. Failures
 * show as a return value, with the reason left in the shared last network failure. readUntil peeks
 * before it takes, so bytes after a reply stay queued in the socket for the next read.
 */
#include "mail/socket_layer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "mail/name_resolver.h"
#include "mail/wait_control.h"

namespace postvane {
namespace {

// Counts opens and closes across all connections; openSocket and closeSocket are the places that
// change it.
SocketTally gTally;

SocketHandle openSocket() {
    // SOCK_CLOEXEC keeps the descriptor from being inherited by a program started with exec.
    SocketHandle socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket >= 0) ++gTally.opened;
    return socket;
}

bool makeNonBlocking(SocketHandle socket) {
    // The current flags are read first so that adding O_NONBLOCK does not drop the others.
    int flags = ::fcntl(socket, F_GETFL, 0);
    return flags >= 0 && ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool setIntOption(SocketHandle socket, int level, int option, int value) {
    return ::setsockopt(socket, level, option, &value, sizeof value) == 0;
}

bool setLingerOff(SocketHandle socket) {
    // Lingering on with time 0: every close is abortive, the peer sees a reset.
    linger value{1, 0};
    return ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &value, sizeof value) == 0;
}

// The option table every connection gets before it is attempted.
bool applySocketOptions(SocketHandle socket) {
    // The first option refused ends the chain, and connectToHost then gives up. The buffer sizes
    // have to be set before connect to count in TCP's window negotiation.
    return setIntOption(socket, SOL_SOCKET, SO_DEBUG, 0) &&
           setIntOption(socket, SOL_SOCKET, SO_DONTROUTE, 0) &&
           setIntOption(socket, SOL_SOCKET, SO_REUSEADDR, 0) &&
           setIntOption(socket, SOL_SOCKET, SO_SNDBUF, kSocketBufferSize) &&
           setIntOption(socket, SOL_SOCKET, SO_RCVBUF, kSocketBufferSize) && setLingerOff(socket) &&
           setIntOption(socket, SOL_SOCKET, SO_KEEPALIVE, 0) &&
           setIntOption(socket, SOL_SOCKET, SO_OOBINLINE, 0) &&
           setIntOption(socket, IPPROTO_TCP, TCP_NODELAY, 0);
}

NetFailure connectFailureFor(int error) {
    return error == ECONNREFUSED ? NetFailure::ConnectionRefused : NetFailure::ConnectFailed;
}

// Waits for a connection attempt in progress. Order of each iteration: idle
// routine, one short poll, then the cancel check.
NetFailure waitForConnect(SocketHandle socket) {
    WaitDeadline deadline;
    for (;;) {
        runIdleRoutine();
        pollfd fd{socket, POLLOUT, 0};
        int ready = ::poll(&fd, 1, deadline.sliceMs());
        // An interrupted poll is no failure: it falls through to the cancel and deadline checks
        // and the loop goes round again.
        if (ready < 0 && errno != EINTR) return NetFailure::SocketError;
        if (ready > 0) {
            // Readiness only says that the attempt has ended; SO_ERROR tells how, with 0 for
            // success.
            int error = 0;
            socklen_t length = sizeof error;
            if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
                return NetFailure::SocketError;
            }
            if (error != 0) return connectFailureFor(error);
            if ((fd.revents & POLLOUT) != 0) return NetFailure::None;
            return NetFailure::ConnectFailed;
        }
        // Checked after the poll, so a connection that completes in the same slice wins over a
        // cancel.
        if (cancelRequested()) return NetFailure::Cancelled;
        if (deadline.expired()) return NetFailure::TimedOut;
    }
}

// The shared wait of recvWhenReady and sendWhenReady: idle routine, cancel
// check, one short poll for `events`. True when the socket is ready.
bool waitUntilReady(SocketHandle socket, short events, const WaitDeadline& deadline) {
    for (;;) {
        runIdleRoutine();
        // Checked before the poll, so a cancel wins even when data is already waiting.
        if (cancelRequested()) {
            setNetFailure(NetFailure::Cancelled);
            return false;
        }
        pollfd fd{socket, events, 0};
        int ready = ::poll(&fd, 1, deadline.sliceMs());
        if (ready < 0 && errno != EINTR) {
            setNetFailure(NetFailure::SocketError);
            return false;
        }
        if (ready > 0) {
            if ((fd.revents & POLLNVAL) != 0) {
                setNetFailure(NetFailure::SocketError);
                return false;
            }
            // POLLERR and POLLHUP also count as ready: the recv or send that follows then reports
            // the actual error.
            return true;
        }
        if (deadline.expired()) {
            setNetFailure(NetFailure::TimedOut);
            return false;
        }
    }
}

void noteTransferError(int error) {
    // These three errors mean that the connection is gone, so they are reported like an orderly
    // close by the peer.
    bool reset = error == ECONNRESET || error == EPIPE || error == ENOTCONN;
    setNetFailure(reset ? NetFailure::PeerClosed : NetFailure::SocketError);
}

// Takes exactly `count` bytes, already seen by a peek, from the socket.
bool consume(SocketHandle socket, char* buffer, std::size_t count) {
    // One recv may return less than asked, so this repeats until `count` is used up. Asking for
    // more would take bytes that belong to the next reply.
    while (count > 0) {
        ssize_t got = recvWhenReady(socket, buffer, count, 0);
        if (got <= 0) {
            if (got == 0) setNetFailure(NetFailure::PeerClosed);
            return false;
        }
        buffer += got;
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace

SocketHandle connectToHost(std::string_view name, int port, ProgressSink& sink) {
    std::uint32_t address = resolveHost(name, sink);
    if (address == kNoAddress) return kInvalidSocket;
    SocketHandle socket = openSocket();
    if (socket < 0) {
        setNetFailure(NetFailure::SocketError);
        return kInvalidSocket;
    }
    // Non-blocking mode must be on before connect, or connect itself would block, out of reach of
    // the cancel flag and the deadline.
    if (!makeNonBlocking(socket) || !applySocketOptions(socket)) {
        setNetFailure(NetFailure::SocketError);
        abortConnection(socket);
        return kInvalidSocket;
    }
    notifyProgress(sink, ProgressState::Connecting);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<std::uint16_t>(port));
    // Stored without htonl, so `address` must already be in network byte order.
    peer.sin_addr.s_addr = address;
    // Last chance to stop before any packet goes to the peer.
    if (cancelRequested()) {
        setNetFailure(NetFailure::Cancelled);
        abortConnection(socket);
        return kInvalidSocket;
    }
    NetFailure failure = NetFailure::None;
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
        // EINPROGRESS is the normal answer on a non-blocking socket; other errors are final. A
        // connect that succeeds at once skips the wait.
        failure = errno == EINPROGRESS ? waitForConnect(socket) : connectFailureFor(errno);
    }
    if (failure != NetFailure::None) {
        setNetFailure(failure);
        abortConnection(socket);
        return kInvalidSocket;
    }
    char dotted[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &peer.sin_addr, dotted, sizeof dotted);
    notifyProgress(sink, ProgressState::Connected, dotted, port);
    return socket;
}

// Ends a connection by reset: shuts it down, throws away what has already arrived, then closes
// with a linger time of 0. The caller's handle becomes kInvalidSocket.
void abortConnection(SocketHandle& socket) {
    if (socket == kInvalidSocket) return;
    ::shutdown(socket, SHUT_RDWR);
    char discard[kDrainPieceSize];
    while (::recv(socket, discard, sizeof discard, 0) > 0) runIdleRoutine();
    setLingerOff(socket);
    closeSocket(socket);
}

void closeSocket(SocketHandle& socket) {
    if (socket == kInvalidSocket) return;
    // On Linux the descriptor is released even when close reports EINTR, so that counts as closed;
    // a second close could hit a descriptor reused elsewhere.
    if (::close(socket) == 0 || errno == EINTR) {
        ++gTally.closed;
    } else {
        ++gTally.refusedCloses;
    }
    socket = kInvalidSocket;
}

// Returns the bytes read, 0 when the peer has closed, or -1 with the failure set. The 0 case
// records nothing; readUntil and consume turn it into PeerClosed.
ssize_t recvWhenReady(SocketHandle socket, char* buffer, std::size_t size, int flags) {
    if (size == 0) {
        runIdleRoutine();
        if (cancelRequested()) {
            setNetFailure(NetFailure::Cancelled);
            return -1;
        }
        return 0;
    }
    // Made once outside the loop, so retries share one time limit instead of restarting it.
    WaitDeadline deadline;
    for (;;) {
        if (!waitUntilReady(socket, POLLIN, deadline)) return -1;
        ssize_t got = ::recv(socket, buffer, size, flags);
        if (got >= 0) return got;
        // The data can be gone again between poll and recv; waiting anew is right, as nothing was
        // read.
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
        noteTransferError(errno);
        return -1;
    }
}

ssize_t sendWhenReady(SocketHandle socket, const char* data, std::size_t length, int flags) {
    WaitDeadline deadline;
    for (;;) {
        if (!waitUntilReady(socket, POLLOUT, deadline)) return -1;
        // MSG_NOSIGNAL makes a send on a broken connection fail with EPIPE instead of raising
        // SIGPIPE, which would end the process by default.
        ssize_t sent = ::send(socket, data, length, flags | MSG_NOSIGNAL);
        if (sent >= 0) return sent;
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
        noteTransferError(errno);
        return -1;
    }
}

ssize_t sendAll(SocketHandle socket, std::string_view data, std::size_t chunk) {
    if (chunk == 0) chunk = kSendChunk;
    std::size_t sent = 0;
    while (sent < data.size()) {
        if (cancelRequested()) {
            setNetFailure(NetFailure::Cancelled);
            return -1;
        }
        // With a chunk of 4, ten bytes go out as 4, 4 and 2; a short send only moves the next
        // piece's start.
        std::size_t piece = std::min(chunk, data.size() - sent);
        ssize_t result = sendWhenReady(socket, data.data() + sent, piece, 0);
        if (result < 0) return -1;
        sent += static_cast<std::size_t>(result);
    }
    // A cancel that arrives during the last piece still makes the call fail, although all bytes
    // were handed over.
    if (cancelRequested()) {
        setNetFailure(NetFailure::Cancelled);
        return -1;
    }
    return static_cast<ssize_t>(sent);
}

bool readUntil(SocketHandle socket, std::span<char> buffer, ReplyTest test, void* context,
               std::size_t* replyLength) {
    if (buffer.empty()) {
        setNetFailure(NetFailure::ReplyTooLong);
        return false;
    }
    buffer[0] = '\0';
    // One byte stays back for the NUL, so the writes at `fill` and `end` remain inside the buffer.
    const std::size_t usable = buffer.size() - 1;
    std::size_t fill = 0;
    for (;;) {
        ssize_t peeked = recvWhenReady(socket, buffer.data() + fill, usable - fill, MSG_PEEK);
        if (peeked <= 0) {
            if (peeked == 0) setNetFailure(NetFailure::PeerClosed);
            buffer[fill] = '\0';
            return false;
        }
        std::size_t valid = fill + static_cast<std::size_t>(peeked);
        // `test` sees everything gathered so far, not only the new bytes, and returns the index
        // past the reply's end, or 0 for not yet complete.
        std::size_t end = test(buffer.data(), valid, context);
        if (end > 0) {
            // An end inside the bytes already taken, or beyond those seen, cannot
            // be honoured without losing or inventing bytes.
            if (end <= fill || end > valid) {
                setNetFailure(NetFailure::BadReply);
                buffer[fill] = '\0';
                return false;
            }
            // Takes the reply and no more: with 8 bytes seen, none taken before and an end of 5,
            // three stay in the socket.
            if (!consume(socket, buffer.data() + fill, end - fill)) {
                buffer[fill] = '\0';
                return false;
            }
            buffer[end] = '\0';
            if (replyLength != nullptr) *replyLength = end;
            return true;
        }
        // No end yet, so the seen bytes are taken; left queued, they would make the next peek
        // return at once with the same data.
        if (!consume(socket, buffer.data() + fill, valid - fill)) {
            buffer[fill] = '\0';
            return false;
        }
        fill = valid;
        if (fill >= usable) {
            setNetFailure(NetFailure::ReplyTooLong);
            buffer[fill] = '\0';
            return false;
        }
    }
}

SocketTally socketTally() {
    return gTally;
}

}  // namespace postvane
