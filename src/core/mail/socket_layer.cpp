#include "core/mail/socket_layer.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace postvane {
namespace {

SocketObserver* gObserver = nullptr;

int openSocket(AddressFamily family) {
    const int domain = family == AddressFamily::Ipv4 ? AF_INET : AF_INET6;
    int socket = ::socket(domain, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket >= 0 && gObserver != nullptr) gObserver->socketOpened(socket);
    return socket;
}

bool makeNonBlocking(int socket) {
    int flags = ::fcntl(socket, F_GETFL, 0);
    return flags >= 0 && ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) == 0;
}

bool setIntOption(int socket, int level, int option, int value) {
    return ::setsockopt(socket, level, option, &value, sizeof value) == 0;
}

bool setLingerOff(int socket) {
    // Lingering on with time 0: every close is abortive, the peer sees a reset.
    linger value{1, 0};
    return ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &value, sizeof value) == 0;
}

// The option table every connection gets before it is attempted.
bool applySocketOptions(int socket) {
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

// Shuts down and hard-closes a socket whose connection attempt failed or was
// abandoned, draining what can still be read.
void abortDescriptor(int socket) {
    ::shutdown(socket, SHUT_RDWR);
    char discard[kDrainPieceSize];
    while (::recv(socket, discard, sizeof discard, 0) > 0) runIdleRoutine();
    setLingerOff(socket);
    closeDescriptor(socket);
}

ConnectAttempt failAndAbort(int socket, NetFailure failure) {
    abortDescriptor(socket);
    return {-1, false, failure};
}

// Waits, after a transfer found the socket not ready, until it is ready for
// `events`: short polls, with the idle routine and the cancel check between
// them. None when it is; otherwise the failure that ends the wait.
NetFailure waitUntilReady(int socket, short events, const WaitDeadline& deadline) {
    for (;;) {
        NetFailure failure = NetFailure::None;
        switch (pollSlice(socket, events, deadline, failure)) {
            case PollSlice::Ready:
                return NetFailure::None;
            case PollSlice::Failed:
                return failure;
            case PollSlice::NotYet:
                if (!stillWanted()) return NetFailure::Cancelled;
                break;
        }
    }
}

bool wouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

NetFailure transferFailure(int error) {
    bool reset = error == ECONNRESET || error == EPIPE || error == ENOTCONN;
    return reset ? NetFailure::PeerClosed : NetFailure::SocketError;
}

}  // namespace

SocketObserver* setSocketObserver(SocketObserver* observer) {
    return std::exchange(gObserver, observer);
}

ConnectAttempt startConnect(const PeerAddress& address, int port, ProgressSink* announce) {
    int socket = openSocket(address.family());
    if (socket < 0) return {-1, false, NetFailure::SocketError};
    if (!makeNonBlocking(socket) || !applySocketOptions(socket)) {
        return failAndAbort(socket, NetFailure::SocketError);
    }
    if (announce != nullptr) notifyProgress(*announce, ProgressState::Connecting);
    sockaddr_storage peer{};
    const socklen_t length = address.toSocketAddress(port, peer);
    if (cancelRequested()) return failAndAbort(socket, NetFailure::Cancelled);
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&peer), length) == 0) {
        return {socket, true, NetFailure::None};
    }
    if (errno == EINPROGRESS) return {socket, false, NetFailure::None};
    return failAndAbort(socket, connectFailureFor(errno));
}

NetFailure pendingConnectResult(int descriptor, short revents) {
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        return NetFailure::SocketError;
    }
    if (error != 0) return connectFailureFor(error);
    if ((revents & POLLOUT) != 0) return NetFailure::None;
    return NetFailure::ConnectFailed;
}

void abandonConnect(int descriptor) {
    if (descriptor >= 0) abortDescriptor(descriptor);
}

void closeDescriptor(int descriptor) {
    if (descriptor < 0) return;
    const bool closed = ::close(descriptor) == 0 || errno == EINTR;
    if (gObserver != nullptr) gObserver->socketClosed(descriptor, !closed);
}

Transfer receiveFrom(int descriptor, char* buffer, std::size_t size, bool pollFirst,
                     ReplyEnd replyEnd) {
    WaitDeadline deadline(replyEnd);
    if (!stillWanted()) return {0, NetFailure::Cancelled};
    if (pollFirst) {
        NetFailure failure = waitUntilReady(descriptor, POLLIN, deadline);
        if (failure != NetFailure::None) return {0, failure};
    }
    for (;;) {
        ssize_t got = ::recv(descriptor, buffer, size, 0);
        if (got >= 0) return {static_cast<std::size_t>(got), NetFailure::None};
        if (!wouldBlock(errno)) return {0, transferFailure(errno)};
        NetFailure failure = waitUntilReady(descriptor, POLLIN, deadline);
        if (failure != NetFailure::None) return {0, failure};
    }
}

Transfer sendTo(int descriptor, const char* data, std::size_t length, ReplyEnd replyEnd) {
    WaitDeadline deadline(replyEnd);
    if (!stillWanted()) return {0, NetFailure::Cancelled};
    for (;;) {
        ssize_t sent = ::send(descriptor, data, length, MSG_NOSIGNAL);
        if (sent >= 0) return {static_cast<std::size_t>(sent), NetFailure::None};
        if (!wouldBlock(errno)) return {0, transferFailure(errno)};
        NetFailure failure = waitUntilReady(descriptor, POLLOUT, deadline);
        if (failure != NetFailure::None) return {0, failure};
    }
}

}  // namespace postvane
