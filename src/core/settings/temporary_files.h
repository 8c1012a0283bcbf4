#pragma once

#include <sys/types.h>

#include <string>

namespace postvane {

// The temporary files a save writes beside the file it replaces.

// The name of a save's temporary file: <path>.tmp-<pid>-<attempt>. The pid
// in the name is what lets a later save tell a file left by a killed process
// from one that a running process is still writing.
std::string temporaryFileName(const std::string& path, pid_t pid, unsigned attempt);

// Removes the temporary files of `path` whose process no longer runs. Files of
// this process and of processes that still run (or that this user may not
// signal) stay, and so does every other file.
void removeStaleTemporaryFiles(const std::string& path);

// Opens an unnamed file for writing in `directory` with `mode` (less the
// umask), one that a later linkUnnamedFile can give a name. -1, with errno
// set, when the file system (or the system) does not offer such files.
int openUnnamedFile(const std::string& directory, mode_t mode);

// Links the unnamed file open at `descriptor` to `name`, which must not exist.
// False, with errno set, on failure.
bool linkUnnamedFile(int descriptor, const std::string& name);

}  // namespace postvane
