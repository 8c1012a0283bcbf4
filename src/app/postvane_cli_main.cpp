// The command-line mode alone, for the tests to run as a real process.
// POSTVANE_RESOLVER_SERVERS ("127.0.0.1:port", as
// NetContext::setResolverServers takes it) points the name resolver at a
// server of the test's choosing, so that no look-up leaves the machine.

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command_line.h"
#include "core/session/program_arguments.h"

int main(int argc, char** argv) {
    using namespace postvane;
    std::optional<std::string> servers;
    if (const char* given = std::getenv("POSTVANE_RESOLVER_SERVERS")) servers = given;
    return runCommandLine(
        readProgramArguments(std::vector<std::string_view>(argv, argv + std::max(argc, 0)),
                             ProgramModes::CommandLineOnly),
        servers);
}
