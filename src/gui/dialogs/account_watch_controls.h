#pragma once

#include <QGroupBox>

#include "core/watch/watch_settings.h"

class QCheckBox;
class QLabel;
class QSpinBox;

namespace postvane {

// The account dialog's background checks, after the original's controls:
// whether Postvane checks the mailbox in the background and how many minutes
// apart, and whether those checks delete the junk the filters mark, with a
// plain warning that it deletes on the server. The sweep and the minutes are
// enabled only while the checks are on.
class AccountWatchControls : public QGroupBox {
    Q_OBJECT
public:
    explicit AccountWatchControls(QWidget* parent = nullptr);

    void showSettings(const WatchSettings& settings);
    // What the controls hold now (the minutes within the spin box's range).
    WatchSettings chosenSettings() const;

    QCheckBox* CBWatch;
    QSpinBox* EdWatchMinutes;
    QLabel* LabelWatchMinutes;
    QCheckBox* CBSweep;
    QLabel* LabelSweepWarning;

private:
    void watchSwitched();
};

}  // namespace postvane
