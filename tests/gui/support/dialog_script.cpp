/*
 * Stands in for the user by replacing four callbacks and answering three of them from one queue of
 * steps. Message boxes and prompts are recorded first, then answered from a matching front step.
 * When a dialog step is in front they return nullopt and leave it queued, so that the real dialog
 * opens and runDialog takes the step through the modal hook. Steps must be queued before the
 * program call that uses them.
 */
#include "gui/support/dialog_script.h"

#include <gtest/gtest.h>

#include <QTest>
#include <utility>

namespace postvane::test {

DialogScript::DialogScript() {
    previousAnswerer_ = setMessageBoxAnswerer(
        [this](const MessageBoxRequest& request) { return answerMessageBox(request); });
    previousPrompt_ =
        setPromptAnswerer([this](const PromptRequest& request) { return answerPrompt(request); });
    previousHook_ = setModalHook([this](QDialog& dialog) { runDialog(dialog); });
    previousHelp_ = setHelpOpener([this](QWidget*, const std::string& anchor) {
        helpTopics_.push_back(anchor);
        return true;
    });
}

// The installed callbacks capture this, so they must be replaced before the members go. Each
// script puts back what it found, so nested scripts have to end in reverse order.
DialogScript::~DialogScript() {
    EXPECT_TRUE(steps_.empty()) << steps_.size() << " queued dialog step(s) never came";
    setMessageBoxAnswerer(std::move(previousAnswerer_));
    setPromptAnswerer(std::move(previousPrompt_));
    setModalHook(std::move(previousHook_));
    setHelpOpener(std::move(previousHelp_));
}

void DialogScript::expectMessageBox(unsigned style, std::string text, int answer,
                                    std::optional<std::string> caption) {
    steps_.push_back(Step{
        Kind::MessageBox, style, std::move(text), std::move(caption), answer, std::nullopt, {}});
}

void DialogScript::answerNextPrompt(std::string typed) {
    steps_.push_back(Step{Kind::Prompt, 0, {}, std::nullopt, 0, std::move(typed), {}});
}

void DialogScript::cancelNextPrompt() {
    steps_.push_back(Step{Kind::Prompt, 0, {}, std::nullopt, 0, std::nullopt, {}});
}

void DialogScript::onNextDialog(std::function<void(QDialog&)> act) {
    steps_.push_back(Step{Kind::Dialog, 0, {}, std::nullopt, 0, std::nullopt, std::move(act)});
}

std::optional<int> DialogScript::answerMessageBox(const MessageBoxRequest& request) {
    messageBoxes_.push_back(request);
    if (!steps_.empty() && steps_.front().kind == Kind::Dialog) return std::nullopt;
    // A step of another kind is not consumed: with a prompt queued, a message box fails here and
    // the prompt step stays for later.
    if (steps_.empty() || steps_.front().kind != Kind::MessageBox) {
        ADD_FAILURE() << "unexpected message box (style 0x" << std::hex << request.style
                      << "): " << request.text;
        return refusalAnswer(request.style);
    }
    const Step step = std::move(steps_.front());
    steps_.pop_front();
    EXPECT_EQ(request.style, step.style) << request.text;
    EXPECT_EQ(request.text, step.text);
    if (step.caption) {
        EXPECT_EQ(request.caption, *step.caption) << request.text;
    }
    return step.answer;
}

std::optional<PromptReply> DialogScript::answerPrompt(const PromptRequest& request) {
    prompts_.push_back(request);
    if (!steps_.empty() && steps_.front().kind == Kind::Dialog) return std::nullopt;
    if (steps_.empty() || steps_.front().kind != Kind::Prompt) {
        ADD_FAILURE() << "unexpected prompt: " << request.caption << " / " << request.prompt;
        return PromptReply{false, {}};
    }
    const Step step = std::move(steps_.front());
    steps_.pop_front();
    // Only nullopt cancels; an empty typed string confirms the prompt with empty text.
    if (!step.typed) return PromptReply{false, {}};
    return PromptReply{true, QString::fromStdString(*step.typed)};
}

void DialogScript::runDialog(QDialog& dialog) {
    if (steps_.empty() || steps_.front().kind != Kind::Dialog) {
        ADD_FAILURE() << "unexpected modal dialog: " << dialog.objectName().toStdString() << " \""
                      << dialog.windowTitle().toStdString() << "\"";
        dialog.reject();
        return;
    }
    // The step leaves the queue before act runs, because act may open another dialog, which must
    // meet the next step.
    const Step step = std::move(steps_.front());
    steps_.pop_front();
    step.act(dialog);
    if (dialog.isVisible()) {
        ADD_FAILURE() << "the dialog " << dialog.objectName().toStdString() << " was left open";
        dialog.reject();
    }
}

std::function<void(QDialog&)> untilClosed(int timeoutMs) {
    // Captured by value, as the lambda runs after this function has returned. qWaitFor keeps
    // handling events, so the dialog can finish; on a timeout runDialog then rejects it and adds
    // its own failure.
    return [timeoutMs](QDialog& dialog) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.isVisible(); }, timeoutMs))
            << "the Processing dialog did not close";
    };
}

}  // namespace postvane::test
