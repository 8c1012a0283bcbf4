#pragma once

#include <QDialog>
#include <string_view>

#include "core/session/operation_host.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QShowEvent;
class QWidget;

namespace postvane {

// The Processing dialog: the display every server operation runs under. Pass
// it as the host of listOperation, deleteOperation, quitOperation and
// retrieveOperation (one dialog per command, without an owner); each run
// shows it modally, runs the worker once it is up, keeps Cancel live while
// the worker waits on the network, and closes it when the worker returns.
// Cancel, Escape and the close box ask whether to cancel; they never close
// the dialog themselves.
class TTFPro : public QDialog, public OperationHost {
    Q_OBJECT
public:
    explicit TTFPro(QWidget* owner = nullptr);

    // The caption and the two centred lines; texts are core texts (bytes). A
    // line shows up to its first CR or LF.
    void setTitle(std::string_view text) override;
    void setLine1(std::string_view text) override;
    void setLine2(std::string_view text) override;

    // Hands the waiting events to their windows (the Cancel button among
    // them) and returns without waiting for more.
    void processPendingEvents() override;

    // A question box (Yes and No, question icon) with `caption`; true only
    // for Yes.
    bool askYesNo(std::string_view question, std::string_view caption) override;

    // An information box with OK and `caption`.

    // Runs the worker of the current run, then has the dialog closed once the
    // events already queued (a Cancel press among them) have been handled.
    // Called once the dialog is on screen; does nothing outside a run.
    void FormActivate();

    // The Cancel button, Escape or the close box: asks whether to cancel
    // (the operation's question) and on consent ends the run as cancelled.
    // A refusal changes nothing; the worker goes on.
    void BCancelClick();

    // A cancel asked from elsewhere goes through the Cancel button.
    void requestCancel() override { BCancelClick(); }

    QLabel* Label1;
    QLabel* Label2;
    QProgressBar* ProgressBar1;
    QPushButton* BCancel;

protected:
    // Puts the dialog up with the caption "Processing" and empty lines and
    // returns once the worker has returned and the dialog has closed.
    void showModal() override;

    void showEvent(QShowEvent* event) override;

    // Escape and the close box arrive here: they press Cancel.
    void reject() override;

private:
    // Closes the dialog, unless a cancel question is still open: then it
    // closes as soon as the question has been answered.
    void closeWhenFinished();

    bool inRun_ = false;
    bool activationQueued_ = false;
    bool asking_ = false;
    bool closePending_ = false;
};

}  // namespace postvane
