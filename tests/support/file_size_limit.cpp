/*
 * Keeps a process-wide limit lowered from constructor to destructor, so overlapping objects must
 * be destroyed in the reverse order of their construction.
 */
#include "support/file_size_limit.h"

#include <csignal>
#include <stdexcept>

namespace postvane::test {

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    if (::getrlimit(RLIMIT_FSIZE, &previous_) != 0) throw std::runtime_error("getrlimit");
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = previous_;
    // The hard limit stays as it was, so the destructor can raise the soft one again.
    limited.rlim_cur = bytes;
    if (::setrlimit(RLIMIT_FSIZE, &limited) != 0) throw std::runtime_error("setrlimit");
}

FileSizeLimit::~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
}

}  // namespace postvane::test
