#pragma once

#include <atomic>
#include <functional>
#include <utility>

#include "core/headers/message_date.h"

namespace postvane {

// The routine every wait calls once per polling iteration (the desktop pumps
// its events there). An empty routine means nothing is called.
using IdleRoutine = std::function<void()>;

// What the waits of one run share: the cancel flag, the inactivity limit, the
// idle routine, and the clock its messages' dates are read from. Each mail
// session owns one and hands it to every wait it starts, so that two
// sessions in one process time out and cancel each on its own. Never copied
// or moved: the connections and waits of the session refer to it.
class RunContext {
public:
    RunContext() = default;
    RunContext(const RunContext&) = delete;
    RunContext& operator=(const RunContext&) = delete;

    // Every wait of the run tests the flag and fails at its next check once
    // it is set; it stays set until cleared. Any thread may set it.
    void setCancelRequested(bool flag) { cancel_.store(flag); }
    bool cancelRequested() const { return cancel_.load(); }
    // The flag itself, for a signal handler, which may store to a lock-free
    // atomic and do nothing else.
    std::atomic<bool>& cancelFlag() { return cancel_; }

    // Overall inactivity limit of every wait: a wait that sees nothing for
    // this many seconds fails with TimedOut. 0 (the default) means none; a
    // negative value counts as 0.
    void setWaitTimeoutSeconds(int seconds) { waitTimeoutSeconds_ = seconds < 0 ? 0 : seconds; }
    int waitTimeoutSeconds() const { return waitTimeoutSeconds_; }

    void setIdleRoutine(IdleRoutine routine) { idleRoutine_ = std::move(routine); }
    void runIdleRoutine() const {
        if (idleRoutine_) idleRoutine_();
    }

    // Where the run reads the current time for a message without a readable
    // date (setToNow); nullptr restores the system clock. Tests give a fixed
    // one.
    void setClock(Clock given) { clock_ = given != nullptr ? given : systemClock; }
    Clock clock() const { return clock_; }

private:
    static_assert(std::atomic<bool>::is_always_lock_free);
    std::atomic<bool> cancel_{false};
    int waitTimeoutSeconds_ = 0;
    IdleRoutine idleRoutine_;
    Clock clock_ = systemClock;
};

}  // namespace postvane
