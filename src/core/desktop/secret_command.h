#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "core/desktop/obtained_secret.h"

namespace postvane {

// How long a password command may run before it is stopped.
inline constexpr std::chrono::milliseconds kSecretCommandTimeLimit{30000};
// Longest secret a command may print. OAuth access tokens run to a few
// kilobytes; a longer output is not a secret but a mistake.
inline constexpr std::size_t kMaxSecretLength = 16384;
// Most bytes of standard error's first line a failure repeats.
inline constexpr std::size_t kMaxCommandErrorLength = 200;

// Runs `commandLine` with /bin/sh -c in a session of its own (no controlling
// terminal), standard input on /dev/null, no descriptor of ours but its two
// pipes, and the environment of this process. Its standard output, less one
// final line end ("\n" or "\r\n"), is the secret: a line break or NUL left
// inside it stays there for the caller to refuse.
// Fails, with `failure` naming the exit status or signal and the first line
// of standard error when there is one, when the command exits with a status
// other than 0, is ended by a signal, prints nothing or just a line end,
// prints more than kMaxSecretLength bytes before that line end, cannot be
// started, or is still running after `timeLimit`. On the time-out and on a confirmed Cancel
// (stillWanted() turning false; `cancelled` is then set) its whole process
// group is killed. The command is always waited for before this returns, and
// both pipes are closed. Both outputs are read to their end; of standard
// error only the first line is kept. The idle routine runs on every round of the wait.
ObtainedSecret runSecretCommand(const std::string& commandLine,
                                std::chrono::milliseconds timeLimit = kSecretCommandTimeLimit);

}  // namespace postvane
