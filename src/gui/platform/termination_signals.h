#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace postvane {

// Turns SIGTERM and SIGHUP into a call of `onSignal` from the event loop. The
// signal handler itself only writes the signal's number to a pipe (the one
// thing it may safely do); a notifier on the other end makes the call, in
// whatever loop runs then, modal ones included. While the object lives the
// two signals no longer end the process by themselves; it restores their
// previous handling when it goes. One object at a time.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(std::function<void(int signal)> onSignal,
                                QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

private:
    void readSignals();

    std::function<void(int)> onSignal_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace postvane
