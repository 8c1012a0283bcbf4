/*
 * Keeps a tray icon in step with two things, whether it is wanted and whether a tray exists, and
 * draws the count of new messages on it. While it is wanted, a timer polls for the tray, and each
 * change found shows or hides the icon and is announced once. Counts and picture are independent
 * of this: they can be set while the icon is hidden, and a change of either redraws it from the
 * stored picture and total. Menu entries and clicks are only passed on as signals.
 */
#include "gui/watch/watch_tray.h"

#include <QAction>
#include <QFont>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <utility>

#include "core/text/own_texts.h"
#include "gui/platform/qt_text.h"

namespace postvane {
namespace {

// The icon's picture with the count on it, and past it a plus.
constexpr int kBadgePixels = 64;
constexpr int kLargestBadgeCount = 99;

// One probe serves all trays of the process; it is built on first use and starts empty.
TrayProbe& trayProbe() {
    static TrayProbe probe;
    return probe;
}

bool trayIsThere() {
    // An empty std::function tests false, and Qt is asked instead.
    if (const TrayProbe& probe = trayProbe()) return probe();
    return QSystemTrayIcon::isSystemTrayAvailable();
}

// `plain`, with `count` on a badge in its corner when not 0.
QIcon countedIcon(QIcon plain, int count) {
    // Without a badge the icon keeps all its sizes; a badged one is made from a single pixmap.
    if (count == 0) return plain;
    QPixmap pixmap = plain.pixmap(kBadgePixels, kBadgePixels);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The badge fills the lower right corner: it starts at 64 * 0.42 = 26.88 and is 37.12 wide and
    // high, so it ends at the edge, 64.
    const QRectF badge(kBadgePixels * 0.42, kBadgePixels * 0.42, kBadgePixels * 0.58,
                       kBadgePixels * 0.58);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xd0, 0x2c, 0x2c));
    painter.drawEllipse(badge);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(kBadgePixels / 3);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(badge, Qt::AlignCenter,
                     count > kLargestBadgeCount ? QStringLiteral("+") : QString::number(count));
    // Ended by hand, as the painter would otherwise still be active on the pixmap while the icon
    // copies it.
    painter.end();
    return QIcon(pixmap);
}

}  // namespace

TrayProbe setTrayProbe(TrayProbe probe) {
    return std::exchange(trayProbe(), std::move(probe));
}

// A QMenu takes only a widget as its parent, and this is a plain QObject, so the menu is made
// without one.
WatchTray::WatchTray(QObject* parent)
    : QObject(parent), icon_(new QSystemTrayIcon(this)), menu_(new QMenu) {
    menu_->setObjectName("PopupTray");
    OpenWindow1 = menu_->addAction(uiText(OwnText::TrayOpenWindow));
    OpenWindow1->setObjectName("OpenWindow1");
    CheckNow1 = menu_->addAction(uiText(OwnText::TrayCheckNow));
    CheckNow1->setObjectName("CheckNow1");
    menu_->addSeparator();
    Quit1 = menu_->addAction(uiText(OwnText::TrayQuit));
    Quit1->setObjectName("Quit1");
    connect(OpenWindow1, &QAction::triggered, this, &WatchTray::openWindowRequested);
    connect(CheckNow1, &QAction::triggered, this, &WatchTray::checkNowRequested);
    connect(Quit1, &QAction::triggered, this, &WatchTray::quitRequested);
    icon_->setContextMenu(menu_);
    programIcon_ = QGuiApplication::windowIcon();
    icon_->setIcon(countedIcon(programIcon_, 0));
    icon_->setToolTip(uiText(OwnText::TrayNothingNew));
    connect(icon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason why) {
                // A click on the icon itself opens the window; the menu has the rest.
                if (why == QSystemTrayIcon::Trigger || why == QSystemTrayIcon::DoubleClick) {
                    emit openWindowRequested();
                }
            });
    lookTimer_.setInterval(kTrayLookInterval);
    connect(&lookTimer_, &QTimer::timeout, this, &WatchTray::lookAtTray);
}

WatchTray::~WatchTray() {
    // The menu has no parent: the icon only borrows it.
    delete menu_;
}

void WatchTray::setWanted(bool wanted) {
    // BackgroundWatch calls this on every reload; without the check each call would restart the
    // timer and put off its next look.
    if (wanted == wanted_) return;
    wanted_ = wanted;
    if (!wanted_) {
        lookTimer_.stop();
        icon_->hide();
        // The flag is cleared before the signal, so a slot that asks available() already gets
        // false.
        if (std::exchange(available_, false)) emit availabilityChanged(false);
        return;
    }
    lookTimer_.start();
    // The first look comes at once, not after a whole interval.
    lookAtTray();
}

void WatchTray::lookAtTray() {
    // Others may call this at any time; an icon nobody wants must stay hidden even where a tray
    // is.
    if (!wanted_) return;
    const bool there = trayIsThere();
    if (there == available_) return;
    available_ = there;
    if (available_) {
        showIcon();
    } else {
        icon_->hide();
    }
    emit availabilityChanged(available_);
}

void WatchTray::showIcon() {
    // Shown again from hidden, the icon is embedded in (or registered with)
    // the tray that is there now.
    icon_->hide();
    icon_->show();
}

// Two accounts with 2 and 3 new messages give a total of 5 and a tip of three lines; a single
// account gives the first line only, and an empty list counts as nothing new.
void WatchTray::setCounts(const std::vector<TrayCount>& counts) {
    total_ = 0;
    for (const TrayCount& count : counts) total_ += count.newKept;
    QString tip = total_ == 0 ? uiText(OwnText::TrayNothingNew)
                              : uiText(OwnText::TrayNewCount, {std::to_string(total_)});
    if (counts.size() > 1) {
        for (const TrayCount& count : counts) {
            tip += QLatin1Char('\n');
            tip += uiText(OwnText::TrayAccountLine, {count.account, std::to_string(count.newKept)});
        }
    }
    icon_->setToolTip(tip);
    icon_->setIcon(countedIcon(programIcon_, total_));
}

void WatchTray::setProgramIcon(const QIcon& icon) {
    // The picture is stored without a badge, so each redraw starts clean and no badge is painted
    // over an older one.
    programIcon_ = icon;
    icon_->setIcon(countedIcon(programIcon_, total_));
}

QString WatchTray::toolTip() const {
    return icon_->toolTip();
}

}  // namespace postvane
