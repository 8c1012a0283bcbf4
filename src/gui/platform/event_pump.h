#pragma once

class QWidget;

namespace postvane {

// Hands the events that are waiting right now to their windows, without
// waiting for more, and returns whether there was any. Window handlers may run
// before it returns. `dialog` names the dialog in front, if any; Qt routes
// its keys itself, so it only documents the caller's situation.
bool PumpOneMessage(QWidget* dialog = nullptr);

}  // namespace postvane
