#include "cli/interrupt_signal.h"

#include <signal.h>

#include <atomic>

#include "core/mail/wait_control.h"

namespace postvane {
namespace {

// Lock-free, so the handler may touch it (and the cancel flag, likewise a
// lock-free atomic) and nothing else.
std::atomic<bool> gInterrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void onInterrupt(int) {
    gInterrupted.store(true);
    setCancelRequested(true);
}

}  // namespace

void installInterruptHandler() {
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a poll in progress returns at once
    ::sigaction(SIGINT, &action, nullptr);
}

bool interruptRequested() {
    return gInterrupted.load();
}

}  // namespace postvane
