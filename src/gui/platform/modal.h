#pragma once

#include <functional>

class QDialog;

namespace postvane {

// Called with every dialog that runModal is about to run, once its modal loop
// has started, so that a test can fill the dialog and press one of its
// buttons. The hook must close the dialog (accept, reject, a button click, a
// key) or the modal loop goes on waiting for the user.
using ModalHook = std::function<void(QDialog&)>;

// Installs `hook` (an empty one restores plain modal runs) and returns the
// hook it replaces.
ModalHook setModalHook(ModalHook hook);

// Shows `dialog` modally and returns its result (QDialog::Accepted,
// QDialog::Rejected or the value given to done()). Every modal dialog of the
// program runs through here. While dialogs are refused it returns
// QDialog::Rejected at once, without showing the dialog.
int runModal(QDialog& dialog);

// Once the program ends without its user (the session ends, a signal), no
// dialog may wait for an answer that will never come: `refused` makes every
// later runModal return at once, as if the dialog had been closed. Returns the
// previous setting.
bool refuseModalDialogs(bool refused);

}  // namespace postvane
