// The smallest client a start-up can be measured against: a process that
// connects, logs in, asks STAT and quits, and does nothing else.
//   bench_minimal_login PORT
#include <cstdlib>

#include "listing/minimal_client.h"

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    postvane::bench::MinimalClient client(static_cast<int>(std::strtol(argv[1], nullptr, 10)),
                                          false);
    return client.logIn() && client.stat() && client.quit() ? 0 : 1;
}
