// The window's remembered size, position and column widths, and the fit of
// the Date and Why columns to a first listing.
#include <QGuiApplication>
#include <QScreen>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>

#include "core/session/display_texts.h"
#include "gui/window/column_fit.h"
#include "gui/window/main_window.h"

namespace postvane {
namespace {

// How much of a remembered window must lie on a screen for it to go back
// there, in pixels each way: enough to grab its title bar.
constexpr int kMinVisibleExtent = 50;

bool seenOnAScreen(const QRect& frame) {
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect shared = screen->availableGeometry().intersected(frame);
        if (shared.width() >= kMinVisibleExtent && shared.height() >= kMinVisibleExtent) {
            return true;
        }
    }
    return false;
}

// The placement the store holds. Widths stored before the Score column
// existed are one short: they are taken up, and Score starts at its default.
WindowPlacement storedPlacement(const ExtensionStore& store) {
    WindowPlacement stored = readWindowPlacement(store, kColumnCount);
    if (stored.columnWidths.empty()) {
        stored.columnWidths = readWindowPlacement(store, kColumnScore).columnWidths;
        if (!stored.columnWidths.empty()) {
            stored.columnWidths.push_back(kDefaultColumnWidths[kColumnScore]);
        }
    }
    return stored;
}

}  // namespace

WindowPlacement TFMain::CurrentPlacement() const {
    WindowPlacement placement = restoredPlacement_;
    constexpr Qt::WindowStates kNotNormal =
        Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen;
    if (!(windowState() & kNotNormal)) {
        placement.x = pos().x();
        placement.y = pos().y();
        placement.width = width();
        placement.height = height();
    }
    std::vector<int> widths;
    for (std::size_t column = 0; column < kColumnCount; ++column) {
        const int index = static_cast<int>(column);
        if (!LVMsg->isColumnHidden(index)) {
            widths.push_back(LVMsg->columnWidth(index));
        } else if (restoredPlacement_.columnWidths.size() == kColumnCount) {
            widths.push_back(restoredPlacement_.columnWidths[column]);
        } else {
            widths.push_back(kDefaultColumnWidths[column]);
        }
    }
    placement.columnWidths = std::move(widths);
    return placement;
}

void TFMain::RestorePlacement() {
    const WindowPlacement stored = storedPlacement(session_->extensions());
    if (stored.width && stored.height) {
        QSize size(*stored.width, *stored.height);
        if (const QScreen* shownOn = screen()) {
            size = size.boundedTo(shownOn->availableGeometry().size());
        }
        resize(size);
    }
    if (stored.x && stored.y && seenOnAScreen(QRect(QPoint(*stored.x, *stored.y), size()))) {
        move(*stored.x, *stored.y);
    }
    columnsRemembered_ = !stored.columnWidths.empty();
    for (std::size_t column = 0; column < stored.columnWidths.size(); ++column) {
        LVMsg->setColumnWidth(static_cast<int>(column), stored.columnWidths[column]);
    }
    restoredPlacement_ = stored;
    restoredPlacement_ = CurrentPlacement();
}

void TFMain::RememberPlacement() {
    const WindowPlacement now = CurrentPlacement();
    if (now == restoredPlacement_) return;
    writeWindowPlacement(session_->extensions(), now);
    const Attempt saved = session_->saveExtensions();
    if (!saved.succeeded()) {
        std::fprintf(stderr, "postvane: %s\n",
                     saveFailedText(session_->extensionsPath(), saved).c_str());
    }
}

void TFMain::FitColumnsToFirstListing() {
    if (columnsRemembered_ || columnsFitted_ || LVMsg->topLevelItemCount() == 0) return;
    columnsFitted_ = true;
    // What the column's caption and rows need; the list has no public
    // question for it, only the resize to it.
    auto contentWidth = [&](int column) {
        const int before = LVMsg->columnWidth(column);
        LVMsg->resizeColumnToContents(column);
        const int content = LVMsg->columnWidth(column);
        LVMsg->setColumnWidth(column, before);
        return content;
    };
    // A marked row's picture needs room beside its text.
    LVMsg->setColumnWidth(kColumnDelete,
                          std::max(LVMsg->columnWidth(kColumnDelete), contentWidth(kColumnDelete)));
    ColumnRoom room;
    // A shown Score column sits after Why and needs its room as well.
    room.others = LVMsg->columnWidth(kColumnDelete) + LVMsg->columnWidth(kColumnFrom) +
                  LVMsg->columnWidth(kColumnSize) +
                  (LVMsg->isColumnHidden(kColumnScore) ? 0 : LVMsg->columnWidth(kColumnScore));
    room.date = LVMsg->columnWidth(kColumnDate);
    room.subject = LVMsg->columnWidth(kColumnSubject);
    room.why = LVMsg->columnWidth(kColumnWhy);
    room.available = LVMsg->viewport()->width();
    const bool whyShown = !LVMsg->isColumnHidden(kColumnWhy);
    const FittedColumns fitted = fitFirstListing(room, contentWidth(kColumnDate),
                                                 whyShown ? contentWidth(kColumnWhy) : 0, whyShown);
    LVMsg->setColumnWidth(kColumnDate, fitted.date);
    LVMsg->setColumnWidth(kColumnSubject, fitted.subject);
    if (whyShown) LVMsg->setColumnWidth(kColumnWhy, fitted.why);
}

}  // namespace postvane
