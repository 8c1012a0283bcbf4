#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "core/desktop/obtained_secret.h"
#include "core/run/run_context.h"

namespace postvane {

// How long a password command may run before it is stopped.
inline constexpr std::chrono::milliseconds kSecretCommandTimeLimit{30000};
// Longest first line of standard output taken as the secret. OAuth access
// tokens run to a few kilobytes; a longer line is not a secret but a mistake.
inline constexpr std::size_t kMaxSecretLength = 16384;
// Most bytes of standard error's first line a failure repeats.
inline constexpr std::size_t kMaxCommandErrorLength = 200;

// Runs `commandLine` with /bin/sh -c in a session of its own (no controlling
// terminal), standard input on /dev/null, no descriptor of ours but its two
// pipes, and the environment of this process. The first line of its
// standard output (without the line end) is the secret.
// Fails, with `failure` naming the exit status or signal and the first line
// of standard error when there is one, when the command exits with a status
// other than 0, is ended by a signal, prints nothing or an empty first line,
// prints a first line longer than kMaxSecretLength, cannot be started, or is
// still running after `timeLimit`. On the time-out and on a confirmed Cancel
// (the cancel flag of `context` set; `cancelled` is then set) its whole process
// group is killed. The command is always waited for before this returns, and
// both pipes are closed. Both outputs are read to their end, but only their
// first lines are kept. The idle routine of `context` runs on every round of
// the wait.
ObtainedSecret runSecretCommand(const RunContext& context, const std::string& commandLine,
                                std::chrono::milliseconds timeLimit = kSecretCommandTimeLimit);

}  // namespace postvane
