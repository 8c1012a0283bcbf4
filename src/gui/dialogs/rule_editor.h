#pragma once

#include <QDialog>
#include <array>
#include <string_view>

#include "core/filters/rejection_rule.h"

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;

namespace postvane {

// How many kinds a rule can have: the items of the kind radio group.
inline constexpr int kRuleKindCount = 3;

// The rule editor: the rule's kind and, in one place, the input for the text
// of that kind. The inputs of the other kinds keep their texts while hidden.
class TFERule : public QDialog {
    Q_OBJECT
public:
    explicit TFERule(QWidget* owner = nullptr);

    // The index of the checked kind item, or -1 when none is checked.
    int kindIndex() const;
    // Checks the kind item `index` (none for an index outside the items) and
    // runs the kind switch.
    void setKindIndex(int index);

    // The kind switch: shows and enables the input of the checked kind, hides
    // and disables the other two and shows the prompt of that kind.
    void RBKindClick();

    QTabWidget* PageControl1;
    QWidget* TabSheet1;
    QGroupBox* RBKind;
    std::array<QRadioButton*, kRuleKindCount> RBKindItems;
    QLabel* LBPrompt;
    QLineEdit* EdAddDomain;
    QComboBox* CBSubject;
    QComboBox* CBHeader;
    QPushButton* BOk;
    QPushButton* BCancel;

private:
    QButtonGroup* kindGroup_;
};

// Edits `rule` in the rule editor with `caption` (core text) and help
// context 10. On OK the rule takes the checked kind and the three texts from
// their own inputs (each at most kMaxRuleText bytes; a text left as shown
// keeps its bytes), and the result is true when the text of that kind is not
// empty. On Cancel, Escape or the close box the rule is unchanged and the
// result is false.
bool editRule(RejectionRule& rule, std::string_view caption, QWidget* owner = nullptr);

}  // namespace postvane
