/*
 * Runs an operation behind a modal display, with runOperation setting the flags that runWorker,
 * cancelPressed and abandon act on. Outside a run those calls do nothing except for abandon's
 * mark, which makes runOperation return true without calling the worker.
 */
#include "core/session/operation_host.h"

#include <utility>

namespace postvane {

bool OperationHost::runOperation(Worker worker, ConfirmCancel confirmCancel) {
    if (abandoned_) return true;
    worker_ = std::move(worker);
    confirmCancel_ = std::move(confirmCancel);
    inRun_ = true;
    workerStarted_ = false;
    running_ = true;
    cancelled_ = false;
    showModal();
    // A display that never ran the worker still owes the operation its work.
    runWorker();
    bool cancelled = cancelled_;
    inRun_ = false;
    running_ = false;
    worker_ = {};
    confirmCancel_ = {};
    return cancelled;
}

void OperationHost::runWorker() {
    if (!inRun_ || workerStarted_) return;
    workerStarted_ = true;
    // A cancel before the start does not skip the worker; it runs with running_ false.
    running_ = !cancelled_;
    if (worker_) worker_();
    running_ = false;
}

void OperationHost::abandon() {
    abandoned_ = true;
    if (!inRun_) return;
    running_ = false;
    cancelled_ = true;
}

void OperationHost::cancelPressed() {
    if (!inRun_) return;
    if (confirmCancel_ && !confirmCancel_()) return;
    running_ = false;
    cancelled_ = true;
}

}  // namespace postvane
