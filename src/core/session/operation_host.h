#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "core/mail/progress_sink.h"

namespace postvane {

// Longest text a progress line or the title holds (the rest is cut off).
inline constexpr std::size_t kProgressLineBufferSize = 256;
inline constexpr std::size_t kMaxProgressLineLength = kProgressLineBufferSize - 1;

// What the Processing display gives the server operations: a modal display
// with a title, two progress lines and a Cancel button, an event pump, and
// the cancel question. Failures are not shown here: they come back in the
// operations' outcomes, for each front end to tell in its own way. The desktop implements it with
// its Processing dialog, the command line on the terminal, the tests with a script.
//
// The state of one run (running, cancelled, the worker and the cancel
// question) is kept here, in the base, so that every display behaves alike;
// a display only shows, pumps and asks. Its part of a run:
//   - showModal() puts the display up and, once it is up, calls runWorker()
//     exactly once (the dialog's activation); it returns only after
//     runWorker() has returned and the display has gone. It may take the
//     display down as soon as stillRunning() is false, but not return early.
//     Should it return without having called runWorker(), the worker runs
//     then, with nothing displayed.
//   - Whenever the user presses Cancel (or Escape), while the worker runs or
//     after it has returned and before the display has gone, it calls
//     cancelPressed(); it usually notices the press inside
//     processPendingEvents().
class OperationHost {
public:
    // The work of one operation; it tests stillRunning() between its steps.
    using Worker = std::function<void()>;
    // Asks whether to cancel; true consents. May be empty: then Cancel needs
    // no confirmation.
    using ConfirmCancel = std::function<bool()>;

    virtual ~OperationHost() = default;

    // Runs `worker` under the modal display and returns whether the user
    // confirmed Cancel at any point before the display went away. Not
    // re-entrant: one operation at a time.
    bool runOperation(Worker worker, ConfirmCancel confirmCancel);

    // False once the worker has returned or the user has confirmed Cancel.
    bool stillRunning() const { return running_; }

    // The user pressed Cancel: asks confirmCancel (when set) and, on consent,
    // ends the run as cancelled. A refusal changes nothing. Does nothing
    // outside a run.
    void cancelPressed();

    // A request to cancel from outside the display (the main window asked to
    // close): the display handles it as a press of its Cancel button.
    virtual void requestCancel() { cancelPressed(); }

    // The program is ending without its user: ends the current run as
    // cancelled without asking, and makes any later run of this host end so
    // at once, without its worker.
    void abandon();

    // The display's caption and its two centred lines. Each text is at most
    // kMaxProgressLineLength bytes and replaces what was shown before.
    virtual void setTitle(std::string_view text) = 0;
    virtual void setLine1(std::string_view text) = 0;
    virtual void setLine2(std::string_view text) = 0;

    // One progress event of the connection as it happened: its state, its
    // text (the host name, the address, the command sent with the password
    // masked, the protocol and cipher) and its port (Connected only). It
    // comes just before the lines it sets, so that a display can act on what
    // happened rather than on the wording of a line. The text is valid only
    // during the call. Does nothing unless a display wants it.
    virtual void progressEvent(ProgressState /*state*/, std::string_view /*text*/,
                               std::int32_t /*port*/) {}

    // Hands the pending user-interface events to their handlers (the Cancel
    // button among them) and returns without waiting for more. Called between
    // the messages of a listing or a deletion and on every round of a network
    // wait during an operation, so it must be cheap when nothing is pending.
    virtual void processPendingEvents() = 0;

    // A question box with Yes and No and the question icon; true only for Yes.
    virtual bool askYesNo(std::string_view question, std::string_view caption) = 0;

protected:
    // Shows the display modally around one call of runWorker() (see above).
    virtual void showModal() = 0;

    // Runs the worker of the current run: running while it works, not running
    // once it has returned. Only the first call of a run does anything.
    void runWorker();

private:
    Worker worker_;
    ConfirmCancel confirmCancel_;
    bool inRun_ = false;
    bool abandoned_ = false;
    bool workerStarted_ = false;
    bool running_ = false;
    bool cancelled_ = false;
};

}  // namespace postvane
