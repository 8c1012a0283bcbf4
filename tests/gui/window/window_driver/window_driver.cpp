// A Qt generic plugin that plays the user in front of the real program, for
// the tests that start it as a process (QT_QPA_GENERIC_PLUGINS names it). It
// chooses the next account in the account selector by keyboard, once the
// window has loaded its accounts, and then tells on the standard error
// stream what the window shows, one line per state:
//   "driver: chose the next account"
//   "driver: listed"          the message list shows the server's messages
//   "driver: message box"     a message box waits for an answer
// The program knows nothing of it.
#include <QApplication>
#include <QComboBox>
#include <QGenericPlugin>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>

namespace {

constexpr int kPollMs = 10;

QWidget* mainWindow() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("FMain")) return window;
    }
    return nullptr;
}

void tell(const char* state) {
    std::fprintf(stderr, "driver: %s\n", state);
    std::fflush(stderr);
}

class WindowDriver : public QObject {
public:
    WindowDriver() {
        connect(&timer_, &QTimer::timeout, this, &WindowDriver::look);
        timer_.start(kPollMs);
    }

private:
    void look() {
        QWidget* window = mainWindow();
        if (window == nullptr) return;
        auto* selector = window->findChild<QComboBox*>(QStringLiteral("CBAcc"));
        if (!chosen_) {
            if (selector == nullptr || selector->count() < 2) return;
            selector->setFocus(Qt::TabFocusReason);
            chosen_ = true;
            tell("chose the next account");
            // From a call of its own: the choice runs the connection with
            // its modal loops, and a timer does not fire again while its
            // own call is still running.
            QTimer::singleShot(0, selector, [selector] {
                QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
                QCoreApplication::sendEvent(selector, &down);
            });
            return;
        }
        auto* list = window->findChild<QGroupBox*>(QStringLiteral("GBMsg"));
        if (!listed_ && list != nullptr && !list->title().isEmpty()) {
            listed_ = true;
            tell("listed");
        }
        if (!asking_ && qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr) {
            asking_ = true;
            tell("message box");
        }
    }

    QTimer timer_;
    bool chosen_ = false;
    bool listed_ = false;
    bool asking_ = false;
};

}  // namespace

class WindowDriverPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "window_driver.json")
public:
    QObject* create(const QString&, const QString&) override { return new WindowDriver; }
};

#include "window_driver.moc"
