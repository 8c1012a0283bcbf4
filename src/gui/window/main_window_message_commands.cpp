// The main window's message commands: viewing a message or its headers,
// marking by hand and by sender, removing the marked ones, and the keys of the
// list.
#include <QItemSelectionModel>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "core/filters/filter_evaluation.h"
#include "core/filters/sender_match.h"
#include "core/headers/readable_preview.h"
#include "core/text/text_table.h"
#include "gui/dialogs/text_prompt.h"
#include "gui/platform/help.h"
#include "gui/platform/message_box.h"
#include "gui/window/main_window.h"
#include "gui/window/message_viewer.h"

namespace postvane {
namespace {

// Text buffer of the mark-by-sender prompts.
constexpr std::size_t kSenderTextBufferSize = 200;

// Switches the summary's mark by hand; returns whether that took a mark
// away, which teaches the message as not junk.
bool switchMark(MessageSummary& summary) {
    // Any mark other than Unmarked counts as marked, so one switch clears it whatever its kind.
    const bool wasMarked = summary.mark != DeletionMark::Unmarked;
    setMarkByHand(summary, wasMarked ? DeletionMark::Unmarked : DeletionMark::MarkedForDeletion);
    return wasMarked;
}

}  // namespace

// Finds the message by the row's position, which holds only while rows and messages have the same
// order. A null row, as from an empty list, gives null.
MessageSummary* TFMain::summaryOf(QTreeWidgetItem* row) const {
    if (row == nullptr) return nullptr;
    return session_->messages().itemAt(LVMsg->indexOfTopLevelItem(row));
}

void TFMain::ViewMessage() {
    MessageSummary* summary = summaryOf(LVMsg->currentItem());
    if (summary == nullptr) return;
    // A summary that already has its preview is shown without a server operation, so it can be
    // read again while disconnected.
    if (!summary->bodyPreview) {
        // Noted before the operation, because afterwards a lost connection could not be told from
        // one that was never there.
        const bool wasConnected = session_->connected();
        const OperationOutcome outcome = session_->retrievePreview(*makeOperationHost(), *summary);
        // A cancelled retrieval has dropped the connection, and so has one
        // whose connection failed (as a failed listing does, without a box).
        if (outcome.cancelled || (wasConnected && !session_->connected())) {
            // ShowDisconnected clears the message list, so the summary must not be used after it;
            // hence the return.
            if (wasConnected) ShowDisconnected();
            return;
        }
    }
    // The header fields of the listing say how the body is encoded; the
    // server sends the same ones with the first lines.
    const std::string readable =
        summary->bodyPreview
            ? readablePreview(summary->headerText.value_or(std::string()), *summary->bodyPreview)
                  .text
            : std::string();
    TFViewMsg viewer(this);
    // If there is still no preview, the readable text is empty and the viewer receives the empty
    // optional beside it.
    viewer.ShowMessageText(textEntry(Text::MessageViewerCaption), readable, summary->bodyPreview);
}

void TFMain::ViewHeaders() {
    MessageSummary* summary = summaryOf(LVMsg->currentItem());
    if (summary == nullptr) return;
    TFViewMsg viewer(this);
    viewer.ShowText(textEntry(Text::HeaderViewerCaption), summary->headerText);
}

// Switches each selected row by its own state: of one marked and one unmarked row, the first loses
// its mark and the second gets one. The focused row counts only when nothing is selected.
void TFMain::MarkUnmark() {
    std::vector<MessageSummary*> unmarked;
    if (!LVMsg->selectedItems().isEmpty()) {
        for (int index = 0; index < LVMsg->topLevelItemCount(); ++index) {
            QTreeWidgetItem* row = LVMsg->topLevelItem(index);
            MessageSummary* summary = session_->messages().itemAt(index);
            if (!row->isSelected() || summary == nullptr) continue;
            if (switchMark(*summary)) unmarked.push_back(summary);
            ShowSummaryRow(*summary, row);
        }
    } else {
        QTreeWidgetItem* row = LVMsg->currentItem();
        if (MessageSummary* summary = summaryOf(row)) {
            if (switchMark(*summary)) unmarked.push_back(summary);
            ShowSummaryRow(*summary, row);
        }
    }
    // Taught in one call after the loop, because a teaching scores and redraws all rows. An empty
    // list does nothing.
    Teach(unmarked, Teaching::Good);
}

void TFMain::RemoveMarked() {
    if (!session_->connected()) return;
    const int marked = countMarked(session_->messages());
    if (marked == 0) {
        showMessage(kStyleInformation, textEntry(Text::Title), textEntry(Text::NothingMarked));
        return;
    }
    // The question names the number of all marked messages, not only of the selected ones.
    if (isConsent(ShowMessageF(kStyleThreeWay, textEntry(Text::Title),
                               textEntry(Text::RemoveQuestionFormat), marked))) {
        DeleteMarked();
    }
}

void TFMain::MarkBySender(bool mark) {
    if (!session_->connected()) return;
    std::string text;
    const bool confirmed = mark ? promptForText(textEntry(Text::MarkBySenderCaption),
                                                textEntry(Text::MarkBySenderPrompt),
                                                kHelpContextMain, text, kSenderTextBufferSize)
                                : promptForText(textEntry(Text::UnmarkBySenderCaption),
                                                textEntry(Text::UnmarkBySenderPrompt),
                                                kHelpContextMain, text, kSenderTextBufferSize);
    if (!confirmed) return;
    const DeletionMark newMark = mark ? DeletionMark::MarkedForDeletion : DeletionMark::Unmarked;
    // Collected before markBySender overwrites the marks; afterwards nothing would tell which
    // messages had one. The pointers are used again after the refresh, so the message list must
    // not be rebuilt in between.
    std::vector<MessageSummary*> wereMarked;
    for (MessageSummary& summary : session_->messages()) {
        if (summary.mark != DeletionMark::Unmarked) wereMarked.push_back(&summary);
    }
    // A result of 0 leaves the list as it is: no refresh and no teaching.
    if (markBySender(session_->messages(), text, newMark) == 0) return;
    RefreshMessageList();
    std::vector<MessageSummary*> unmarked;
    for (MessageSummary* summary : wereMarked) {
        // Example: A and B are marked, C is not, and an unmarking takes in A and C. Only A is
        // taught, since C had no mark to lose.
        if (summary->mark == DeletionMark::Unmarked) unmarked.push_back(summary);
    }
    Teach(unmarked, Teaching::Good);
}

// Works on the focused row alone, whatever else is selected, so that repeated key presses walk
// down the list.
void TFMain::SwitchFocusedRowAndMoveOn() {
    QTreeWidgetItem* row = LVMsg->currentItem();
    MessageSummary* summary = summaryOf(row);
    if (summary == nullptr) return;
    const bool unmarked = switchMark(*summary);
    row->setSelected(false);
    ShowSummaryRow(*summary, row);
    if (unmarked) Teach({summary}, Teaching::Good);
    // Example with 5 rows: from index 3 the focus moves to 4; from index 4 next is 5, which is
    // past the end, so the last row is selected again and keeps the focus.
    const int next = LVMsg->indexOfTopLevelItem(row) + 1;
    if (next < LVMsg->topLevelItemCount()) {
        QTreeWidgetItem* nextRow = LVMsg->topLevelItem(next);
        // NoUpdate moves the focus without touching the selection; the default would clear other
        // selected rows.
        LVMsg->setCurrentItem(nextRow, 0, QItemSelectionModel::NoUpdate);
        nextRow->setSelected(true);
    } else {
        row->setSelected(true);
    }
}

// Returns true if the key was used here and false if it is left to others.
bool TFMain::LVMsgKeyDown(int key) {
    switch (key) {
        case kKeyDelete:
            // Switching comes first so that newly marked rows are in the count of the question. A
            // selected row that was already marked loses its mark, and a refused question leaves
            // the switched marks in place.
            MarkUnmark();
            RemoveMarked();
            return true;
        case kKeyInsert:
            SwitchFocusedRowAndMoveOn();
            return true;
        case kKeyKeypadPlus:
            SelectForDelete1Click();
            return true;
        case kKeyKeypadMinus:
            Unselectfordelete1Click();
            return true;
        default:
            return false;
    }
}

void TFMain::BViewClick() {
    ViewMessage();
}

void TFMain::ViewEmail1Click() {
    ViewMessage();
}

void TFMain::ViewMessage1Click() {
    ViewMessage();
}

void TFMain::ViewHeaders1Click() {
    ViewHeaders();
}

void TFMain::POPViewHeadersClick() {
    ViewHeaders();
}

void TFMain::BMarkClick() {
    MarkUnmark();
}

void TFMain::MarkUnmarkforDelete1Click() {
    MarkUnmark();
}

void TFMain::MarkUnmarkfordelete2Click() {
    MarkUnmark();
}

void TFMain::LVMsgDblClick() {
    MarkUnmark();
}

void TFMain::BRemoveClick() {
    RemoveMarked();
}

void TFMain::RemoveEmailClick() {
    RemoveMarked();
}

void TFMain::Removemarkedmessages1Click() {
    RemoveMarked();
}

void TFMain::SelectForDelete1Click() {
    MarkBySender(true);
}

void TFMain::Unselectfordelete1Click() {
    MarkBySender(false);
}

void TFMain::ApplyFilterstoCurrentMessages1Click() {
    if (!session_->connected()) return;
    // The filters can change any row, so the whole list is refreshed. Marks that they change are
    // not handed to Teach, unlike those taken away by hand.
    applyFiltersToAll(session_->messages(), session_->filters());
    RefreshMessageList();
}

}  // namespace postvane
