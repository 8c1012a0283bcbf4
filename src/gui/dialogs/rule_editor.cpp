/*
 * Builds the form in which one rejection rule is edited, and carries the rule's values into it and
 * back. editRule fills the three inputs, checks the kind, runs the form modally and writes to the
 * rule only after OK. The checked radio button is the state that decides what is visible: a user's
 * click and setKindIndex both end in RBKindClick, which reads the button group and sets the inputs
 * and the prompt from it. Hidden inputs keep their contents, so all three texts can be written
 * back whichever kind is chosen.
 */
#include "gui/dialogs/rule_editor.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <string>

#include "core/text/text_table.h"
#include "gui/dialogs/dialog_buttons.h"
#include "gui/platform/help.h"
#include "gui/platform/modal.h"
#include "gui/platform/qt_text.h"

namespace postvane {

namespace {

constexpr int kClientWidth = 377;
constexpr int kClientHeight = 262;

// The position here is the button id, the index into the inputs and prompts of RBKindClick, the
// case number in textOfKind and, through the casts in editRule, the RuleKind value. Reordering one
// of them means reordering them all.
constexpr const char* kKindItems[kRuleKindCount] = {
    "From email address or domain",
    "Subject includes",
    "Headers includes",
};

constexpr const char* kSubjectSuggestions[] = {
    "!!",         "$$",       "==",   "CHANGE YOUR LIFE", "INCREDIBLE DEAL", "HUGE PROFIT",
    "MAKE MONEY", "CALL 800", "BULK", "LOTERY",           "MONEY FAST",      "XXX",
};

constexpr const char* kHeaderSuggestions[] = {
    "X-Advertisement",          "X-Authentication-Warning", "X-Distribution: Mass",
    "X-Distribution: Moderate", "X-Distribution: Bulk",     "X-Mailer: Extractor",
    "X-Mailer: Floodgate",      "X-Mailer: Group Mail",     "X-Mailer: Millennium Mailer",
    "X-Sender: News Breaker",
};

// An editable combo box offering `suggestions`. Picking one copies it into
// the edit; typed text is kept exactly as typed (no completion, which would
// change letter case, and no insertion into the suggestions).
template <std::size_t N>
QComboBox* newSuggestionBox(QWidget* parent, const char* name,
                            const char* const (&suggestions)[N]) {
    auto* box = new QComboBox(parent);
    box->setObjectName(name);
    // Comes before the completer and line edit calls below: a combo box has no line edit until it
    // is editable, and lineEdit() would return null.
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCompleter(nullptr);
    // This limit counts UTF-16 units while the stored limit counts bytes, so a text with non-ASCII
    // characters can fit here and still be cut when textOf encodes it.
    box->lineEdit()->setMaxLength(kMaxRuleText);
    for (const char* suggestion : suggestions) box->addItem(QString::fromLatin1(suggestion));
    return box;
}

// The bytes to store for an input that showed `original`: the original bytes
// when the input still shows them as they were, else the typed text.
std::string textOf(const QString& shown, const std::string& original) {
    // An untouched text skips the round trip through QString, so its bytes do not depend on
    // decoding and encoding being exact inverses.
    if (shown == decodeText(original)) return original;
    return encodeText(shown, kMaxRuleText);
}

// The text of `rule` that its kind `index` matches with.
const std::string& textOfKind(const RejectionRule& rule, int index) {
    switch (index) {
        case 0:
            return rule.fromText;
        case 1:
            return rule.subjectText;
        default:
            return rule.headersText;
    }
}

}  // namespace

TFERule::TFERule(QWidget* owner) : QDialog(owner) {
    setObjectName("FERule");
    setWindowTitle(QStringLiteral("Rule"));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName("TabSheet1");
    PageControl1->addTab(TabSheet1, tr("Condition"));

    RBKind = new QGroupBox(TabSheet1);
    RBKind->setObjectName("RBKind");
    kindGroup_ = new QButtonGroup(this);
    auto* kindLayout = new QVBoxLayout(RBKind);
    for (int i = 0; i < kRuleKindCount; ++i) {
        RBKindItems[static_cast<std::size_t>(i)] = new QRadioButton(tr(kKindItems[i]), RBKind);
        RBKindItems[static_cast<std::size_t>(i)]->setObjectName(QStringLiteral("RBKind%1").arg(i));
        // The loop index serves as the button's id, so checkedId() can be used directly as an
        // array index.
        kindGroup_->addButton(RBKindItems[static_cast<std::size_t>(i)], i);
        kindLayout->addWidget(RBKindItems[static_cast<std::size_t>(i)]);
    }
    connect(kindGroup_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        // A change of kind toggles two buttons, for example 0 off and 1 on. Acting only on the one
        // switched on runs the switch once.
        if (checked) RBKindClick();
    });

