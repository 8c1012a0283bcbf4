#include "gui/platform/event_pump.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>

namespace postvane {

bool PumpOneMessage(QWidget* /*dialog*/) {
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    if (dispatcher == nullptr || QCoreApplication::instance() == nullptr) return false;
    // One pass of the dispatcher without waiting keeps the call bounded.
    return dispatcher->processEvents(QEventLoop::AllEvents);
}

}  // namespace postvane
