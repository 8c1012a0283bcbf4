#include "core/libraries/shared_library.h"

#include <dlfcn.h>

namespace postvane {
namespace {

std::string loaderError(const char* fallback) {
    const char* error = ::dlerror();
    return error != nullptr ? error : fallback;
}

}  // namespace

SharedLibrary::SharedLibrary(const char* fileName)
    // Bound at once, so that a library that cannot be used says so here and
    // not in the middle of a call; local, so that its names never stand in
    // for the program's own.
    : handle_(::dlopen(fileName, RTLD_NOW | RTLD_LOCAL)) {
    if (handle_ == nullptr) failure_ = loaderError(fileName);
}

void* SharedLibrary::symbol(const char* name) {
    if (handle_ == nullptr) return nullptr;
    ::dlerror();
    void* found = ::dlsym(handle_, name);
    if (found == nullptr && failure_.empty()) failure_ = loaderError(name);
    return found;
}

}  // namespace postvane
