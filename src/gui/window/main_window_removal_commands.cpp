// The main window's commands around deletions: ending a connection with its
// QUIT, taking back the removals of a connection before it, and opening the
// log of what was deleted.
#include <QStatusBar>
#include <QTreeWidget>
#include <filesystem>
#include <string>

#include "core/session/removal_texts.h"
#include "core/session/session_warnings.h"
#include "core/text/own_texts.h"
#include "core/text/text_table.h"
#include "gui/platform/browser.h"
#include "gui/platform/message_box.h"
#include "gui/window/main_window.h"

namespace postvane {

void TFMain::QuitAndReport() {
    const bool pending = session_->deletionsPending();
    const SessionQuit ended = session_->quit(*makeOperationHost());
    // The server has deleted what it accepted only when it accepted QUIT.
    if (ended.accepted && removals_.pending() > 0) OpenLearnedStoreForWriting();
    ShowTeaching(
        removals_.teachAfterQuit(ended, session_->learner(), session_->context().clock()()),
        Teaching::Junk);
    if (!ended.accepted && pending) {
        showMessage(kStyleInformation, textEntry(Text::Title), ownText(OwnText::DeletionsNotMade));
    }
    if (ended.logError != 0) {
        showMessage(kStyleExclamation, textEntry(Text::Title),
                    deletionLogFailedText(session_->deletionLogPath(), ended.logError));
    }
}

void TFMain::UndoRemovals() {
    if (!session_->canUndoRemovals()) return;
    const std::optional<UndoOutcome> undone = session_->undoRemovals(*makeOperationHost());
    if (!undone) return;
    // Restored or not, the server deletes none of the removals taken back.
    removals_.forget();
    switch (undone->result) {
        case UndoResult::Restored:
            break;
        case UndoResult::Refused:
        case UndoResult::ConnectionFailed:
            // Dropped without QUIT: the server discards the removals anyway,
            // but it did not say so.
            ShowDisconnected();
            showMessage(kStyleExclamation, textEntry(Text::Title), ownText(OwnText::UndoFailed));
            return;
        default:
            // The listing failed or was cancelled, as a Connect's can: the
            // connection is gone.
            ShowDisconnected();
            return;
    }
    // A mailbox someone else emptied meanwhile ends as after a Connect.
    ShowListingEnd(undone->end);
}

void TFMain::OpenDeletionLog() {
    const std::string path = session_->deletionLogPath();
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        showMessage(kStyleInformation, textEntry(Text::Title), noDeletionLogText(path));
        return;
    }
    if (!OpenLocalFile(path)) {
        showMessage(kStyleInformation, textEntry(Text::Title), deletionLogNotOpenedText(path));
    }
}

void TFMain::UndoRemovals1Click() {
    UndoRemovals();
}

void TFMain::DeletionLog1Click() {
    OpenDeletionLog();
}

}  // namespace postvane
