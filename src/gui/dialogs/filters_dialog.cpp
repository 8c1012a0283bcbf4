/*
 * Builds the modal form of filter check boxes and carries their states between it and a FilterSet.
 * The constructor only creates and lays out the controls; runFilterSwitches loads the set's flags
 * into the boxes, runs the form and copies them back after OK. No box writes to the set while the
 * form is open, so leaving it another way needs no undo.
 */
#include "gui/dialogs/filters_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/dialogs/dialog_buttons.h"
#include "gui/platform/help.h"
#include "gui/platform/modal.h"
#include "gui/platform/qt_text.h"

namespace postvane {

namespace {

constexpr int kClientWidth = 233;
constexpr int kClientHeight = 145;
constexpr int kSectionGap = 8;

}  // namespace

TFEFilter::TFEFilter(QWidget* owner) : QDialog(owner) {
    setObjectName("FEFilter");
    setWindowTitle(QStringLiteral("Filters"));

    CBFriend = new QCheckBox(tr("Friendly Domains"), this);
    CBFriend->setObjectName("CBFriend");
    CBBanned = new QCheckBox(tr("Banned Domains"), this);
    CBBanned->setObjectName("CBBanned");
    CBRules = new QCheckBox(tr("Rejection Rules"), this);
    CBRules->setObjectName("CBRules");

    // Created before CBDecoded although the row is laid out last: Qt's default tab order follows
    // creation order, not the layout.
    const OkCancelButtons okCancel = makeOkCancelButtons(this);
    BOk = okCancel.ok;
    BCancel = okCancel.cancel;
    QHBoxLayout* buttons = okCancel.row;

    // Below the three switches, apart from them since it is not a filter of
    // its own, and after every earlier control in the tab order.
    CBDecoded = new QCheckBox(uiText(OwnText::DecodedRulesCheckBox), this);
    CBDecoded->setObjectName("CBDecoded");
    CBDecoded->setToolTip(uiText(OwnText::DecodedRulesToolTip));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(CBFriend);
    layout->addWidget(CBBanned);
    layout->addWidget(CBRules);
    layout->addSpacing(kSectionGap);
    layout->addWidget(CBDecoded);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(kClientWidth, kClientHeight);
    CBFriend->setFocus();
    enableHelpKey(this);
}

bool runFilterSwitches(FilterSet& filters, std::string_view caption, int helpContext,
                       QWidget* owner) {
    TFEFilter form(owner);
    form.setWindowTitle(decodeText(caption));
    setHelpContext(&form, helpContext);
    // Each box must be loaded before the form runs, because all four are written back after OK. A
    // box left out here would come back unchecked and switch its flag off.
    form.CBFriend->setChecked(filters.friendlyEnabled);
    form.CBBanned->setChecked(filters.bannedEnabled);
    form.CBRules->setChecked(filters.rulesEnabled);
    form.CBDecoded->setChecked(filters.options.rulesOnDecodedText);
    if (runModal(form) != QDialog::Accepted) return false;
    filters.friendlyEnabled = form.CBFriend->isChecked();
    filters.bannedEnabled = form.CBBanned->isChecked();
    filters.rulesEnabled = form.CBRules->isChecked();
    filters.options.rulesOnDecodedText = form.CBDecoded->isChecked();
    return true;
}

}  // namespace postvane
