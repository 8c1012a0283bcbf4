#include "core/settings/memory.h"

#include <unistd.h>

#include <cstdlib>
#include <new>

namespace postvane {
namespace {

[[noreturn]] void endProcessOutOfMemory() {
    // write(2) rather than stdio: it allocates nothing, and memory is gone.
    constexpr char kMessage[] = "ERM";
    [[maybe_unused]] auto written = ::write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    std::_Exit(kOutOfMemoryExitCode);
}

}  // namespace

void installOutOfMemoryHandler() {
    std::set_new_handler(endProcessOutOfMemory);
}

void* allocateOrExit(std::size_t size) {
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) endProcessOutOfMemory();
    return block;
}

}  // namespace postvane
