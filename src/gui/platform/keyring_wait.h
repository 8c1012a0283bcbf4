#pragma once

#include <QCoreApplication>

#include "core/mail/wait_control.h"

namespace postvane {

// While the keyring is asked, the window keeps painting, but takes no input
// that could start something else. For the life of the object.
class KeyringWait {
public:
    KeyringWait() {
        setIdleRoutine([] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    }
    ~KeyringWait() { setIdleRoutine({}); }
    KeyringWait(const KeyringWait&) = delete;
    KeyringWait& operator=(const KeyringWait&) = delete;
};

}  // namespace postvane
