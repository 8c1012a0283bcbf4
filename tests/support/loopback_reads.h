#pragma once

#include <chrono>

namespace postvane::test {

// Waits until the program at the other end of `connection`, a TCP connection
// over IPv4 loopback to this process or another one on this machine, has read
// every byte sent on it so far: none is still on its way and none waits in
// the reader's receive queue. What is sent next then reaches the reader in a
// read of its own, however quickly it follows.
//
// The kernel tells no one when a queue empties, so the queues are looked at
// (through the kernel's socket diagnostics) again every millisecond. Gives up, returning false,
// when `stopEvent` (a descriptor, or -1 for none) becomes readable, when the connection is gone, or
// when `limit` has passed without the reader taking the bytes.
bool waitUntilReadAtTheOtherEnd(int connection, int stopEvent, std::chrono::milliseconds limit);

}  // namespace postvane::test
