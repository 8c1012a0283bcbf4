#pragma once

#include <chrono>
#include <string_view>

#include "core/mail/net_context.h"
#include "core/session/operation_host.h"
#include "listing/bench_account.h"

namespace postvane::bench {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A display that shows nothing and, when asked to, presses Cancel (and
// confirms it) once a deadline has passed; with the context the operations
// it shows run under, as a session would give them.
class QuietHost : public OperationHost {
public:
    void cancelAt(Clock::time_point when) {
        cancelAt_ = when;
        armed_ = true;
    }
    void setTitle(std::string_view) override {}
    void setLine1(std::string_view) override {}
    void setLine2(std::string_view) override {}
    void processPendingEvents() override {
        ++pumps;
        if (armed_ && Clock::now() >= cancelAt_) {
            armed_ = false;
            cancelPressed();
        }
    }
    bool askYesNo(std::string_view, std::string_view) override { return true; }
    long pumps = 0;
    NetContext context;

protected:
    void showModal() override { runWorker(); }

private:
    Clock::time_point cancelAt_;
    bool armed_ = false;
};

}  // namespace postvane::bench
