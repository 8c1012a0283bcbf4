#include "core/mail/socket_layer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "core/mail/name_resolver.h"
#include "core/mail/tls_session.h"
#include "core/mail/wait_control.h"

namespace postvane {
namespace {

SocketTally gTally;

SocketHandle openSocket() {
    SocketHandle socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket >= 0) {
        ++gTally.opened;
        // A descriptor closed behind the layer's back may come back with this
        // number; whatever secured channel it had is not this connection's.
        endTls(socket, false);
    }
    return socket;
}

bool makeNonBlocking(SocketHandle socket) {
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
        if (ready < 0 && errno != EINTR) return NetFailure::SocketError;
        if (ready > 0) {
            int error = 0;
            socklen_t length = sizeof error;
            if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
                return NetFailure::SocketError;
            }
            if (error != 0) return connectFailureFor(error);
            if ((fd.revents & POLLOUT) != 0) return NetFailure::None;
            return NetFailure::ConnectFailed;
        }
        if (cancelRequested()) return NetFailure::Cancelled;
        if (deadline.expired()) return deadline.failure();
    }
}

// Waits, after a transfer found the socket not ready, until it is ready for
// `events`: short polls, with the idle routine and the cancel check between
// them. False with the failure set when the wait has to end.
bool waitUntilReady(SocketHandle socket, short events, const WaitDeadline& deadline) {
    for (;;) {
        switch (pollSlice(socket, events, deadline)) {
            case PollSlice::Ready:
                return true;
            case PollSlice::Failed:
                return false;
            case PollSlice::NotYet:
                if (!stillWanted()) return false;
                break;
        }
    }
}

bool wouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

void noteTransferError(int error) {
    bool reset = error == ECONNRESET || error == EPIPE || error == ENOTCONN;
    setNetFailure(reset ? NetFailure::PeerClosed : NetFailure::SocketError);
}

// recvWhenReady, which tries the receive first and polls only when nothing has
// arrived; with `pollFirst` the socket is polled first instead, for a reply
// that has only just been asked for and is rarely there yet.
ssize_t receive(SocketHandle socket, char* buffer, std::size_t size, int flags, bool pollFirst) {
    if (size == 0) return stillWanted() ? 0 : -1;
    if (std::optional<ssize_t> secured =
            tlsReceive(socket, buffer, size, (flags & MSG_PEEK) != 0)) {
        return *secured;
    }
    WaitDeadline deadline;
    if (!stillWanted()) return -1;
    if (pollFirst && !waitUntilReady(socket, POLLIN, deadline)) return -1;
    for (;;) {
        ssize_t got = ::recv(socket, buffer, size, flags);
        if (got >= 0) return got;
        if (!wouldBlock(errno)) {
            noteTransferError(errno);
            return -1;
        }
        if (!waitUntilReady(socket, POLLIN, deadline)) return -1;
    }
}

