// The main window's side of the learned score: Junk and Not Junk, the hand
// unmarks and the removals that teach it, the store opened for the run, and
// the scores shown again after a teaching.
#include <QStatusBar>
#include <QTreeWidget>
#include <filesystem>
#include <string>
#include <vector>

#include "core/learn/learned_scoring.h"
#include "core/session/display_texts.h"
#include "core/text/own_texts.h"
#include "core/text/text_table.h"
#include "gui/platform/message_box.h"
#include "gui/platform/qt_text.h"
#include "gui/window/main_window.h"

namespace postvane {

// Returns the selected rows' messages in list order, or the focused row's message if nothing is
// selected, or an empty list. The pointers lead into the session's message list and are valid only
// while that list stays unchanged.
std::vector<MessageSummary*> TFMain::chosenSummaries() const {
    std::vector<MessageSummary*> chosen;
    for (int index = 0; index < LVMsg->topLevelItemCount(); ++index) {
        if (!LVMsg->topLevelItem(index)->isSelected()) continue;
        if (MessageSummary* summary = session_->messages().itemAt(index)) {
            chosen.push_back(summary);
        }
    }
    if (chosen.empty()) {
        if (MessageSummary* focused = summaryOf(LVMsg->currentItem())) chosen.push_back(focused);
    }
    return chosen;
}

void TFMain::OpenLearnedStore() {
    // A user who never teaches gets no file: the first teaching makes it.
    std::error_code error;
    // With the error code a failed check does not throw; it gives false and counts as no file.
    if (std::filesystem::exists(session_->learnedStorePath(), error)) OpenLearnedStoreForWriting();
}

// Opens the store only if it is not writable yet. The result comes from the learner and not from
// the switch, so a replaced store that can be written still counts as success after its message.
bool TFMain::OpenLearnedStoreForWriting() {
    if (session_->learner().writable()) return true;
    std::string reason;
    const std::string path = session_->learnedStorePath();
    switch (session_->openLearned(LearnedAccess::ReadWrite, &reason)) {
        case LearnedOpen::Replaced:
            ShowLearnedTrouble(
                ownText(OwnText::LearnedReplacedBox,
                        {path, path + std::string(kLearnedStoreBackupSuffix), reason}));
            break;
        case LearnedOpen::Failed:
        case LearnedOpen::Unreadable:
            ShowLearnedTrouble(ownText(OwnText::LearnedFailedBox, {path, reason}));
            break;
        default:
            break;
    }
    return session_->learner().writable();
}

// Shows one box at most while the flag stands. Opening and saving share the flag, so after the
// first trouble of either kind later ones are silent.
void TFMain::ShowLearnedTrouble(const std::string& text) {
    if (learnedTroubleShown_) return;
    learnedTroubleShown_ = true;
    showMessage(kStyleExclamation, textEntry(Text::Title), text);
}

void TFMain::TeachChosen(Teaching teaching) {
    if (!session_->connected()) return;
    Teach(chosenSummaries(), teaching);
}

void TFMain::Teach(const std::vector<MessageSummary*>& summaries, Teaching teaching) {
    // The empty check comes first, so that a command without messages never opens or creates the
    // store.
    if (summaries.empty() || !OpenLearnedStoreForWriting()) return;
    // A vector of pointers does not convert to a vector of const pointers, so the pointers are
    // copied.
    const std::vector<const MessageSummary*> taught(summaries.begin(), summaries.end());
    ShowTeaching(session_->learner().teach(taught, teaching, session_->context().clock()()),
                 teaching);
}

void TFMain::ShowTeaching(const TeachOutcome& outcome, Teaching teaching) {
    if (!outcome.attempt.succeeded()) {
        ShowLearnedTrouble(saveFailedText(session_->learnedStorePath(), outcome.attempt));
        return;
    }
    // Example: 2 learned, 1 moved and 1 skipped make changed 3, and the note counts 4. Skipped
    // messages alone still give a note; only a total of 0 shows nothing.
    const int changed = outcome.learned + outcome.moved;
    if (changed + outcome.skipped == 0) return;
    RescoreList();
    const OwnText note =
        teaching == Teaching::Junk ? OwnText::TaughtJunkNote : OwnText::TaughtGoodNote;
    StatusBar1->showMessage(decodeText(ownText(note, {std::to_string(changed + outcome.skipped)})));
}

void TFMain::RescoreList() {
    // The shared pointer keeps this one model alive for the whole loop, so every row is scored by
    // the same state.
    const std::shared_ptr<const LearnedModel> model = session_->learner().model();
    for (int index = 0; index < LVMsg->topLevelItemCount(); ++index) {
        MessageSummary* summary = session_->messages().itemAt(index);
        if (summary == nullptr) continue;
        // Without a model the old score is cleared, so no outdated value stays in the row.
        summary->learned = model ? scoreSummary(*model, *summary) : std::nullopt;
        ShowSummaryRow(*summary, LVMsg->topLevelItem(index));
    }
}

void TFMain::Junk1Click() {
    TeachChosen(Teaching::Junk);
}

void TFMain::NotJunk1Click() {
    TeachChosen(Teaching::Good);
}

void TFMain::PopupJunkClick() {
    TeachChosen(Teaching::Junk);
}

void TFMain::PopupNotJunkClick() {
    TeachChosen(Teaching::Good);
}

}  // namespace postvane
