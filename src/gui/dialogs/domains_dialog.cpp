/*
 * Lets the user add, edit and delete entries of a domain list in a modal dialog. The list widget
 * mirrors domains_ row by row, and each change is made in both at the same index, which is what
 * lets a selected row serve as an index into domains_. New text goes through promptForDomain,
 * which trims it and refuses duplicates, and then addEntry, which inserts it at its sorted place.
 */
#include "gui/dialogs/domains_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <utility>

#include "core/headers/white_space.h"
#include "core/text/text_table.h"
#include "core/text/utf8_text.h"
#include "gui/dialogs/dialog_buttons.h"
#include "gui/platform/help.h"
#include "gui/platform/message_box.h"
#include "gui/platform/modal.h"
#include "gui/platform/qt_text.h"

namespace postvane {

namespace {

constexpr int kClientWidth = 300;
constexpr int kClientHeight = 250;

}  // namespace

TFDomain::TFDomain(StringList& domains, QWidget* owner) : QDialog(owner), domains_(domains) {
    setObjectName("FDomain");
    setWindowTitle(QStringLiteral("Domains"));

    Label1 = new QLabel(tr("Domains"), this);
    Label1->setObjectName("Label1");
    LBSites = new QListWidget(this);
    LBSites->setObjectName("LBSites");
    LBSites->setSelectionMode(QAbstractItemView::SingleSelection);
    Label1->setBuddy(LBSites);
    for (const std::string& domain : domains_) LBSites->addItem(decodeText(domain));

    const ListEditButtons editButtons = makeListEditButtons(this);
    BAdd = editButtons.add;
    BEdit = editButtons.edit;
    BDelete = editButtons.remove;
    BOk = editButtons.ok;
    BCancel = editButtons.cancel;
    connect(BAdd, &QPushButton::clicked, this, &TFDomain::BAddClick);
    connect(BEdit, &QPushButton::clicked, this, &TFDomain::BEditClick);
    connect(BDelete, &QPushButton::clicked, this, &TFDomain::BDeleteClick);
    QVBoxLayout* buttons = editButtons.column;

    auto* list = new QVBoxLayout;
    list->addWidget(Label1);
    list->addWidget(LBSites, 1);

    auto* layout = new QHBoxLayout(this);
    layout->addLayout(list, 1);
    layout->addLayout(buttons);
    resize(kClientWidth, kClientHeight);
    LBSites->setFocus();
    enableHelpKey(this);
}

void TFDomain::BAddClick() {
    std::string text;
    // The -1 passed as the edited index matches no entry, so any entry found counts as a
    // duplicate.
    if (!promptForDomain(text, domains_, textEntry(Text::AddDomainCaption), helpContextOf(this),
                         -1)) {
        return;
    }
    addEntry(std::move(text));
}

void TFDomain::BEditClick() {
    const int index = selectedEntry();
    if (index < 0) return;
    // The prompt holds fewer bytes than a stored entry may have; cut where a
    // character ends so the text still reads as it did.
    const std::string& entry = *domains_.itemAt(index);
    std::string text = entry.substr(0, utf8CutLength(entry, kMaxDomainPromptText));
    if (!promptForDomain(text, domains_, textEntry(Text::EditDomainCaption), helpContextOf(this),
                         index)) {
        return;
    }
    // Removed and added again rather than changed in place, since the new text may sort elsewhere.
    // `entry` refers to the removed string and must not be used from here on.
    domains_.removeAt(index);
    delete LBSites->takeItem(index);
    addEntry(std::move(text));
}

void TFDomain::BDeleteClick() {
    const int index = selectedEntry();
    if (index < 0) return;
    domains_.removeAt(index);
    delete LBSites->takeItem(index);
    // Selects the entry that moved up, or else the last one: after deleting index 2 of 3, min(2,
    // 1) gives 1. An emptied list has no row to select.
    if (domains_.itemCount() > 0) selectRow(std::min(index, domains_.itemCount() - 1));
}

int TFDomain::selectedEntry() const {
    const QList<QListWidgetItem*> selected = LBSites->selectedItems();
    if (selected.isEmpty()) return -1;
    const int row = LBSites->row(selected.first());
    // Rows beyond domains_ count as no selection, so callers can use a result of 0 or more as an
    // index without a further test.
    return row < domains_.itemCount() ? row : -1;
}

void TFDomain::addEntry(std::string text) {
    // Decoded before the move below, which leaves `text` with unspecified contents.
    const QString shown = decodeText(text);
    const int index = domains_.addSorted(std::make_unique<std::string>(std::move(text)));
    // A negative index means nothing was added, and the widget must then stay as it is to keep
    // matching domains_.
    if (index < 0) return;
    LBSites->insertItem(index, shown);
    selectRow(index);
}

void TFDomain::selectRow(int row) {
    LBSites->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    LBSites->setFocus();
}

bool promptForDomain(std::string& text, const StringList& domains, std::string_view caption,
                     int helpContext, int editedIndex) {
    // Repeats until the text is accepted or the prompt is given up. After a duplicate the trimmed
    // text stays in `text` and goes into the next prompt.
    for (;;) {
        if (!promptForText(caption, textEntry(Text::DomainPrompt), helpContext, text,
                           kDomainPromptBufferSize)) {
            return false;
        }
        // The empty test looks at the text as typed: blanks only pass it and
        // are stored as an empty entry.
        if (text.empty()) return false;
        text = trimWhiteSpace(text);
        const int found = domains.find(text);
        // When entry 2 is edited and its text kept, find gives 2, which equals editedIndex and
        // passes; a match at 4 is refused.
        if (found < 0 || found == editedIndex) return true;
        showMessage(kStyleExclamation, textEntry(Text::Title), textEntry(Text::DuplicateDomain));
    }
}

bool runDomainDialog(StringList& domains, std::string_view caption, int helpContext,
                     QWidget* owner) {
    TFDomain form(domains, owner);
    form.setWindowTitle(decodeText(caption));
    setHelpContext(&form, helpContext);
    // The result tells just how the dialog ended; the changes were made in domains_ while it was
    // open.
    return runModal(form) == QDialog::Accepted;
}

}  // namespace postvane
