#pragma once

namespace postvane::test {

// A listening TCP socket on 127.0.0.1 at a port the system picks; `port`
// receives it. Throws std::runtime_error when the socket cannot be made.
int openLoopbackListener(int backlog, int& port);

}  // namespace postvane::test
