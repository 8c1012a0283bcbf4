// Libraries opened on first use: what binds, and what a library or a
// function that cannot be found says.

#include "core/libraries/shared_library.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace postvane {
namespace {

using Length = std::size_t (*)(const char*);

TEST(SharedLibrary, BindsByNameAlsoFromTheLibrariesItNeeds) {
    SharedLibrary c("libc.so.6");
    Length length = nullptr;
    c.bind("strlen", length);
    ASSERT_NE(length, nullptr) << c.failure();
    EXPECT_EQ(length("four"), 4u);
    // GMime does not define g_object_unref: GObject, which it needs, does.
    SharedLibrary mime("libgmime-3.0.so.0");
    void (*unref)(void*) = nullptr;
    mime.bind("g_object_unref", unref);
    EXPECT_NE(unref, nullptr) << mime.failure();
    EXPECT_EQ(c.failure() + mime.failure(), "");
}

TEST(SharedLibrary, WhatCannotBeFoundStaysUnboundAndTheFirstMissSaysWhy) {
    const struct {
        const char* library;
        const char* missing;  // bound first
        std::string named;    // what the failure names
    } cases[] = {
        {"libpostvane-absent.so.0", "strlen", "libpostvane-absent.so.0"},
        {"libc.so.6", "postvane_absent_function", "postvane_absent_function"},
    };
    for (const auto& c : cases) {
        SharedLibrary library(c.library);
        Length missing = nullptr;
        Length present = nullptr;
        library.bind(c.missing, missing);
        library.bind("strlen", present);
        EXPECT_EQ(missing, nullptr) << c.named;
        EXPECT_NE(library.failure().find(c.named), std::string::npos) << library.failure();
        // A later function still binds when the library opened; the failure
        // stays that of the first miss.
        EXPECT_EQ(present != nullptr, c.named == c.missing) << c.named;
    }
}

}  // namespace
}  // namespace postvane
