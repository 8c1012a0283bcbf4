#pragma once

#include <optional>
#include <ostream>
#include <string>

#include "core/session/program_arguments.h"

namespace postvane {

// How a command-line run ends.
enum class ExitStatus : int {
    Success = 0,            // done; an empty mailbox included
    BadCommandLine = 1,     // the arguments are not ones this mode takes
    SettingsProblem = 2,    // no readable accounts file, no accounts, no such account, a
                            // value in postvane.ini that names nothing this program knows
    ServerUnreachable = 3,  // the connection could not be made
    LoginRefused = 4,       // the server refused the greeting or the login
    ServerFailed = 5,       // a command failed or the connection broke after login, or
                            // the greeting or CAPA answer broke before it
    SecretUnavailable = 6,  // the account's password could not be had (from its keyring or
                            // command, or none is stored), or it or the user name holds a
                            // line break or NUL; nothing was sent to the server
    Interrupted = 130,      // Ctrl-C: the connection was dropped without QUIT
};

// The whole command-line mode for `arguments` read in it: a refusal of the
// arguments is one line on standard error and BadCommandLine. Otherwise reads
// the accounts and filters files (never writes them), talks to the server
// through the core operations with a terminal display, writes the result to
// standard output and every failure as one line to standard error, and
// returns the exit status. Creates no Qt object. Installs the SIGINT handler
// and the out-of-memory handler. `resolverServers`, when given, are the name
// servers the session asks instead of the system's
// (NetContext::setResolverServers): the tests' way to keep every look-up on
// the machine.
int runCommandLine(const ProgramArguments& arguments,
                   const std::optional<std::string>& resolverServers = std::nullopt);

// runCommandLine for options read without fault, writing to `out` and `err`.
ExitStatus runCommandLine(const CommandLineOptions& options, std::ostream& out, std::ostream& err,
                          const std::optional<std::string>& resolverServers = std::nullopt);

}  // namespace postvane
