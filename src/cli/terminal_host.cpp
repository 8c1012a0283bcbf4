#include "cli/terminal_host.h"

#include <string>

#include "cli/interrupt_signal.h"
#include "cli/message_table.h"
#include "core/oauth/oauth_texts.h"
#include "core/session/operations.h"
#include "core/text/own_texts.h"
#include "core/text/text_table.h"

namespace postvane {

void TerminalHost::setTitle(std::string_view) {}

void TerminalHost::progressEvent(ProgressState state, std::string_view text, std::int32_t) {
    sendingPending_ = state == ProgressState::Sending;
    if (state == ProgressState::Connected) reachedServer_ = true;
    // The Processing dialog has no line for these; the terminal names them.
    if (state == ProgressState::Capabilities) {
        printLine(text.empty() ? std::string(ownText(OwnText::NoCapabilitiesLine))
                               : ownText(OwnText::CapabilitiesLine, {text}));
    }
    if (state == ProgressState::Pipelining) {
        printLine(ownText(OwnText::PipeliningLine, {text}));
    }
    if (state == ProgressState::TokenRequest) {
        printLine(oauthText(OAuthText::TokenRequestLine, {text}));
    }
}

void TerminalHost::setLine1(std::string_view text) {
    // The sending text only introduces the command that setLine2 brings.
    if (sendingPending_) return;
    printLine(text);
}

void TerminalHost::setLine2(std::string_view text) {
    // A command comes with its line end, which a line of our own has already.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    if (!sendingPending_) {
        printLine(text);
        return;
    }
    sendingPending_ = false;
    printLine(formatProgressLine(textEntry(Text::Sending)) + " " + std::string(text));
}

void TerminalHost::processPendingEvents() {
    if (interruptRequested() && stillRunning()) cancelPressed();
}

bool TerminalHost::askYesNo(std::string_view, std::string_view) {
    return interruptRequested();
}

void TerminalHost::showModal() {
    processPendingEvents();  // an interruption before the start counts too
    runWorker();
}

void TerminalHost::printLine(std::string_view text) {
    if (progress_ == nullptr) return;
    *progress_ << terminalSafeText(text) << '\n' << std::flush;
}

}  // namespace postvane
