#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace postvane::fuzz {

// A private directory for one fuzzing process, in memory where the system
// offers it (saves fsync there, so they must cost nothing), removed at exit.
inline const std::string& scratchDirectory() {
    // Never destroyed, so the exit handler below can still read it.
    static const std::string* directory = [] {
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/postvane-fuzz-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        return new std::string(pattern);
    }();
    static const bool removedAtExit = [] {
        return std::atexit([] {
                   std::error_code ignored;
                   std::filesystem::remove_all(*directory, ignored);
               }) == 0;
    }();
    (void)removedAtExit;
    return *directory;
}

inline std::string scratchPath(const char* name) {
    return scratchDirectory() + "/" + name;
}

// Replaces the file at `path` with exactly the `size` bytes at `data`.
inline void writeWholeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) std::abort();
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n <= 0) std::abort();
        done += static_cast<std::size_t>(n);
    }
    close(fd);
}

}  // namespace postvane::fuzz
