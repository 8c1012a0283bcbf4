#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/session/operation_host.h"
#include "gui/platform/message_box.h"
#include "gui/window/main_window.h"

namespace postvane::test {

// What the scripted displays of one test saw, and what they are to do.
struct OperationLog {
    int operations = 0;               // displays put up (a worker ran under each)
    std::vector<std::string> titles;  // every title shown, in order
    bool pressCancelAtNextPump = false;
    // Called on every pump while an operation runs: what the user does
    // meanwhile (a close request, say).
    std::function<void()> onPump;
};

// The display of a server operation without a window: it runs the worker at
// once, records what it is shown and asks its questions through the message
// box seam, so a DialogScript answers them. It presses Cancel when told to.
class ScriptedOperationHost : public OperationHost {
public:
    explicit ScriptedOperationHost(OperationLog& log) : log_(log) {}

    void setTitle(std::string_view text) override { log_.titles.emplace_back(text); }
    void setLine1(std::string_view) override {}
    void setLine2(std::string_view) override {}
    void processPendingEvents() override {
        // A copy: the action may replace itself.
        if (const std::function<void()> act = log_.onPump) act();
        if (!log_.pressCancelAtNextPump) return;
        log_.pressCancelAtNextPump = false;
        cancelPressed();
    }
    bool askYesNo(std::string_view question, std::string_view caption) override {
        return isConsent(showMessage(kStyleQuestion, caption, question));
    }

protected:
    void showModal() override {
        ++log_.operations;
        runWorker();
    }

private:
    OperationLog& log_;
};

// Makes every operation of the main window run under a ScriptedOperationHost
// writing to `log`, while it lives.
class ScriptedOperations {
public:
    explicit ScriptedOperations(OperationLog& log)
        : previous_(setOperationHostFactory(
              [&log](QWidget*) { return std::make_unique<ScriptedOperationHost>(log); })) {}
    ~ScriptedOperations() { setOperationHostFactory(std::move(previous_)); }
    ScriptedOperations(const ScriptedOperations&) = delete;
    ScriptedOperations& operator=(const ScriptedOperations&) = delete;

private:
    OperationHostFactory previous_;
};

}  // namespace postvane::test
