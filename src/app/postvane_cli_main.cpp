// The command-line mode alone, for the tests to run as a real process.
// POSTVANE_RESOLVER_SERVERS ("127.0.0.1:port", as setResolverServers takes
// it) points the name resolver at a server of the test's choosing, so that no
// look-up leaves the machine.

#include <cstdlib>

#include "cli/command_line.h"
#include "core/mail/name_resolver.h"

int main(int argc, char** argv) {
    if (const char* servers = std::getenv("POSTVANE_RESOLVER_SERVERS")) {
        postvane::setResolverServers(servers);
    }
    return postvane::runCommandLine(argc, argv);
}
