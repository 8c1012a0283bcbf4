#pragma once

#include <string>

namespace postvane::bench {

// The start-up cost of a command-line run: `program --list` on an empty
// mailbox against `minimalLogin` (bench_minimal_login), each as a process of
// its own from spawn to exit, `rounds` times in turn; prints the medians of
// wall time and CPU (user and system, the process's own) and the median of
// the ratios within each round. With an `earlier` program (another build of
// it), then times that one in turn with `program` and prints the ratios of
// wall time and CPU within each round.
void printStartupTable(const std::string& program, const std::string& minimalLogin, int rounds,
                       const std::string& earlier = {});

}  // namespace postvane::bench
