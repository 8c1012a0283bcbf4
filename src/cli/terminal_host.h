#pragma once

#include <ostream>
#include <string_view>

#include "core/session/operation_host.h"

namespace postvane {

// The Processing display of the command line. It shows nothing unless given
// a progress stream, where each progress event becomes one line (a command
// sent as "<sending text> <command>"). It cannot be asked anything: Ctrl-C is
// its Cancel button, already confirmed, so the cancel question is answered
// Yes once SIGINT has arrived and No before. Information boxes are not
// shown: the caller reports what the operation's result says, in its own
// words.
class TerminalHost : public OperationHost {
public:
    explicit TerminalHost(std::ostream* progress = nullptr) : progress_(progress) {}

    void progressEvent(ProgressState state, std::string_view text, std::int32_t port) override;
    void setTitle(std::string_view text) override;
    void setLine1(std::string_view text) override;
    void setLine2(std::string_view text) override;
    // Presses Cancel when SIGINT has arrived and the operation still runs.
    void processPendingEvents() override;
    bool askYesNo(std::string_view question, std::string_view caption) override;
    // True once a connection to the server was made in this run: an
    // interruption before it (while the password was obtained, the name
    // resolved or the server connected) had nothing to drop.
    bool reachedServer() const { return reachedServer_; }

protected:
    void showModal() override;

private:
    void printLine(std::string_view text);

    std::ostream* progress_;
    bool sendingPending_ = false;
    bool reachedServer_ = false;
};

}  // namespace postvane
