/*
 * Works out paths around the running program and searches for files installed with it. The
 * program's own path comes from the /proc/self/exe link, and its directory and the paths beside it
 * are cut from that text. The two find functions take the program path from their caller instead
 * and share one search, differing only in the folder they try under the prefix.
 */
#include "core/settings/program_path.h"

#include <sys/stat.h>
#include <unistd.h>

namespace postvane {
namespace {

std::string_view fileNameOf(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// stat follows symbolic links, so a link to a regular file counts, while a directory of that name
// does not.
bool isFile(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

std::string pathBesideFile(std::string_view directorySource, std::string_view file) {
    const auto slash = directorySource.rfind('/');
    std::string path(slash == std::string_view::npos ? std::string_view()
                                                     : directorySource.substr(0, slash + 1));
    path += fileNameOf(file);
    return path;
}

std::optional<std::string> programPath() {
    // readlink does not say whether it cut the path short: grow until it fits.
    std::string path(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0) return std::nullopt;
        // A completely full buffer may hold a shortened path, so a path of exactly 256 bytes is
        // read again with 512. readlink adds no terminator; the count alone sets the length.
        if (static_cast<std::size_t>(n) < path.size()) {
            path.resize(static_cast<std::size_t>(n));
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::optional<std::string> programDirectory() {
    const auto path = programPath();
    if (!path) return std::nullopt;
    const auto slash = path->rfind('/');
    if (slash == std::string::npos) return std::nullopt;
    return slash == 0 ? std::string("/") : path->substr(0, slash);
}

std::optional<std::string> ProgramFilePath(std::string_view name) {
    const auto path = programPath();
    if (!path) return std::nullopt;
    return pathBesideFile(*path, name);
}

namespace {

// `name` beside `program`, else in `prefixFolder` under the parent of the
// program's directory; the first that is a file.
std::optional<std::string> findBesideOrUnderPrefix(std::string_view program,
                                                   std::string_view prefixFolder,
                                                   std::string_view name) {
    std::string beside = pathBesideFile(program, name);
    if (isFile(beside)) return beside;
    const auto slash = program.rfind('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view directory = program.substr(0, slash);
    const auto parentSlash = directory.rfind('/');
    if (parentSlash == std::string_view::npos) return std::nullopt;
    // For /usr/bin/postvane the directory is /usr/bin and this leaves /usr, to which the folder is
    // added. For /bin/postvane it leaves an empty text, so the search goes on from the root.
    std::string underPrefix(directory.substr(0, parentSlash));
    underPrefix += prefixFolder;
    underPrefix += fileNameOf(name);
    if (isFile(underPrefix)) return underPrefix;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> findDataFile(std::string_view program, std::string_view name) {
    return findBesideOrUnderPrefix(program, "/share/postvane/", name);
}

std::optional<std::string> findProgramPart(std::string_view program, std::string_view name) {
    return findBesideOrUnderPrefix(program, "/lib/postvane/parts/", name);
}

}  // namespace postvane
