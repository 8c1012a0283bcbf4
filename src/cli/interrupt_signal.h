#pragma once

namespace postvane {

// Makes SIGINT (Ctrl-C) an interruption instead of the end of the process:
// the handler only records it and sets cancelRequested, so every network wait
// fails at its next check. The terminal display turns the record into a
// confirmed Cancel of the operation under way, and the command line ends with
// the interrupted status once that operation has returned.
void installInterruptHandler();

// True once SIGINT has arrived since the handler was installed (or the record
// was cleared).
bool interruptRequested();

}  // namespace postvane
