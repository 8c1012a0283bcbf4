/*
 * Opens listening TCP sockets on loopback and spells out their addresses. openLoopbackListener
 * creates the socket, binds it, listens and reads the port back, in that order, and throws when a
 * step fails. The caller owns the descriptor it returns and has to close it. ipv6LoopbackAvailable
 * takes the same path as a probe and closes its socket at once.
 */
#include "support/loopback_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace postvane::test {
namespace {

// Binds `listener` to the loopback address of `family` at `port` (0: any).
bool bindLoopback(int listener, Loopback family, int port) {
    const auto networkPort = htons(static_cast<std::uint16_t>(port));
    if (family == Loopback::Ipv4) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = networkPort;
        return ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    // IPv6 alone, so that the same port on 127.0.0.1 stays free for another.
    int only = 1;
    ::setsockopt(listener, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_loopback;
    address.sin6_port = networkPort;
    return ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

// Asks the system, since binding to port 0 leaves the choice to it. Returns 0 on failure, which no
// bound TCP socket has as its port, so the caller can test for it.
int boundPort(int listener) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
    if (address.ss_family == AF_INET6) {
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
    }
    return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
}

}  // namespace

int openLoopbackListener(int backlog, int& port, Loopback family, int wantedPort) {
    const int domain = family == Loopback::Ipv4 ? AF_INET : AF_INET6;
    int listener = ::socket(domain, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0) throw std::runtime_error("socket");
    // The steps run left to right and stop at the first failure. The descriptor has no other owner
    // yet, so it is closed before the throw.
    if (!bindLoopback(listener, family, wantedPort) || ::listen(listener, backlog) != 0 ||
        (port = boundPort(listener)) == 0) {
        ::close(listener);
        throw std::runtime_error("cannot listen on " + loopbackText(family));
    }
    return listener;
}

std::string loopbackText(Loopback family) {
    return family == Loopback::Ipv4 ? "127.0.0.1" : "::1";
}

std::string loopbackHost(Loopback family, int port) {
    if (family == Loopback::Ipv4) return "127.0.0.1:" + std::to_string(port);
    // The brackets keep the address's own colons apart from the one before the port.
    return "[::1]:" + std::to_string(port);
}

bool ipv6LoopbackAvailable() {
    try {
        // Port 0 lets the system pick, so a port already in use is not mistaken for missing IPv6.
        int port = 0;
        ::close(openLoopbackListener(1, port, Loopback::Ipv6));
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

}  // namespace postvane::test
