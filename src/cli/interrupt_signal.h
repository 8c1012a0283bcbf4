#pragma once

#include <atomic>

namespace postvane {

// Makes SIGINT (Ctrl-C) an interruption instead of the end of the process:
// the handler only records it and sets the cancel flag it was last given
// (forwardInterruptsTo), so every wait of that session fails at its next
// check. The terminal display turns the record into a confirmed Cancel of the
// operation under way, and the command line ends with the interrupted status
// once that operation has returned.
void installInterruptHandler();

// The cancel flag the handler sets from now on: that of the session that
// runs (RunContext::cancelFlag); nullptr for none. The flag must stay alive
// until it is replaced.
void forwardInterruptsTo(std::atomic<bool>* cancelFlag);

// True once SIGINT has arrived since the handler was installed (or the record
// was cleared).
bool interruptRequested();

}  // namespace postvane
