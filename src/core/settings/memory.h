#pragma once

#include <cstddef>

namespace postvane {

// Exit status of a process that ran out of memory.
inline constexpr int kOutOfMemoryExitCode = 1;

// Makes every failed allocation of the process (operator new included) write
// "ERM" to standard error and end the process with kOutOfMemoryExitCode, so
// that no caller ever has to check for a missing block. Call once at start-up.
void installOutOfMemoryHandler();

// Returns a block of `size` bytes (at least one byte), never null: when memory
// cannot be had the process ends as installOutOfMemoryHandler describes.
void* allocateOrExit(std::size_t size);

}  // namespace postvane
