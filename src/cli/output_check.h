#pragma once

#include <optional>
#include <ostream>
#include <string>

namespace postvane {

// Flushes `out` and says whether everything written to it so far arrived:
// std::nullopt when it did, else the reason as the system words it ("No space
// left on device"), or "write error" when the system gave none. A stream that
// failed once stays failed, so one check at the end covers every write.
std::optional<std::string> outputFailure(std::ostream& out);

}  // namespace postvane
