/*
 * Shows the rejection rules as rows with buttons to add, edit and delete them, above two sections
 * for the size limits and the learned score. Row i stands for rule i, so every handler changes the
 * rule list and the tree at the same index. A handler first refreshes position_ from the
 * selection, and adding or editing goes through a working copy that reaches the list only when
 * editRule returns true. List changes therefore apply at once and outlast Cancel, while the values
 * of the two sections are copied in before the dialog runs and copied out only after OK.
 */
#include "gui/dialogs/rules_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "core/text/message_text.h"
#include "core/text/text_table.h"
#include "core/text/utf8_text.h"
#include "gui/dialogs/dialog_buttons.h"
#include "gui/dialogs/rule_editor.h"
#include "gui/platform/control_helpers.h"
#include "gui/platform/help.h"
#include "gui/platform/modal.h"
#include "gui/platform/qt_text.h"

namespace postvane {

namespace {

constexpr int kClientWidth = 393;
constexpr int kClientHeight = 233;
constexpr int kRuleColumnWidth = 269;

// The row has no parent yet; the tree it is added to takes ownership.
QTreeWidgetItem* newRow(const RejectionRule& rule) {
    auto* row = new QTreeWidgetItem;
    row->setText(0, decodeText(ruleDisplayText(rule)));
    return row;
}

// `cut` is `whole` cut to a byte limit; if the cut fell inside a UTF-8
// character, it is shortened to the character's start so the text still
// decodes as the same characters.
void endAtCharacter(std::string& cut, const std::string& whole) {
    // Taking the minimum means the text is only ever shortened. If a cut at 5 bytes splits a
    // two-byte character that starts at offset 4, the text ends at 4 bytes.
    cut.resize(std::min(cut.size(), utf8CutLength(whole, cut.size())));
}

}  // namespace

TFRules::TFRules(RuleList& rules, QWidget* owner) : QDialog(owner), rules_(rules) {
    setObjectName("FRules");
    setWindowTitle(tr("Rules"));

    LVRules = new QTreeWidget(this);
    LVRules->setObjectName("LVRules");
    LVRules->setColumnCount(1);
    LVRules->setHeaderLabels({tr("Rule")});
    LVRules->header()->setStretchLastSection(false);
    LVRules->setColumnWidth(0, kRuleColumnWidth);
    LVRules->setRootIsDecorated(false);
    LVRules->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LVRules->setSelectionMode(QAbstractItemView::SingleSelection);
    SetFullRowSelect(LVRules);
    // The selection stays as visible as with the focus when the list loses it.
    QPalette palette = LVRules->palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText}) {
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    }
    LVRules->setPalette(palette);
    // Adding the rows in list order establishes the match between row and rule index that the
    // button handlers rely on.
    for (const RejectionRule& rule : rules_) LVRules->addTopLevelItem(newRow(rule));

    const ListEditButtons editButtons = makeListEditButtons(this);
    BAdd = editButtons.add;
    BEdit = editButtons.edit;
    BDelete = editButtons.remove;
    BOk = editButtons.ok;
    BCancel = editButtons.cancel;
    connect(BAdd, &QPushButton::clicked, this, &TFRules::BAddClick);
    connect(BEdit, &QPushButton::clicked, this, &TFRules::BEditClick);
    connect(BDelete, &QPushButton::clicked, this, &TFRules::BDeleteClick);
    QVBoxLayout* buttons = editButtons.column;

    auto* layout = new QVBoxLayout(this);
    auto* listAndButtons = new QHBoxLayout;
    listAndButtons->addWidget(LVRules, 1);
    listAndButtons->addLayout(buttons);
    layout->addLayout(listAndButtons, 1);
    layout->addWidget(makeSizeSection());
    layout->addWidget(makeLearnedSection());
    resize(kClientWidth, kClientHeight);
    setHelpContext(this, kHelpContextMain);
    LVRules->setFocus();
    enableHelpKey(this);
}

