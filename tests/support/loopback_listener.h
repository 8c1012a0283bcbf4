#pragma once

#include <string>

namespace postvane::test {

// Which loopback address a test's server listens on.
enum class Loopback { Ipv4, Ipv6 };

// A listening TCP socket on 127.0.0.1 (or on ::1, for IPv6 alone) at
// `wantedPort`, or at a port the system picks when that is 0; `port`
// receives it. Throws std::runtime_error when the socket cannot be made.
int openLoopbackListener(int backlog, int& port, Loopback family = Loopback::Ipv4,
                         int wantedPort = 0);

// "127.0.0.1" or "::1".
std::string loopbackText(Loopback family);
// The host text of `port` on that loopback: "127.0.0.1:<port>" or
// "[::1]:<port>".
std::string loopbackHost(Loopback family, int port);

// True when a TCP socket can listen on ::1 here. A machine without IPv6 has
// no ::1, and the IPv6 tests skip there.
bool ipv6LoopbackAvailable();

}  // namespace postvane::test
