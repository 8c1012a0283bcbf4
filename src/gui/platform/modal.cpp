/*
 * Runs dialogs modally, with a process-wide switch that rejects them unshown and a hook that can
 * operate them.
 */
#include "gui/platform/modal.h"

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <utility>

namespace postvane {

namespace {

ModalHook& installedHook() {
    static ModalHook hook;
    return hook;
}

bool dialogsRefused = false;

}  // namespace

ModalHook setModalHook(ModalHook hook) {
    return std::exchange(installedHook(), std::move(hook));
}

bool refuseModalDialogs(bool refused) {
    return std::exchange(dialogsRefused, refused);
}

int runModal(QDialog& dialog) {
    if (dialogsRefused) return QDialog::Rejected;
    if (ModalHook hook = installedHook()) {
        QPointer<QDialog> target(&dialog);
        // The zero timer is queued now but fires inside exec's loop. The guarded pointer and
        // visibility check skip a dialog already gone or closed.
        QTimer::singleShot(0, &dialog, [target, hook] {
            if (target && target->isVisible()) hook(*target);
        });
    }
    return dialog.exec();
}

}  // namespace postvane
