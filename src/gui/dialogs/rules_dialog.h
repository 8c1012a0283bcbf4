#pragma once

#include <QDialog>
#include <cstdint>
#include <string>

#include "core/filters/filter_set.h"

class QCheckBox;
class QGroupBox;
class QPushButton;
class QSpinBox;
class QTreeWidget;
class QWidget;

namespace postvane {

// The dialog that lists the rejection rules. Its buttons change the list at
// once; OK and Cancel only tell the caller whether to save. Below the list, a
// section holds the size rules, which the caller takes on OK (takeSizeRules).
class TFRules : public QDialog {
    Q_OBJECT
public:
    // Shows `rules` (not owned; it must outlive the dialog), row i for rule i.
    explicit TFRules(RuleList& rules, QWidget* owner = nullptr);

    // Edits a new rule and, when the editor accepts it, puts it after the
    // current position (at 0 in an empty list), selected.
    void BAddClick();
    // Edits a copy of the rule at the current position and, when the editor
    // accepts it, puts the copy in its place, selected.
    void BEditClick();
    // Removes the rule at the current position without asking; the row that
    // takes its place (or the new last row) becomes selected.
    void BDeleteClick();

    // Shows the size rules of `options`; each limit's box is enabled only
    // while its rule is switched on.
    void showSizeRules(const FilterOptions& options);
    // Writes the section's size rules into `options`, the rest left alone.
    void takeSizeRules(FilterOptions& options) const;
    // The same for the learned rule, in its section after the size rules.
    void showLearnedRule(const FilterOptions& options);
    void takeLearnedRule(FilterOptions& options) const;

    QTreeWidget* LVRules;
    QPushButton* BAdd;
    QPushButton* BEdit;
    QPushButton* BDelete;
    QPushButton* BOk;
    QPushButton* BCancel;
    QGroupBox* GBSize;
    QCheckBox* CBLarger;
    QSpinBox* SELargerKB;
    QCheckBox* CBSmaller;
    QSpinBox* SESmallerBytes;
    QGroupBox* GBLearned;
    QCheckBox* CBLearned;
    QSpinBox* SELearnedScore;

private:
    // The size rules' section, its controls after the original's in the tab order.
    QGroupBox* makeSizeSection();
    // The learned rule's section, after the size rules.
    QGroupBox* makeLearnedSection();
    // Takes the current position: the selected row, or 0 without a selection.
    void takePosition();
    void selectRow(int row);

    RuleList& rules_;
    std::int16_t position_ = 0;
};

// The row text of `rule`: the display format of its kind applied to that
// kind's text; empty for a kind outside the three.
std::string ruleDisplayText(const RejectionRule& rule);

// Shows the rules dialog on `rules` with help context 10. Returns true when it
// closed with OK. Changes made by its buttons stay either way; the list is
// not saved here.
bool runRulesDialog(RuleList& rules, QWidget* owner = nullptr);

// The same on the rules of `filters`, with the size rules and the learned
// rule of its options shown; on OK they become the options' own.
bool runRulesDialog(FilterSet& filters, QWidget* owner = nullptr);

}  // namespace postvane
