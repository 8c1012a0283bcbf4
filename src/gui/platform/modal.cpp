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

}  // namespace

ModalHook setModalHook(ModalHook hook) {
    return std::exchange(installedHook(), std::move(hook));
}

int runModal(QDialog& dialog) {
    if (ModalHook hook = installedHook()) {
        QPointer<QDialog> target(&dialog);
        QTimer::singleShot(0, &dialog, [target, hook] {
            if (target && target->isVisible()) hook(*target);
        });
    }
    return dialog.exec();
}

}  // namespace postvane
