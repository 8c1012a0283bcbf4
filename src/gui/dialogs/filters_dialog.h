#pragma once

#include <QDialog>
#include <string_view>

#include "core/filters/filter_set.h"

class QCheckBox;
class QPushButton;
class QWidget;

namespace postvane {

// The dialog that switches the three filters on and off, and below them
// whether rules also match the decoded sender and subject.
class TFEFilter : public QDialog {
    Q_OBJECT
public:
    explicit TFEFilter(QWidget* owner = nullptr);

    QCheckBox* CBFriend;
    QCheckBox* CBBanned;
    QCheckBox* CBRules;
    QPushButton* BOk;
    QPushButton* BCancel;
    QCheckBox* CBDecoded;
};

// Shows the filter switches of `filters` with `caption` (core text) and help
// context `helpContext`. On OK the three check boxes become the set's
// friendlyEnabled, bannedEnabled and rulesEnabled, the fourth its
// options.rulesOnDecodedText, and the result is true; on Cancel, Escape or
// the close box nothing changes and the result is false. The set is not saved
// here.
bool runFilterSwitches(FilterSet& filters, std::string_view caption, int helpContext,
                       QWidget* owner = nullptr);

}  // namespace postvane
