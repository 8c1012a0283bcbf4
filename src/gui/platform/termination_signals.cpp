/*
 * Carries SIGTERM and SIGHUP from the signal handler into the event loop through a pipe. The
 * handler writes one byte per signal, the notifier wakes readSignals, and that calls the callback
 * with the number. The pipe and the previous actions are globals because a plain signal handler
 * has no object to reach them through.
 */
#include "gui/platform/termination_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <cerrno>

namespace postvane {
namespace {

constexpr std::array<int, 2> kSignals = {SIGTERM, SIGHUP};

int pipeEnds[2] = {-1, -1};
struct sigaction previousActions[kSignals.size()];

void onSignal(int signal) {
    // The interrupted code may be about to read errno, so the value write may change is put back.
    const int saved = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe already holds a wake-up; this one may be lost.
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &number, 1);
    errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {
    // Non-blocking ends keep the handler from hanging on a full pipe and let the read loop stop
    // once it is empty.
    if (::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) return;
    notifier_ = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::readSignals);
    struct sigaction action {};
    action.sa_handler = &postvane::onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        ::sigaction(kSignals[i], &action, &previousActions[i]);
    }
}

TerminationSignals::~TerminationSignals() {
    // A null notifier means the pipe was not created and no handler was installed, so there is
    // nothing to undo. Otherwise the old handling returns first, before the pipe closes.
    if (notifier_ == nullptr) return;
    for (std::size_t i = 0; i < kSignals.size(); ++i) {
        ::sigaction(kSignals[i], &previousActions[i], nullptr);
    }
    delete notifier_;
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void TerminationSignals::readSignals() {
    unsigned char numbers[16];
    ssize_t got = 0;
    while ((got = ::read(pipeEnds[0], numbers, sizeof numbers)) > 0) {
        for (ssize_t i = 0; i < got; ++i) {
            if (onSignal_) onSignal_(numbers[i]);
        }
    }
}

}  // namespace postvane
