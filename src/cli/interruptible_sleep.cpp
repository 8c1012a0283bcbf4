#include "cli/interruptible_sleep.h"

#include <poll.h>
#include <signal.h>

#include <cerrno>
#include <ctime>

#include "cli/interrupt_signal.h"

namespace postvane {

bool sleepUnlessInterrupted(std::chrono::milliseconds duration) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + duration;
    // SIGINT stays blocked between the look at the record and the wait, and
    // ppoll unblocks it atomically: a signal in between ends the wait at once.
    sigset_t interrupt;
    sigset_t previous;
    sigemptyset(&interrupt);
    sigaddset(&interrupt, SIGINT);
    pthread_sigmask(SIG_BLOCK, &interrupt, &previous);
    sigset_t during = previous;
    sigdelset(&during, SIGINT);
    bool interrupted = interruptRequested();
    for (Clock::time_point now = Clock::now(); !interrupted && now < end; now = Clock::now()) {
        const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(end - now);
        timespec wait{};
        wait.tv_sec = static_cast<time_t>(left.count() / 1'000'000'000);
        wait.tv_nsec = static_cast<long>(left.count() % 1'000'000'000);
        ppoll(nullptr, 0, &wait, &during);
        interrupted = interruptRequested();
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return !interrupted;
}

}  // namespace postvane
