#pragma once

#include <QIcon>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace postvane {

// How often the tray's coming and going is looked at while it is wanted (no
// signal tells it).
inline constexpr std::chrono::seconds kTrayLookInterval{10};

// What the tray tells of one watched account: the new messages its checks
// found and the filters keep, which the user has not listed yet.
struct TrayCount {
    std::string account;  // its description
    int newKept = 0;
};

// Whether a tray (a status-notifier host, or an XEmbed tray) is there to show
// an icon; QSystemTrayIcon::isSystemTrayAvailable unless a test put another
// in (an empty one restores it). Returns the one it replaces.
using TrayProbe = std::function<bool()>;
TrayProbe setTrayProbe(TrayProbe probe);

// The tray icon of background checks: the count of new kept messages on the
// icon and in its tool tip, and a menu to open the window, check now and
// quit. Plain desktops have no tray; then nothing shows, and `available`
// says so. While it is wanted it follows the tray appearing and going
// (availabilityChanged), and shows the icon again when a tray comes back.
class WatchTray : public QObject {
    Q_OBJECT
public:
    explicit WatchTray(QObject* parent = nullptr);
    ~WatchTray() override;

    // Shows the icon (where a tray is) while `wanted`, and follows the tray.
    void setWanted(bool wanted);
    bool wanted() const { return wanted_; }
    // A tray is there, and the icon shows in it while wanted.
    bool available() const { return available_; }
    // The counts of the watched accounts; the tool tip names each account
    // only when there are several.
    void setCounts(const std::vector<TrayCount>& counts);
    // The picture the icon shows (the count is drawn on it); the
    // application's window icon until one is set.
    void setProgramIcon(const QIcon& icon);
    // Looks whether the tray came or went, now (the timer does it too).
    void lookAtTray();

    QString toolTip() const;
    QMenu* menu() const { return menu_; }
    QAction* OpenWindow1 = nullptr;
    QAction* CheckNow1 = nullptr;
    QAction* Quit1 = nullptr;

signals:
    void openWindowRequested();
    void checkNowRequested();
    void quitRequested();
    void availabilityChanged(bool available);

private:
    void showIcon();

    QSystemTrayIcon* icon_;
    QIcon programIcon_;
    QMenu* menu_;
    QTimer lookTimer_;
    bool wanted_ = false;
    bool available_ = false;
    int total_ = 0;
};

}  // namespace postvane
