// The main window's part in background checks: the watch's start and
// reloads, the tray's and the notification's commands, the quiet notes.
#include <QComboBox>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QStatusBar>

#include "core/settings/accounts_file.h"
#include "gui/watch/background_watch.h"
#include "gui/window/main_window.h"
#include "gui/window/toolbar_icons.h"

namespace postvane {

void TFMain::StartBackgroundWatch() {
    // Until an account is watched the window is what it always was: no
    // tray, no bus.
    if (watch_ || !BackgroundWatch::anyWatched(*session_)) return;
    watch_ = std::make_unique<BackgroundWatch>(*session_, options_.configDirectory,
                                               QDBusConnection::sessionBus(), this);
    connect(watch_.get(), &BackgroundWatch::note, this, &TFMain::ShowWatchNote);
    connect(watch_.get(), &BackgroundWatch::openWindowRequested, this, &TFMain::ShowFromTray);
    connect(watch_.get(), &BackgroundWatch::openAccountRequested, this,
            &TFMain::OpenAccountFromNotice);
    connect(watch_.get(), &BackgroundWatch::quitRequested, this, &TFMain::QuitFromTray);
    connect(&watch_->tray(), &WatchTray::availabilityChanged, this,
            &TFMain::TrayAvailabilityChanged);
    watch_->tray().setProgramIcon(programIcon());
    watch_->reload();
}

void TFMain::ReloadBackgroundWatch() {
    if (!watch_) {
        // Before the first activation's end the settings are not all read.
        if (!FirstActivation) StartBackgroundWatch();
        return;
    }
    watch_->reload();
}

bool TFMain::ClosesToTray() const {
    return !quittingFromTray_ && watch_ && watch_->keepsRunningWhenClosed();
}

void TFMain::ShowFromTray() {
    // Asked for by the user, so the window may come to the front.
    inTray_ = false;
    showNormal();
    raise();
    activateWindow();
}

void TFMain::OpenAccountFromNotice(int accountId) {
    ShowFromTray();
    const ItemList<Account>& accounts = session_->settings().accounts;
    for (int index = 0; index < accounts.itemCount(); ++index) {
        if (accounts.itemAt(index)->id != accountId) continue;
        // Choosing another account connects to it; the current one is
        // listed unless it is listed already.
        if (index != session_->settings().currentAccount) {
            // As the user's own choice in the selector.
            CBAcc->setCurrentIndex(index);
            CBAccChange(index);
        } else if (!session_->connected() && runningOperation_ == nullptr) {
            Connect();
        }
        return;
    }
}

void TFMain::QuitFromTray() {
    // Kept for a close that waits for a check: it quits too.
    quittingFromTray_ = true;
    close();
}

void TFMain::ShowWatchNote(const QString& note) {
    if (note.isEmpty()) {
        if (StatusBar1->currentMessage() == watchNote_) StatusBar1->clearMessage();
        watchNote_.clear();
        return;
    }
    watchNote_ = note;
    StatusBar1->showMessage(note);
}

void TFMain::TrayAvailabilityChanged(bool available) {
    if (available || !inTray_ || savedAtEnd_) return;
    inTray_ = false;
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    show();
    setAttribute(Qt::WA_ShowWithoutActivating, false);
}

}  // namespace postvane