QGroupBox* TFRules::makeSizeSection() {
    GBSize = new QGroupBox(uiText(OwnText::SizeRulesGroup), this);
    GBSize->setObjectName("GBSize");
    GBSize->setToolTip(uiText(OwnText::SizeRulesToolTip));
    auto* grid = new QGridLayout(GBSize);
    // The box and limit parameters are references to the member pointers, so each call both
    // creates the controls and fills the members that showSizeRules uses afterwards.
    auto row = [&](int at, QCheckBox*& box, const char* boxName, const QString& caption,
                   QSpinBox*& limit, const char* limitName, std::int64_t maximum,
                   const QString& unit) {
        box = new QCheckBox(caption, GBSize);
        box->setObjectName(boxName);
        limit = new QSpinBox(GBSize);
        limit->setObjectName(limitName);
        // The spin box brings values into this range: a stored limit of 0 shows as 1, and OK then
        // stores 1.
        limit->setRange(1, static_cast<int>(maximum));
        limit->setEnabled(false);
        connect(box, &QCheckBox::toggled, limit, &QWidget::setEnabled);
        grid->addWidget(box, at, 0);
        grid->addWidget(limit, at, 1);
        grid->addWidget(new QLabel(unit, GBSize), at, 2);
    };
    row(0, CBLarger, "CBLarger", uiText(OwnText::MarkLargerCheckBox), SELargerKB, "SELargerKB",
        kMaxLargerThanKilobytes, uiText(OwnText::KilobytesUnit));
    row(1, CBSmaller, "CBSmaller", uiText(OwnText::ProtectSmallerCheckBox), SESmallerBytes,
        "SESmallerBytes", kMaxSmallerThanBytes, uiText(OwnText::BytesUnit));
    // Column 3 holds nothing and takes the spare width, which keeps the check box, limit and unit
    // together.
    grid->setColumnStretch(3, 1);
    // Runs after both rows exist, since it writes to their controls. The overload that gets only a
    // RuleList keeps showing these default values and never reads them back.
    showSizeRules(FilterOptions{});
    return GBSize;
}

QGroupBox* TFRules::makeLearnedSection() {
    GBLearned = new QGroupBox(uiText(OwnText::LearnedRuleGroup), this);
    GBLearned->setObjectName("GBLearned");
    GBLearned->setToolTip(uiText(OwnText::LearnedRuleToolTip));
    auto* row = new QHBoxLayout(GBLearned);
    CBLearned = new QCheckBox(uiText(OwnText::LearnedRuleCheckBox), GBLearned);
    CBLearned->setObjectName("CBLearned");
    SELearnedScore = new QSpinBox(GBLearned);
    SELearnedScore->setObjectName("SELearnedScore");
    SELearnedScore->setRange(1, static_cast<int>(kMaxLearnedScore));
    SELearnedScore->setEnabled(false);
    connect(CBLearned, &QCheckBox::toggled, SELearnedScore, &QWidget::setEnabled);
    row->addWidget(CBLearned);
    row->addWidget(SELearnedScore);
    row->addStretch(1);
    showLearnedRule(FilterOptions{});
    return GBLearned;
}

void TFRules::showLearnedRule(const FilterOptions& options) {
    CBLearned->setChecked(options.markLearned.enabled);
    SELearnedScore->setValue(static_cast<int>(options.markLearned.limit));
    // Set directly as well as through the toggled connection, because setChecked emits nothing
    // when the state stays the same.
    SELearnedScore->setEnabled(options.markLearned.enabled);
}

void TFRules::takeLearnedRule(FilterOptions& options) const {
    // The score is taken even with the box unchecked, so a rule that is switched off keeps its
    // number for later.
    options.markLearned = {CBLearned->isChecked(), SELearnedScore->value()};
}

void TFRules::showSizeRules(const FilterOptions& options) {
    CBLarger->setChecked(options.markLarger.enabled);
    SELargerKB->setValue(static_cast<int>(options.markLarger.limit));
    SELargerKB->setEnabled(options.markLarger.enabled);
    CBSmaller->setChecked(options.protectSmaller.enabled);
    SESmallerBytes->setValue(static_cast<int>(options.protectSmaller.limit));
    SESmallerBytes->setEnabled(options.protectSmaller.enabled);
}

void TFRules::takeSizeRules(FilterOptions& options) const {
    options.markLarger = {CBLarger->isChecked(), SELargerKB->value()};
    options.protectSmaller = {CBSmaller->isChecked(), SESmallerBytes->value()};
}

