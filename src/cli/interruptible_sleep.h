#pragma once

#include <chrono>

namespace postvane {

// Sleeps for `duration` without using the processor, or until SIGINT
// arrives (interrupt_signal.h; the handler must be installed). Returns false
// when interrupted, also when SIGINT had arrived before the call: a Ctrl-C
// between the last check and the sleep is never lost.
bool sleepUnlessInterrupted(std::chrono::milliseconds duration);

}  // namespace postvane