    LBPrompt = new QLabel(TabSheet1);
    LBPrompt->setObjectName("LBPrompt");
    LBPrompt->setTextFormat(Qt::PlainText);
    EdAddDomain = new QLineEdit(TabSheet1);
    EdAddDomain->setObjectName("EdAddDomain");
    EdAddDomain->setMaxLength(kMaxRuleText);
    CBSubject = newSuggestionBox(TabSheet1, "CBSubject", kSubjectSuggestions);
    CBHeader = newSuggestionBox(TabSheet1, "CBHeader", kHeaderSuggestions);

    // The three inputs share one place; only the one of the checked kind shows.
    auto* inputs = new QGridLayout;
    inputs->addWidget(EdAddDomain, 0, 0);
    inputs->addWidget(CBSubject, 0, 0);
    inputs->addWidget(CBHeader, 0, 0);

    auto* page = new QVBoxLayout(TabSheet1);
    page->addWidget(RBKind);
    page->addWidget(LBPrompt);
    page->addLayout(inputs);
    page->addStretch();

    const OkCancelButtons okCancel = makeOkCancelButtons(this);
    BOk = okCancel.ok;
    BCancel = okCancel.cancel;
    QHBoxLayout* buttons = okCancel.row;

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(buttons);
    resize(kClientWidth, kClientHeight);
    setHelpContext(this, kHelpContextMain);
    enableHelpKey(this);
    // Nothing is checked yet, so this first run hides all three inputs and leaves the prompt empty
    // until setKindIndex is called.
    RBKindClick();
}

int TFERule::kindIndex() const {
    return kindGroup_->checkedId();
}

void TFERule::setKindIndex(int index) {
    if (index >= 0 && index < kRuleKindCount) {
        RBKindItems[static_cast<std::size_t>(index)]->setChecked(true);
    } else if (QAbstractButton* checked = kindGroup_->checkedButton()) {
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // lifted for the moment of clearing.
        kindGroup_->setExclusive(false);
        checked->setChecked(false);
        kindGroup_->setExclusive(true);
    }
    // Needed although the toggle handler exists: checking a button that is already checked emits
    // no signal, and the handler ignores a button being cleared. After a real change the switch
    // runs twice with the same result.
    RBKindClick();
}

void TFERule::RBKindClick() {
    const int index = kindIndex();
    const std::array<QWidget*, kRuleKindCount> inputs = {EdAddDomain, CBSubject, CBHeader};
    for (int i = 0; i < kRuleKindCount; ++i) {
        QWidget* input = inputs[static_cast<std::size_t>(i)];
        // With index -1 no i matches, so every input ends up hidden and disabled.
        input->setVisible(i == index);
        input->setEnabled(i == index);
    }
    // One prompt per kind, in the order of the kind's radio buttons.
    constexpr std::array<Text, kRuleKindCount> kKindPrompts = {
        Text::FromRulePrompt, Text::SubjectRulePrompt, Text::HeadersRulePrompt};
    LBPrompt->setText(index < 0
                          ? QString()
                          : decodeText(textEntry(kKindPrompts[static_cast<std::size_t>(index)])));
    LBPrompt->setBuddy(index < 0 ? nullptr : inputs[static_cast<std::size_t>(index)]);
}

bool editRule(RejectionRule& rule, std::string_view caption, QWidget* owner) {
    TFERule form(owner);
    form.setWindowTitle(decodeText(caption));
    form.EdAddDomain->setText(decodeText(rule.fromText));
    // Clearing the index comes before setting the text, because a change of index also rewrites
    // the edit field of an editable box.
    form.CBSubject->setCurrentIndex(-1);
    form.CBSubject->setEditText(decodeText(rule.subjectText));
    form.CBHeader->setCurrentIndex(-1);
    form.CBHeader->setEditText(decodeText(rule.headersText));
    form.setKindIndex(static_cast<int>(rule.kind));
    if (runModal(form) != QDialog::Accepted) return false;

    // A kind outside the three (only from a file) checks no item; OK then
    // keeps the kind, and no text counts as the chosen one.
    const int index = form.kindIndex();
    if (index >= 0) rule.kind = static_cast<RuleKind>(index);
    rule.fromText = textOf(form.EdAddDomain->text(), rule.fromText);
    rule.subjectText = textOf(form.CBSubject->currentText(), rule.subjectText);
    rule.headersText = textOf(form.CBHeader->currentText(), rule.headersText);
    // The result can be false after OK with the rule already changed: with the subject kind
    // checked, an empty subject and a filled sender text, all three texts are stored and false is
    // returned. A caller that must not keep such a rule passes a working copy, as the rules dialog
    // does.
    return index >= 0 && !textOfKind(rule, index).empty();
}

}  // namespace postvane
