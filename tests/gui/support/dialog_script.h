#pragma once

#include <QDialog>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "gui/dialogs/text_prompt.h"
#include "gui/platform/help.h"
#include "gui/platform/message_box.h"
#include "gui/platform/modal.h"

namespace postvane::test {

// Plays the user's part in front of message boxes, prompts and modal dialogs,
// in the order the test queued them. While it lives it answers every message
// box, prompt and modal dialog of the program: an expected one gets the
// queued answer; an unexpected one, or one of another kind than the next
// queued step, fails the test and is refused (Cancel / No / OK, prompt
// cancelled, dialog rejected). Steps still queued when it ends fail the test.
// Help requests are recorded instead of opening the help window.
class DialogScript {
public:
    DialogScript();
    ~DialogScript();
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;

    // The next step is a message box of `style` showing exactly `text` (and
    // `caption`, when given), answered with `answer` (kAnswerYes, ...).
    void expectMessageBox(unsigned style, std::string text, int answer,
                          std::optional<std::string> caption = std::nullopt);

    // The next step is a prompt (promptForText), confirmed with `typed`
    // (UTF-8) as the edit's text.
    void answerNextPrompt(std::string typed);

    // The next step is a prompt, cancelled.
    void cancelNextPrompt();

    // The next step is a modal dialog (a real message box or prompt
    // included): `act` gets it running and must close it, e.g. by clicking a
    // button. A dialog `act` leaves open fails the test and is rejected.
    void onNextDialog(std::function<void(QDialog&)> act);

    // Everything the program showed or asked, in order.
    const std::vector<MessageBoxRequest>& messageBoxes() const { return messageBoxes_; }
    const std::vector<PromptRequest>& prompts() const { return prompts_; }
    // The help anchors F1, ShowHelp or showHelpTopic asked for, in order.
    const std::vector<std::string>& helpTopics() const { return helpTopics_; }

    // True when every queued step was used.
    bool finished() const { return steps_.empty(); }

private:
    enum class Kind { MessageBox, Prompt, Dialog };
    struct Step {
        Kind kind;
        unsigned style = 0;
        std::string text;
        std::optional<std::string> caption;
        int answer = 0;
        std::optional<std::string> typed;  // prompt: nullopt cancels
        std::function<void(QDialog&)> act;
    };

    std::optional<int> answerMessageBox(const MessageBoxRequest& request);
    std::optional<PromptReply> answerPrompt(const PromptRequest& request);
    void runDialog(QDialog& dialog);

    std::deque<Step> steps_;
    std::vector<MessageBoxRequest> messageBoxes_;
    std::vector<PromptRequest> prompts_;
    std::vector<std::string> helpTopics_;
    MessageBoxAnswerer previousAnswerer_;
    PromptAnswerer previousPrompt_;
    ModalHook previousHook_;
    HelpOpener previousHelp_;
};

// The longest a test lets the Processing dialog run before it must have
// closed itself.
inline constexpr int kProcessingCloseTimeoutMs = 15000;

// A step for onNextDialog: lets the Processing dialog run its operation and
// waits (at most `timeoutMs`) until it has closed itself; a dialog still
// open then fails the test.
std::function<void(QDialog&)> untilClosed(int timeoutMs = kProcessingCloseTimeoutMs);

}  // namespace postvane::test
