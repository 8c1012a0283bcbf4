#include "cli/output_check.h"

#include <cerrno>
#include <cstring>

namespace postvane {

std::optional<std::string> outputFailure(std::ostream& out) {
    errno = 0;
    out.flush();
    if (out) return std::nullopt;
    const int error = errno;
    if (error == 0) return std::string("write error");
    return std::string(std::strerror(error));
}

}  // namespace postvane
