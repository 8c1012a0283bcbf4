#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "core/session/operation_host.h"

namespace postvane {

// The Processing display of the command line. It shows nothing unless given
// a progress stream, where each progress event becomes one line (a command
// sent as "<sending text> <command>"). It cannot be asked anything: Ctrl-C is
// its Cancel button, already confirmed, so the cancel question is answered
// Yes once SIGINT has arrived and No before. Information boxes are kept for
// the caller to report, not shown.
class TerminalHost : public OperationHost {
public:
    explicit TerminalHost(std::ostream* progress = nullptr) : progress_(progress) {}

    void setTitle(std::string_view text) override;
    void setLine1(std::string_view text) override;
    void setLine2(std::string_view text) override;
    // Presses Cancel when SIGINT has arrived and the operation still runs.
    void processPendingEvents() override;
    bool askYesNo(std::string_view question, std::string_view caption) override;
    void showInformation(std::string_view text, std::string_view caption) override;

    // The text of the last information box since the last clearInformation.
    const std::optional<std::string>& lastInformation() const { return information_; }
    void clearInformation() { information_.reset(); }

protected:
    void showModal() override;

private:
    void printLine(std::string_view text);

    std::ostream* progress_;
    bool sendingPending_ = false;
    std::optional<std::string> information_;
};

}  // namespace postvane
