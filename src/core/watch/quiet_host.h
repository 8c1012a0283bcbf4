#pragma once

#include <functional>
#include <string_view>
#include <utility>

#include "core/session/operation_host.h"

namespace postvane {

// The display of a background check: it shows nothing, takes no focus and
// asks nothing. Every question is answered No (a check never deletes on a
// question's say-so, and never cancels on one), and its worker runs at once.
// The user stops a check through the session's cancel flag, not through
// this host.
class QuietHost : public OperationHost {
public:
    // `pump` (may be empty) is called wherever a display would hand its
    // pending events on: between the messages of a listing and on every
    // round of a wait.
    explicit QuietHost(std::function<void()> pump = {}) : pump_(std::move(pump)) {}

    void setTitle(std::string_view /*text*/) override {}
    void setLine1(std::string_view /*text*/) override {}
    void setLine2(std::string_view /*text*/) override {}
    void processPendingEvents() override {
        if (pump_) pump_();
    }
    bool askYesNo(std::string_view /*question*/, std::string_view /*caption*/) override {
        return false;
    }

protected:
    void showModal() override { runWorker(); }

private:
    std::function<void()> pump_;
};

}  // namespace postvane
