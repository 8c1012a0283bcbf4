#include <memory>

#include "core/session/operation_host.h"
#include "gui/dialogs/processing_dialog.h"

class QWidget;

namespace postvane {

// The default display of the server operations: a Processing dialog of its
// own for each operation. It is made without an owner, as every operation's
// dialog is; the main window stays behind it until it closes.
std::unique_ptr<OperationHost> makeProcessingDialog(QWidget* /*owner*/) {
    return std::make_unique<TTFPro>();
}

}  // namespace postvane
