#include "support/loopback_reads.h"

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>

namespace postvane::test {
namespace {

constexpr int kLookAgainMs = 1;

// The bytes waiting to be read on the established connection from `local` to
// `remote`, as the kernel's socket diagnostics tell for exactly that pair of
// ends; none when there is no such connection (any more) or no answer.
std::optional<std::uint32_t> receiveQueue(const sockaddr_in& local, const sockaddr_in& remote) {
    int diagnostics = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (diagnostics < 0) return std::nullopt;
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } query{};
    query.header.nlmsg_len = sizeof query;
    query.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    query.header.nlmsg_flags = NLM_F_REQUEST;
    query.request.sdiag_family = AF_INET;
    query.request.sdiag_protocol = IPPROTO_TCP;
    query.request.idiag_states = 1u << TCP_ESTABLISHED;
    query.request.id.idiag_sport = local.sin_port;
    query.request.id.idiag_dport = remote.sin_port;
    query.request.id.idiag_src[0] = local.sin_addr.s_addr;
    query.request.id.idiag_dst[0] = remote.sin_addr.s_addr;
    query.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    query.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    std::array<char, 1024> answer{};
    ssize_t got = -1;
    if (::sendto(diagnostics, &query, sizeof query, 0, reinterpret_cast<sockaddr*>(&kernel),
                 sizeof kernel) == static_cast<ssize_t>(sizeof query)) {
        got = ::recv(diagnostics, answer.data(), answer.size(), 0);
    }
    ::close(diagnostics);
    nlmsghdr header{};
    inet_diag_msg found{};
    if (got < static_cast<ssize_t>(NLMSG_HDRLEN + sizeof found)) return std::nullopt;
    std::memcpy(&header, answer.data(), sizeof header);
    if (header.nlmsg_type != SOCK_DIAG_BY_FAMILY) return std::nullopt;
    std::memcpy(&found, answer.data() + NLMSG_HDRLEN, sizeof found);
    if (found.idiag_state != TCP_ESTABLISHED || found.id.idiag_sport != local.sin_port ||
        found.id.idiag_dport != remote.sin_port) {
        return std::nullopt;
    }
    return found.idiag_rqueue;
}

bool bytesInFlight(int connection) {
    int unacknowledged = 0;
    return ::ioctl(connection, SIOCOUTQ, &unacknowledged) != 0 || unacknowledged > 0;
}

}  // namespace

bool waitUntilReadAtTheOtherEnd(int connection, int stopEvent, std::chrono::milliseconds limit) {
    sockaddr_in ours{};
    sockaddr_in theirs{};
    socklen_t length = sizeof ours;
    if (::getsockname(connection, reinterpret_cast<sockaddr*>(&ours), &length) != 0) return false;
    length = sizeof theirs;
    if (::getpeername(connection, reinterpret_cast<sockaddr*>(&theirs), &length) != 0) {
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (!bytesInFlight(connection)) {
            std::optional<std::uint32_t> unread = receiveQueue(theirs, ours);
            if (!unread) return false;
            if (*unread == 0) return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) return false;
        pollfd stop{stopEvent, POLLIN, 0};
        if (::poll(&stop, 1, kLookAgainMs) > 0) return false;
    }
}

}  // namespace postvane::test
