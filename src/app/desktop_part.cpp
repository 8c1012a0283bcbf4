/*
 * Finds the desktop part's shared library, loads it and calls its entry function, whose result
 * becomes the exit status.
 */
#include "desktop_part.h"

#include <dlfcn.h>

#include <cstdio>
#include <optional>
#include <string>

#include "core/settings/program_path.h"

namespace postvane {

int runDesktopPart(int argc, char** argv) {
    const std::optional<std::string> program = programPath();
    const std::optional<std::string> part =
        program ? findProgramPart(*program, kDesktopPartFile) : std::nullopt;
    if (!part) {
        std::fprintf(stderr,
                     "postvane: the desktop part %s is neither beside the program nor in "
                     "../lib/postvane/parts/\n",
                     kDesktopPartFile);
        return kExitNoDesktopPart;
    }
    // Never unloaded: the part's objects live until the process ends.
    void* handle = ::dlopen(part->c_str(), RTLD_NOW | RTLD_LOCAL);
    // dlsym is skipped after a failed dlopen, so dlerror below still gives the reason the load
    // failed.
    void* entry = handle != nullptr ? ::dlsym(handle, kDesktopEntryName) : nullptr;
    if (entry == nullptr) {
        std::fprintf(stderr, "postvane: cannot load the desktop part: %s\n", ::dlerror());
        return kExitNoDesktopPart;
    }
    // The cast is unchecked: the function's real signature must match DesktopEntry exactly.
    return reinterpret_cast<DesktopEntry>(entry)(argc, argv);
}

}  // namespace postvane
