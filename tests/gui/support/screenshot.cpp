/*
 * Grabs a widget into a PNG file, first creating the folder named by the environment variable,
 * with its missing parents.
 */
#include "gui/support/screenshot.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace postvane::test {

bool saveScreenshot(QWidget& widget, const std::string& name) {
    const QString folder = qEnvironmentVariable("POSTVANE_SCREENSHOT_DIR");
    if (folder.isEmpty() || !QDir().mkpath(folder)) return false;
    return widget.grab().save(QDir(folder).filePath(QString::fromStdString(name) + ".png"));
}

}  // namespace postvane::test
