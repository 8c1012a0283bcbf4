#include "core/settings/memory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>

namespace postvane {
namespace {

// More than any allocator hands out, yet below PTRDIFF_MAX.
constexpr std::size_t kImpossibleSize = std::size_t{1} << 62;

void* volatile sink = nullptr;

// GCC says AddressSanitizer is on with a macro, clang with a feature.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

TEST(AllocateOrExitDeathTest, EndsTheProcessWithErmAndExitCodeOne) {
    EXPECT_EXIT(sink = allocateOrExit(kImpossibleSize),
                ::testing::ExitedWithCode(kOutOfMemoryExitCode), "ERM$");
}

TEST(AllocateOrExit, GivesAUsableBlockEvenForZeroBytes) {
    void* block = allocateOrExit(0);
    ASSERT_NE(block, nullptr);
    std::free(block);
}

TEST(OutOfMemoryHandlerDeathTest, EveryFailedNewEndsTheProcessWithErm) {
    // AddressSanitizer's operator new reports the failure itself instead of
    // calling the new-handler.
    if (kUnderAddressSanitizer) GTEST_SKIP() << "operator new is replaced by AddressSanitizer";
    EXPECT_EXIT(
        {
            installOutOfMemoryHandler();
            sink = ::operator new(kImpossibleSize);
        },
        ::testing::ExitedWithCode(kOutOfMemoryExitCode), "ERM$");
}

}  // namespace
}  // namespace postvane
