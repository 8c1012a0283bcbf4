/*
 * Builds the group of controls for an account's background checks and converts between them and a
 * WatchSettings value. showSettings puts a value into the controls and chosenSettings reads one
 * back, so the controls themselves hold the state. watchSwitched enables or greys the dependent
 * controls by the state of the check box, both when it is toggled and at the end of showSettings.
 */
#include "gui/dialogs/account_watch_controls.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>

#include "core/text/own_texts.h"
#include "gui/platform/qt_text.h"

namespace postvane {

AccountWatchControls::AccountWatchControls(QWidget* parent) : QGroupBox(parent) {
    setObjectName("GBWatch");
    setFlat(true);
    CBWatch = new QCheckBox(uiText(OwnText::WatchCheckBox), this);
    CBWatch->setObjectName("CBWatch");
    CBWatch->setToolTip(uiText(OwnText::WatchToolTip));
    EdWatchMinutes = new QSpinBox(this);
    EdWatchMinutes->setObjectName("EdWatchMinutes");
    // The spin box clamps to this range, so a stored interval outside it shows as the nearest
    // limit, and chosenSettings then returns that limit.
    EdWatchMinutes->setRange(static_cast<int>(kMinCheckInterval.count()),
                             static_cast<int>(kMaxCheckInterval.count()));
    LabelWatchMinutes = new QLabel(uiText(OwnText::WatchMinutesUnit), this);
    LabelWatchMinutes->setObjectName("LabelWatchMinutes");
    LabelWatchMinutes->setTextFormat(Qt::PlainText);
    CBSweep = new QCheckBox(uiText(OwnText::SweepCheckBox), this);
    CBSweep->setObjectName("CBSweep");
    LabelSweepWarning = new QLabel(uiText(OwnText::SweepWarning), this);
    LabelSweepWarning->setObjectName("LabelSweepWarning");
    LabelSweepWarning->setTextFormat(Qt::PlainText);
    LabelSweepWarning->setWordWrap(true);

    auto* every = new QHBoxLayout;
    every->addWidget(CBWatch);
    every->addWidget(EdWatchMinutes);
    every->addWidget(LabelWatchMinutes);
    every->addStretch();
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(every, 0, 0);
    layout->addWidget(CBSweep, 1, 0);
    layout->addWidget(LabelSweepWarning, 2, 0);
    setTabOrder(CBWatch, EdWatchMinutes);
    setTabOrder(EdWatchMinutes, CBSweep);
    connect(CBWatch, &QCheckBox::toggled, this, &AccountWatchControls::watchSwitched);
    // Comes last because watchSwitched touches the other controls, which must exist by then; it
    // leaves a new group showing the default settings.
    showSettings(WatchSettings{});
}

void AccountWatchControls::showSettings(const WatchSettings& settings) {
    CBWatch->setChecked(settings.backgroundChecks);
    EdWatchMinutes->setValue(settings.checkMinutes);
    CBSweep->setChecked(settings.sweep);
    // toggled is sent only when the state changes: a box that is already unchecked sends nothing
    // for setChecked(false), so without this call the other controls could stay enabled in a new
    // group.
    watchSwitched();
}

WatchSettings AccountWatchControls::chosenSettings() const {
    WatchSettings settings;
    settings.backgroundChecks = CBWatch->isChecked();
    settings.checkMinutes = EdWatchMinutes->value();
    settings.sweep = CBSweep->isChecked();
    return settings;
}

void AccountWatchControls::watchSwitched() {
    // A sweep without checks does nothing; it keeps its value all the same,
    // so that turning the checks off and on again keeps the user's choice.
    const bool on = CBWatch->isChecked();
    for (QWidget* control :
         {static_cast<QWidget*>(EdWatchMinutes), static_cast<QWidget*>(LabelWatchMinutes),
          static_cast<QWidget*>(CBSweep), static_cast<QWidget*>(LabelSweepWarning)}) {
        control->setEnabled(on);
    }
}

}  // namespace postvane
