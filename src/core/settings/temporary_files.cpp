/*
 * Supports saves that write a temporary file beside the target, either a named one or an unnamed
 * one that gets its name later. Named files carry their writer's pid, which
 * removeStaleTemporaryFiles parses back out to decide what may go. temporaryFileName and
 * pidInTemporaryName must therefore keep to the same format. openUnnamedFile and linkUnnamedFile
 * both work through /proc/self/fd.
 */
#include "core/settings/temporary_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string_view>

namespace postvane {
namespace {

constexpr std::string_view kTemporaryInfix = ".tmp-";
constexpr const char* kOwnDescriptors = "/proc/self/fd/";

// The pid in a temporary file name that follows `prefix`, or 0 when `name` is
// not one: the prefix, digits, '-', digits, nothing else.
pid_t pidInTemporaryName(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix)) return 0;
    std::string_view rest = name.substr(prefix.size());
    const auto dash = rest.find('-');
    // Both numbers must be present: "-3" and "12-" are refused here.
    if (dash == std::string_view::npos || dash == 0 || dash + 1 == rest.size()) return 0;
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + dash, pid);
    // The digits must reach right up to the dash, so "12x-3" is refused, and so is a pid too large
    // for pid_t. Zero and negative pids are refused because kill would take them as process
    // groups.
    if (error != std::errc() || end != rest.data() + dash || pid <= 0) return 0;
    for (char digit : rest.substr(dash + 1)) {
        if (digit < '0' || digit > '9') return 0;
    }
    return pid;
}

bool processGone(pid_t pid) {
    // Signal 0 sends nothing and only checks the target. EPERM means that the process exists but
    // belongs to someone else, so ESRCH alone counts as gone.
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

std::string temporaryFileName(const std::string& path, pid_t pid, unsigned attempt) {
    return path + std::string(kTemporaryInfix) + std::to_string(pid) + "-" +
           std::to_string(attempt);
}

void removeStaleTemporaryFiles(const std::string& path) {
    const auto slash = path.rfind('/');
    // "mail.ini" gives ".", "/mail.ini" gives "/", and "/etc/mail.ini" gives "/etc".
    const std::string directory =
        slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string prefix =
        (slash == std::string::npos ? path : path.substr(slash + 1)) + std::string(kTemporaryInfix);
    DIR* entries = ::opendir(directory.c_str());
    if (entries == nullptr) return;
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(entries)) {
        const pid_t pid = pidInTemporaryName(entry->d_name, prefix);
        if (pid == 0 || pid == self || !processGone(pid)) continue;
        ::unlinkat(::dirfd(entries), entry->d_name, 0);
    }
    ::closedir(entries);
}

int openUnnamedFile(const std::string& directory, mode_t mode) {
#ifdef O_TMPFILE
    // The name is given through /proc, which needs no privilege (linkat with
    // AT_EMPTY_PATH does); without /proc the file could never get a name.
    if (::access(kOwnDescriptors, X_OK) != 0) return -1;
    return ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
#else
    (void)directory;
    (void)mode;
    errno = EOPNOTSUPP;
    return -1;
#endif
}

bool linkUnnamedFile(int descriptor, const std::string& name) {
    const std::string self = kOwnDescriptors + std::to_string(descriptor);
    // The /proc entry is a symbolic link, and the flag makes linkat link the open file behind it
    // instead of the link itself.
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

}  // namespace postvane
