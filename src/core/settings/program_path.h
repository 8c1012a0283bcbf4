#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace postvane {

// The directory part of `directorySource` (up to and including its last '/',
// nothing when it has none) joined with the file name of `file` (what follows
// its last '/'; a directory in `file` is dropped).
std::string pathBesideFile(std::string_view directorySource, std::string_view file);

// The full path of the running program, from /proc/self/exe, whatever its
// length. None when the link cannot be read.
std::optional<std::string> programPath();

// The directory of the running program, without a trailing '/' (except "/").
// None when the program's path cannot be read.
std::optional<std::string> programDirectory();

// The path of a file called `name` in the program's own directory; a
// directory part of `name` is ignored. None when the program's path cannot be
// read.
std::optional<std::string> ProgramFilePath(std::string_view name);

// Where a program at `program` finds a data file called `name` (a directory
// part of `name` is ignored): beside it when the file is there (a build tree,
// an unpacked copy), else in share/postvane/ under the parent of its
// directory when the file is there (an install under a prefix such as /usr,
// where bin/ holds only programs). None when neither exists.
std::optional<std::string> findDataFile(std::string_view program, std::string_view name);

// Where a program at `program` finds a part of itself that is loaded only
// when needed, a file called `name` (a directory part of `name` is ignored):
// beside it when the file is there (a build tree, an unpacked copy), else in
// lib/postvane/parts/ under the parent of its directory when the file is there
// (an install under a prefix). None when neither exists.
std::optional<std::string> findProgramPart(std::string_view program, std::string_view name);

}  // namespace postvane
