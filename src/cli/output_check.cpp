#include "cli/output_check.h"

#include <cerrno>
#include <cstring>

#include "core/text/own_texts.h"

namespace postvane {

std::optional<std::string> outputFailure(std::ostream& out) {
    // A stream that went bad already (its buffer written out while a long
    // text was printed) keeps the errno of that write, so it is read as it
    // stands; a good one is flushed with errno cleared, to read its own.
    if (out) {
        errno = 0;
        out.flush();
        if (out) return std::nullopt;
    }
    const int error = errno;
    if (error == 0) return std::string(ownText(OwnText::WriteError));
    return std::string(std::strerror(error));
}

}  // namespace postvane
