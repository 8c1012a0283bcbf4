// The main window's connection commands: open, close and the account
// selector, the deletions on the server, and the operation display they run
// under.
#include <QStatusBar>
#include <QTreeWidget>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/session/display_texts.h"
#include "core/session/operation_frame.h"
#include "core/session/session_warnings.h"
#include "core/text/text_table.h"
#include "gui/platform/message_box.h"
#include "gui/platform/qt_text.h"
#include "gui/watch/background_watch.h"
#include "gui/window/main_window.h"

namespace postvane {
namespace {

// The status bar's notes after a listing, in one line.
std::string joinedNotes(const std::vector<std::string>& notes) {
    std::string line;
    for (const std::string& note : notes) {
        if (!line.empty()) line += "; ";
        line += note;
    }
    return line;
}

OperationHostFactory& operationHostFactory() {
    static OperationHostFactory factory;
    return factory;
}

}  // namespace

// The default display of the server operations: the Processing dialog.
std::unique_ptr<OperationHost> makeProcessingDialog(QWidget* owner);

TFMain::RunningOperation::~RunningOperation() {
    window_.runningOperation_ = previous_;
}

TFMain::RunningOperation TFMain::makeOperationHost() {
    if (const OperationHostFactory& factory = operationHostFactory()) {
        return RunningOperation(*this, factory(this));
    }
    return RunningOperation(*this, makeProcessingDialog(this));
}

void TFMain::ShowDisconnected() {
    if (watch_) watch_->userConnectionClosed();
    // What was not taught by now was never made real.
    removals_.forget();
    StatusBar1->clearMessage();
    session_->messages().clearList();
    LVMsg->clear();
    UpdateMessageCount();
    UpdateCommandState(false);
    UpdateCaption(textEntry(Text::Title));
}

void TFMain::DropConnection() {
    if (session_->drop()) ShowDisconnected();
}

void TFMain::DeleteMarked() {
    removals_.noteMarked(session_->messages());
    const DeletionOutcome outcome = session_->deleteMarked(*makeOperationHost());
    // A cancelled or failed deletion has dropped the connection.
    removals_.noteDeletion(outcome);
    if (outcome.cancelled || outcome.dropped) {
        ShowDisconnected();
    } else {
        RefreshMessageList();
    }
    UpdateUndoState();
    if (outcome.dropped) {
        showMessage(kStyleExclamation, textEntry(Text::Title),
                    deletionDroppedText(outcome.failure));
    }
}

void TFMain::Connect() {
    if (const Account* current = session_->account(); current && RefuseUnknownSettings(*current)) {
        return;
    }
    // Never beside a background check: it is cancelled, and this connect
    // comes once it has returned.
    if (watch_ && watch_->deferWhileChecking([this] { Connect(); })) return;
    if (watch_ && session_->account()) watch_->userConnectionOpening(session_->account()->id);
    const std::optional<ListOutcome> listing = session_->connectAndList(*makeOperationHost());
    if (watch_ && !session_->connected()) watch_->userConnectionClosed();
    if (!listing) return;
    if (const std::optional<std::string> failure = signInFailureText(*listing)) {
        showMessage(kStyleInformation, textEntry(Text::Title), *failure);
        return;
    }
    ShowListingEnd(listing->end);
}

void TFMain::ShowListingEnd(const ListingEnd& end) {
    if (end.emptyMailbox) {
        ShowDisconnected();
        showMessage(kStyleInformation, textEntry(Text::Title), textEntry(Text::NoMessages));
        return;
    }
    if (!session_->connected()) return;
    RefreshMessageList();
    FitColumnsToFirstListing();
    UpdateCommandState(true);
    UpdateCaption(textEntry(Text::Title));
    std::vector<std::string> notes = newsNotes(end.news);
    if (end.unlisted > 0) {
        notes.insert(notes.begin(), listLimitNote(kMaxListItems, kMaxListItems + end.unlisted));
    }
    if (!notes.empty()) StatusBar1->showMessage(decodeText(joinedNotes(notes)));
}

std::vector<std::string> TFMain::newsNotes(const News& news) const {
    const Account* current = session_->account();
    const std::string seenPath = current != nullptr ? session_->seenIdsPathOf(*current) : "";
    std::vector<std::string> notes;
    // A server without unique ids is common and no fault: the caption
    // without "new" says enough.
    for (const NewsNote note : news.notes) {
        if (note != NewsNote::NoUniqueIds) notes.push_back(newsNoteText(note, seenPath));
    }
    if (news.saveFailure) notes.push_back(saveFailedText(seenPath, *news.saveFailure));
    return notes;
}

void TFMain::CloseConnection() {
    if (session_->connected()) {
        const int marked = countMarked(session_->messages());
        if (marked > 0 && isConsent(ShowMessageF(kStyleQuestion, textEntry(Text::Title),
                                                 textEntry(Text::CloseQuestionFormat), marked))) {
            DeleteMarked();
        }
        // DeleteMarked drops the connection when its operation was cancelled.
        if (session_->connected()) QuitAndReport();
        ShowDisconnected();
    }
    session_->drop();
}

void TFMain::BConnectClick() {
    Connect();
}

void TFMain::Connect1Click() {
    Connect();
}

void TFMain::OpenConnection1Click() {
    Connect();
}

void TFMain::BCloseClick() {
    CloseConnection();
}

void TFMain::CloseConnection1Click() {
    CloseConnection();
}

void TFMain::CloseConnection2Click() {
    CloseConnection();
}

void TFMain::Exit1Click() {
    // The close request runs Close connection, with its question, and the save.
    close();
}

void TFMain::CBAccChange(int index) {
    if (index < 0 || index >= session_->settings().accounts.itemCount() ||
        index == session_->settings().currentAccount) {
        return;
    }
    if (session_->connected()) CloseConnection();
    session_->selectAccount(index);
    Connect();
}

OperationHostFactory setOperationHostFactory(OperationHostFactory factory) {
    return std::exchange(operationHostFactory(), std::move(factory));
}

}  // namespace postvane
