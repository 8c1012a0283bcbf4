#pragma once

#include <random>
#include <string>

namespace postvane::bench {

// Message `n` as mail arrives: a few Received lines, the usual fields, MIME
// headers, and a body of 1 to 20 KB.
std::string realisticMessage(int n, std::mt19937& random);

}  // namespace postvane::bench