// Takes exactly `count` bytes that the last peek has shown from the socket.
// They are queued already, so a plain socket is read without a wait.
bool takeSeen(SocketHandle socket, char* buffer, std::size_t count) {
    while (count > 0) {
        ssize_t got = 0;
        if (std::optional<ssize_t> secured = tlsReceive(socket, buffer, count, false)) {
            got = *secured;
        } else {
            got = ::recv(socket, buffer, count, 0);
            if (got < 0 && !wouldBlock(errno)) {
                noteTransferError(errno);
            } else if (got < 0) {
                got = receive(socket, buffer, count, 0, true);
            }
        }
        if (got <= 0) {
            if (got == 0) setNetFailure(NetFailure::PeerClosed);
            return false;
        }
        buffer += got;
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

// Peeks at what follows the `fill` bytes of the reply already taken into
// `buffer` until `test` finds the reply's end, taking each arrival that does
// not complete it. Returns that end, with `valid` set to the bytes in the
// buffer: [0, fill) taken, [fill, valid) seen but still queued. Returns 0 with
// the failure set when the reply cannot be read.
std::size_t peekUntilEnd(SocketHandle socket, char* buffer, std::size_t usable, ReplyTest test,
                         void* context, std::size_t& fill, std::size_t& valid) {
    for (;;) {
        // The bytes seen so far were all taken: the next ones are still to come.
        ssize_t peeked = receive(socket, buffer + fill, usable - fill, MSG_PEEK, true);
        if (peeked <= 0) {
            if (peeked == 0) setNetFailure(NetFailure::PeerClosed);
            return 0;
        }
        valid = fill + static_cast<std::size_t>(peeked);
        std::size_t end = test(buffer, valid, context);
        if (end > 0) {
            // An end inside the bytes already taken, or beyond those seen, cannot
            // be honoured without losing or inventing bytes.
            if (end <= fill || end > valid) {
                setNetFailure(NetFailure::BadReply);
                return 0;
            }
            return end;
        }
        if (!takeSeen(socket, buffer + fill, valid - fill)) return 0;
        fill = valid;
        if (fill >= usable) {
            setNetFailure(NetFailure::ReplyTooLong);
            return 0;
        }
    }
}

// Finishes a read: zero-terminates the reply of `length` bytes, or, on
// failure, what was taken.
bool endRead(std::span<char> buffer, std::size_t length, bool ok, std::size_t* replyLength) {
    buffer[length] = '\0';
    if (ok && replyLength != nullptr) *replyLength = length;
    return ok;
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
    if (!makeNonBlocking(socket) || !applySocketOptions(socket)) {
        setNetFailure(NetFailure::SocketError);
        abortConnection(socket);
        return kInvalidSocket;
    }
    notifyProgress(sink, ProgressState::Connecting);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<std::uint16_t>(port));
    peer.sin_addr.s_addr = address;
    if (cancelRequested()) {
        setNetFailure(NetFailure::Cancelled);
        abortConnection(socket);
        return kInvalidSocket;
    }
    NetFailure failure = NetFailure::None;
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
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

void abortConnection(SocketHandle& socket) {
    if (socket == kInvalidSocket) return;
    endTls(socket, false);
    ::shutdown(socket, SHUT_RDWR);
    char discard[kDrainPieceSize];
    while (::recv(socket, discard, sizeof discard, 0) > 0) runIdleRoutine();
    setLingerOff(socket);
    closeSocket(socket);
}

void closeSocket(SocketHandle& socket) {
    if (socket == kInvalidSocket) return;
    endTls(socket, true);
    if (::close(socket) == 0 || errno == EINTR) {
        ++gTally.closed;
    } else {
        ++gTally.refusedCloses;
    }
    socket = kInvalidSocket;
}

ssize_t recvWhenReady(SocketHandle socket, char* buffer, std::size_t size, int flags) {
    return receive(socket, buffer, size, flags, false);
}

ssize_t sendWhenReady(SocketHandle socket, const char* data, std::size_t length, int flags) {
    if (std::optional<ssize_t> secured = tlsSend(socket, data, length)) return *secured;
    WaitDeadline deadline;
    if (!stillWanted()) return -1;
    for (;;) {
        ssize_t sent = ::send(socket, data, length, flags | MSG_NOSIGNAL);
        if (sent >= 0) return sent;
        if (!wouldBlock(errno)) {
            noteTransferError(errno);
            return -1;
        }
        if (!waitUntilReady(socket, POLLOUT, deadline)) return -1;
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
        std::size_t piece = std::min(chunk, data.size() - sent);
        ssize_t result = sendWhenReady(socket, data.data() + sent, piece, 0);
        if (result < 0) return -1;
        sent += static_cast<std::size_t>(result);
    }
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
    std::size_t fill = 0;
    std::size_t valid = 0;
    std::size_t end =
        peekUntilEnd(socket, buffer.data(), buffer.size() - 1, test, context, fill, valid);
    if (end == 0) return endRead(buffer, fill, false, nullptr);
    if (!takeSeen(socket, buffer.data() + fill, end - fill))
        return endRead(buffer, fill, false, nullptr);
    return endRead(buffer, end, true, replyLength);
}

TwoPartRead readUntilThen(SocketHandle socket, std::span<char> buffer, ReplyTest headTest,
                          BodyWanted bodyWanted, ReplyTest bodyTest, void* context,
                          std::size_t* replyLength) {
    if (buffer.empty()) {
        setNetFailure(NetFailure::ReplyTooLong);
        return TwoPartRead::Failed;
    }
    buffer[0] = '\0';
    char* data = buffer.data();
    const std::size_t usable = buffer.size() - 1;
    std::size_t fill = 0;
    std::size_t valid = 0;
    std::size_t head = peekUntilEnd(socket, data, usable, headTest, context, fill, valid);
    if (head == 0) {
        endRead(buffer, fill, false, nullptr);
        return TwoPartRead::Failed;
    }
    if (!bodyWanted(std::string_view(data, head), context)) {
        bool taken = takeSeen(socket, data + fill, head - fill);
        endRead(buffer, taken ? head : fill, taken, replyLength);
        return taken ? TwoPartRead::HeadOnly : TwoPartRead::Failed;
    }
    // The body usually came with the head: then one receive takes both.
    std::size_t seenBody = valid - head;
    std::size_t body = bodyTest(data + head, seenBody, context);
    if (body > seenBody) {
        setNetFailure(NetFailure::BadReply);
        endRead(buffer, fill, false, nullptr);
        return TwoPartRead::Failed;
    }
    std::size_t take = body > 0 ? head + body - fill : valid - fill;
    if (!takeSeen(socket, data + fill, take)) {
        endRead(buffer, fill, false, nullptr);
        return TwoPartRead::Failed;
    }
    std::memmove(data, data + head, body > 0 ? body : seenBody);
    if (body == 0) {
        // The rest of the body is still to come; it is read as on its own.
        fill = seenBody;
        body = peekUntilEnd(socket, data, usable, bodyTest, context, fill, valid);
        if (body == 0 || !takeSeen(socket, data + fill, body - fill)) {
            endRead(buffer, fill, false, nullptr);
            return TwoPartRead::Failed;
        }
    }
    endRead(buffer, body, true, replyLength);
    return TwoPartRead::HeadAndBody;
}

SocketTally socketTally() {
    return gTally;
}

}  // namespace postvane
