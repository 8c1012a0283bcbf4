#pragma once

#include <string>

namespace postvane {

// A shared library opened only when a run first needs it, by its file name
// (the soname it is linked by: "libsecret-1.so.0"), found the way the loader
// finds a linked library. Linked, it and everything it needs would be loaded
// and relocated at every start, which costs a command-line run more than its
// own work; most runs use none of these libraries.
// An opened library is never closed: GLib's type system cannot be unloaded,
// and what callers were handed may outlive any one of them.
class SharedLibrary {
public:
    explicit SharedLibrary(const char* fileName);
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Looks the function `name` up in the library and in the libraries it
    // needs. One that is missing, or a library that did not open, leaves
    // `function` null and makes failure() say so.
    template <typename Function>
    void bind(const char* name, Function*& function) {
        function = reinterpret_cast<Function*>(symbol(name));
    }

    // Empty while the library opened and every function bound; else the
    // loader's words for the first thing that failed.
    const std::string& failure() const { return failure_; }

private:
    void* symbol(const char* name);

    void* handle_ = nullptr;
    std::string failure_;
};

}  // namespace postvane
