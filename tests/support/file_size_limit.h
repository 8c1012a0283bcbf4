#pragma once

#include <sys/resource.h>

namespace postvane::test {

// Makes every write that would grow a file past `bytes` fail (EFBIG) while the
// object lives, as a full disk would: the soft RLIMIT_FSIZE is lowered and
// SIGXFSZ ignored, then both restored.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous_{};
    void (*previousHandler_)(int) = nullptr;
};

}  // namespace postvane::test
