#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/session/operation_host.h"

namespace postvane::test {

// A Processing display played by a test: it runs the worker at once, records
// what was shown and asked, answers the questions from a script, and presses
// Cancel when a condition set by the test first holds at an event pump.
class ScriptedHost : public OperationHost {
public:
    struct Box {
        std::string text;
        std::string caption;
    };

    // Presses Cancel at the first processPendingEvents() at which `when`
    // holds, then forgets the condition.
    void pressCancelWhen(std::function<bool()> when) { cancelWhen_ = std::move(when); }
    // Presses Cancel after the worker has returned, before the display goes.
    void pressCancelAfterWorker() { cancelAfterWorker_ = true; }
    // The answers to the next questions, Yes being true; unanswered ones get No.
    void answer(std::vector<bool> answers) { answers_ = std::move(answers); }

    void progressEvent(ProgressState state, std::string_view text, std::int32_t port) override {
        events.push_back(std::to_string(static_cast<int>(state)) + ":" + std::string(text) + ":" +
                         std::to_string(port));
    }
    void setTitle(std::string_view text) override {
        title = text;
        shown.push_back("title:" + title);
    }
    void setLine1(std::string_view text) override {
        line1 = text;
        shown.push_back("line1:" + line1);
    }
    void setLine2(std::string_view text) override {
        line2 = text;
        shown.push_back("line2:" + line2);
    }
    void processPendingEvents() override {
        ++pumps;
        if (cancelWhen_ && cancelWhen_()) {
            cancelWhen_ = {};
            cancelPressed();
        }
    }
    bool askYesNo(std::string_view question, std::string_view caption) override {
        questions.push_back({std::string(question), std::string(caption)});
        if (answered_ >= answers_.size()) return false;
        return answers_[answered_++];
    }

    int displays = 0;
    int pumps = 0;
    std::string title;
    std::string line1;
    std::string line2;
    std::vector<std::string> shown;   // "title:...", "line1:...", "line2:..." in order
    std::vector<std::string> events;  // each progress event as "state:text:port"
    std::vector<Box> questions;

protected:
    void showModal() override {
        ++displays;
        runWorker();
        if (cancelAfterWorker_) {
            cancelAfterWorker_ = false;
            cancelPressed();
        }
    }

private:
    std::function<bool()> cancelWhen_;
    bool cancelAfterWorker_ = false;
    std::vector<bool> answers_;
    std::size_t answered_ = 0;
};

}  // namespace postvane::test
