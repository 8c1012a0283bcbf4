/*
 * Opens, connects, reads, writes and closes non-blocking TCP sockets. An attempt begins in
 * startConnect and, while pending, ends in pendingConnectResult or abandonConnect. The transfer
 * functions try the socket call and, when it would block, wait in short polls, so that cancelling
 * and the idle routine get their turn between them. No state is kept here: the descriptor and the
 * unsent bytes belong to the caller, and one deadline covers a whole transfer call.
 */
#include "core/mail/socket_layer.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "core/mail/socket_wait.h"

namespace postvane {
namespace {

int openSocket(const NetContext& context, AddressFamily family) {
    const int domain = family == AddressFamily::Ipv4 ? AF_INET : AF_INET6;
    int socket = ::socket(domain, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The observer hears of the opening here and of the closing in closeDescriptor, so a
    // descriptor made here has to be closed there for the two reports to pair up.
    if (socket >= 0 && context.socketObserver() != nullptr) {
        context.socketObserver()->socketOpened(socket);
    }
    return socket;
}

bool makeNonBlocking(int socket) {
    // F_SETFL replaces the status flags as a set, so the present ones are read first and
    // O_NONBLOCK is added to them.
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

// The option table every connection gets before it is attempted. The send
// and receive buffers are left to the kernel: a size set here would fix the
// receive window for good (no autotuning), and 8 KB of window on a line of
// 20 ms lets a server send 400 KB a second however fast the line is.
bool applySocketOptions(int socket) {
    // The chain stops at the first option the kernel refuses, and startConnect then gives up the
    // attempt. TCP_NODELAY at 0 leaves Nagle's algorithm on.
    return setIntOption(socket, SOL_SOCKET, SO_DEBUG, 0) &&
           setIntOption(socket, SOL_SOCKET, SO_DONTROUTE, 0) &&
           setIntOption(socket, SOL_SOCKET, SO_REUSEADDR, 0) && setLingerOff(socket) &&
           setIntOption(socket, SOL_SOCKET, SO_KEEPALIVE, 0) &&
           setIntOption(socket, SOL_SOCKET, SO_OOBINLINE, 0) &&
           setIntOption(socket, IPPROTO_TCP, TCP_NODELAY, 0);
}

NetFailure connectFailureFor(int error) {
    return error == ECONNREFUSED ? NetFailure::ConnectionRefused : NetFailure::ConnectFailed;
}

// Shuts down and hard-closes a socket whose connection attempt failed or was
// abandoned, draining what can still be read.
void abortDescriptor(const NetContext& context, int socket) {
    ::shutdown(socket, SHUT_RDWR);
    // The drain ends at the first recv that returns 0 or -1; on a non-blocking socket that
    // includes having nothing to read at the moment.
    char discard[kDrainPieceSize];
    while (::recv(socket, discard, sizeof discard, 0) > 0) context.runIdleRoutine();
    // Set again because startConnect can abort a socket before applySocketOptions has reached its
    // linger step.
    setLingerOff(socket);
    closeDescriptor(context, socket);
}

// The socket is closed before the return, so the -1 tells the caller that nothing is left to clean
// up.
ConnectAttempt failAndAbort(const NetContext& context, int socket, NetFailure failure) {
    abortDescriptor(context, socket);
    return {-1, false, failure};
}

// Waits, after a transfer found the socket not ready, until it is ready for
// `events`: short polls, with the idle routine and the cancel check between
// them. None when it is; otherwise the failure that ends the wait.
NetFailure waitUntilReady(const RunContext& context, int socket, short events,
                          const WaitDeadline& deadline) {
    // The deadline is the caller's and is not restarted here, so repeated waits within one
    // transfer share the same limit.
    for (;;) {
        NetFailure failure = NetFailure::None;
        switch (pollSlice(socket, events, deadline, failure)) {
            case PollSlice::Ready:
                return NetFailure::None;
            case PollSlice::Failed:
                return failure;
            case PollSlice::NotYet:
                if (!stillWanted(context)) return NetFailure::Cancelled;
                break;
        }
    }
}

// EINTR counts as "not now": an interrupted call is tried again later instead of ending the
// transfer.
bool wouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

// EPIPE can arrive here as an error code because the sends pass MSG_NOSIGNAL.
NetFailure transferFailure(int error) {
    bool reset = error == ECONNRESET || error == EPIPE || error == ENOTCONN;
    return reset ? NetFailure::PeerClosed : NetFailure::SocketError;
}

// Sends what the socket takes now of `outgoing` and erases it; the failure
// when the socket refused for another reason than being full.
NetFailure sendWithoutWaiting(int descriptor, std::string& outgoing) {
    while (!outgoing.empty()) {
        const ssize_t sent = ::send(descriptor, outgoing.data(), outgoing.size(), MSG_NOSIGNAL);
        // None does not mean that everything went. If 600 of 1000 bytes are taken and the next
        // send gives EAGAIN, None is returned with 400 bytes still in `outgoing`.
        if (sent < 0) return wouldBlock(errno) ? NetFailure::None : transferFailure(errno);
        outgoing.erase(0, static_cast<std::size_t>(sent));
    }
    return NetFailure::None;
}

}  // namespace

void sendWhatGoes(int descriptor, std::string& outgoing) {
    sendWithoutWaiting(descriptor, outgoing);
}

ConnectAttempt startConnect(const NetContext& context, const PeerAddress& address, int port,
                            ProgressSink* announce) {
    int socket = openSocket(context, address.family());
    if (socket < 0) return {-1, false, NetFailure::SocketError};
    if (!makeNonBlocking(socket) || !applySocketOptions(socket)) {
        return failAndAbort(context, socket, NetFailure::SocketError);
    }
    if (announce != nullptr) notifyProgress(*announce, ProgressState::Connecting);
    sockaddr_storage peer{};
    const socklen_t length = address.toSocketAddress(port, peer);
    // Checked after the announcement and directly before connect, so a cancel requested while the
    // sink was being told still prevents the connection.
    if (context.cancelRequested()) return failAndAbort(context, socket, NetFailure::Cancelled);
    if (::connect(socket, reinterpret_cast<const sockaddr*>(&peer), length) == 0) {
        return {socket, true, NetFailure::None};
    }
    // The usual outcome on a non-blocking socket: the kernel goes on connecting, and the caller
    // polls for POLLOUT.
    if (errno == EINPROGRESS) return {socket, false, NetFailure::None};
    // `errno` is read while the arguments are evaluated, before the system calls of the abort can
    // overwrite it.
    return failAndAbort(context, socket, connectFailureFor(errno));
}

NetFailure pendingConnectResult(int descriptor, short revents) {
    int error = 0;
    socklen_t length = sizeof error;
    // Reading SO_ERROR also clears it, so the reason for a failed attempt can be fetched only
    // once.
    if (::getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        return NetFailure::SocketError;
    }
    if (error != 0) return connectFailureFor(error);
    if ((revents & POLLOUT) != 0) return NetFailure::None;
    // No error but no POLLOUT either, such as a lone POLLHUP, is not a connection. `revents` of 0
    // ends here too, so call this only after poll has reported the descriptor.
    return NetFailure::ConnectFailed;
}

void abandonConnect(const NetContext& context, int descriptor) {
    if (descriptor >= 0) abortDescriptor(context, descriptor);
}

void closeDescriptor(const NetContext& context, int descriptor) {
    if (descriptor < 0) return;
    // Linux releases the descriptor even when close reports EINTR. It is therefore counted as
    // closed and not closed again, which could hit a descriptor that has since reused the number.
    const bool closed = ::close(descriptor) == 0 || errno == EINTR;
    if (context.socketObserver() != nullptr) {
        context.socketObserver()->socketClosed(descriptor, !closed);
    }
}

Transfer receiveFrom(const RunContext& context, int descriptor, char* buffer, std::size_t size,
                     bool pollFirst, ReplyEnd replyEnd) {
    WaitDeadline deadline(context, replyEnd);
    if (!stillWanted(context)) return {0, NetFailure::Cancelled};
    if (pollFirst) {
        NetFailure failure = waitUntilReady(context, descriptor, POLLIN, deadline);
        if (failure != NetFailure::None) return {0, failure};
    }
    // A ready poll does not guarantee bytes, so recv decides: another EAGAIN leads to another wait
    // under the same deadline.
    for (;;) {
        ssize_t got = ::recv(descriptor, buffer, size, 0);
        if (got >= 0) return {static_cast<std::size_t>(got), NetFailure::None};
        if (!wouldBlock(errno)) return {0, transferFailure(errno)};
        NetFailure failure = waitUntilReady(context, descriptor, POLLIN, deadline);
        if (failure != NetFailure::None) return {0, failure};
    }
}

Transfer exchangeWith(const RunContext& context, int descriptor, char* buffer, std::size_t size,
                      std::string& outgoing, ReplyEnd replyEnd) {
    WaitDeadline deadline(context, replyEnd);
    for (;;) {
        if (!stillWanted(context)) return {0, NetFailure::Cancelled};
        if (!outgoing.empty()) {
            const NetFailure failure = sendWithoutWaiting(descriptor, outgoing);
            if (failure != NetFailure::None) return {0, failure};
        }
        // Tried even while output remains, so the peer's replies are drained and it can go on
        // reading what we send.
        const ssize_t got = ::recv(descriptor, buffer, size, 0);
        if (got >= 0) return {static_cast<std::size_t>(got), NetFailure::None};
        if (!wouldBlock(errno)) return {0, transferFailure(errno)};
        // POLLOUT is asked for only while bytes remain. A socket with room to send is writable at
        // once, so polling for it with nothing to send would make the loop spin.
        const short events = outgoing.empty() ? POLLIN : static_cast<short>(POLLIN | POLLOUT);
        NetFailure failure = NetFailure::None;
        // Ready and NotYet are treated alike: the next round checks for a cancel and tries both
        // directions again.
        if (pollSlice(descriptor, events, deadline, failure) == PollSlice::Failed) {
            return {0, failure};
        }
    }
}

Transfer sendTo(const RunContext& context, int descriptor, const char* data, std::size_t length,
                ReplyEnd replyEnd) {
    WaitDeadline deadline(context, replyEnd);
    if (!stillWanted(context)) return {0, NetFailure::Cancelled};
    for (;;) {
        ssize_t sent = ::send(descriptor, data, length, MSG_NOSIGNAL);
        // May be fewer than `length`: if the socket takes 200 of 512 bytes, 200 is returned and
        // the caller has to send the remaining 312.
        if (sent >= 0) return {static_cast<std::size_t>(sent), NetFailure::None};
        if (!wouldBlock(errno)) return {0, transferFailure(errno)};
        NetFailure failure = waitUntilReady(context, descriptor, POLLOUT, deadline);
        if (failure != NetFailure::None) return {0, failure};
    }
}

}  // namespace postvane
