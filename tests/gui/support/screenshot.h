#pragma once

#include <string>

class QWidget;

namespace postvane::test {

// Saves a picture of `widget` as <name>.png in $POSTVANE_SCREENSHOT_DIR (the
// build's screenshots folder when the tests run under CTest), for a person to
// look at. Returns false when no folder is set or the picture could not be
// written.
bool saveScreenshot(QWidget& widget, const std::string& name);

}  // namespace postvane::test
