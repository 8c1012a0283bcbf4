#pragma once

#include <string>

#include "core/settings/accounts_file.h"

namespace postvane::bench {

// The table of the listing at several added round trips (0, 5 and 20 ms,
// through tests/support's delay relay; 0 ms connects directly): our list
// operation pipelined and one command at a time, the minimal one-at-a-time
// client and Python's poplib, each once, with our CPU per message and the
// round trips the relay counted; then the deletion of `deleted` marked
// messages at 20 ms, pipelined and one at a time (the connection dropped
// without QUIT, so the mailbox stays as it is).
void printDelayTable(const std::string& poplibScript, const Account& account, int serverPort,
                     long count, long deleted);

}  // namespace postvane::bench