void TFRules::BAddClick() {
    // The selection is not tracked between clicks, so position_ may be out of date until this
    // call.
    takePosition();
    std::unique_ptr<RejectionRule> working = newRule();
    // False means the editor was cancelled or the text of the chosen kind is empty; either way the
    // working rule is dropped.
    if (!editRule(*working, textEntry(Text::AddRuleCaption), this)) return;
    // Without a selection the position is 0, and the usual "one after" would give index 1, past
    // the end of an empty list.
    if (rules_.itemCount() == 0) {
        if (rules_.insertAt(0, duplicateRule(*working)) < 0) return;
        LVRules->addTopLevelItem(newRow(*working));
        selectRow(0);
        return;
    }
    const int at = position_ + 1;
    // With row 1 selected the new rule goes to index 2. A negative result means nothing was
    // inserted, so no row is added and the rows stay in step with the rules.
    if (rules_.insertAt(at, duplicateRule(*working)) < 0) return;
    LVRules->insertTopLevelItem(at, newRow(*working));
    position_ = static_cast<std::int16_t>(at);
    selectRow(at);
}

void TFRules::BEditClick() {
    takePosition();
    const RejectionRule* rule = rules_.itemAt(position_);
    // Covers the empty list, where the position is 0 but no rule is there.
    if (rule == nullptr) return;
    std::unique_ptr<RejectionRule> working = newRule();
    assignRule(*working, *rule);
    // The copy's texts may have been cut to a byte limit; trimming them to whole characters before
    // the editor decodes them keeps a split character from being shown.
    endAtCharacter(working->fromText, rule->fromText);
    endAtCharacter(working->subjectText, rule->subjectText);
    endAtCharacter(working->headersText, rule->headersText);
    if (!editRule(*working, textEntry(Text::EditRuleCaption), this)) return;
    rules_.replaceAt(position_, duplicateRule(*working));
    LVRules->topLevelItem(position_)->setText(0, decodeText(ruleDisplayText(*working)));
    selectRow(position_);
}

void TFRules::BDeleteClick() {
    takePosition();
    if (rules_.itemAt(position_) == nullptr) return;
    rules_.removeAt(position_);
    // takeTopLevelItem only detaches the row and passes ownership to the caller, so it is deleted
    // here.
    delete LVRules->takeTopLevelItem(position_);
    // The count is already the reduced one. Deleting row 2 of three selects min(2, 1) = 1, while
    // deleting row 0 selects the new row 0. An emptied list is skipped because selectRow needs an
    // existing row.
    if (rules_.itemCount() > 0) selectRow(std::min<int>(position_, rules_.itemCount() - 1));
}

void TFRules::takePosition() {
    const QList<QTreeWidgetItem*> selected = LVRules->selectedItems();
    // The list allows a single selection, so the first selected item is the only one.
    position_ = selected.isEmpty()
                    ? 0
                    : static_cast<std::int16_t>(LVRules->indexOfTopLevelItem(selected.first()));
}

// The row must exist, as the item is used without a null check. The focus goes back to the list
// from the button that was pressed.
void TFRules::selectRow(int row) {
    QTreeWidgetItem* item = LVRules->topLevelItem(row);
    LVRules->setCurrentItem(item);
    item->setSelected(true);
    LVRules->scrollToItem(item);
    LVRules->setFocus();
}

std::string ruleDisplayText(const RejectionRule& rule) {
    switch (rule.kind) {
        case RuleKind::FromAddressOrDomain:
            return formatMessageTextF(textEntry(Text::FromRuleFormat), rule.fromText.c_str());
        case RuleKind::SubjectIncludes:
            return formatMessageTextF(textEntry(Text::SubjectRuleFormat), rule.subjectText.c_str());
        case RuleKind::HeadersIncludes:
            return formatMessageTextF(textEntry(Text::HeadersRuleFormat), rule.headersText.c_str());
    }
    // Reached only for a kind outside the three. Such a rule still gets a row, with empty text, so
    // later rows keep their indexes.
    return {};
}

bool runRulesDialog(RuleList& rules, QWidget* owner) {
    TFRules form(rules, owner);
    return runModal(form) == QDialog::Accepted;
}

bool runRulesDialog(FilterSet& filters, QWidget* owner) {
    TFRules form(filters.rules, owner);
    form.showSizeRules(filters.options);
    form.showLearnedRule(filters.options);
    // On Cancel the options stay as they were, but rules already added, edited or deleted in
    // filters.rules remain changed.
    if (runModal(form) != QDialog::Accepted) return false;
    form.takeSizeRules(filters.options);
    form.takeLearnedRule(filters.options);
    return true;
}

}  // namespace postvane
