#pragma once

#include <QCoreApplication>

#include "core/run/run_context.h"

namespace postvane {

// The wait of a keyring call made from a dialog: the window keeps painting
// meanwhile, but takes no input that could start something else. Nothing
// cancels it; the keyring's own time limit bounds it.
class KeyringWait : public RunContext {
public:
    KeyringWait() {
        setIdleRoutine([] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    }
};

}  // namespace postvane
