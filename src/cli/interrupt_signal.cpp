#include "cli/interrupt_signal.h"

#include <signal.h>

#include <atomic>

namespace postvane {
namespace {

// A signal handler reaches only what is process-wide, and may touch only
// lock-free atomics: the record of the interruption, and where the cancel
// flag of the running session is.
std::atomic<bool> gInterrupted{false};
std::atomic<std::atomic<bool>*> gCancelFlag{nullptr};
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<std::atomic<bool>*>::is_always_lock_free);

void onInterrupt(int) {
    gInterrupted.store(true);
    if (std::atomic<bool>* flag = gCancelFlag.load()) flag->store(true);
}

}  // namespace

void installInterruptHandler() {
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a poll in progress returns at once
    ::sigaction(SIGINT, &action, nullptr);
}

void forwardInterruptsTo(std::atomic<bool>* cancelFlag) {
    gCancelFlag.store(cancelFlag);
}

bool interruptRequested() {
    return gInterrupted.load();
}

}  // namespace postvane
