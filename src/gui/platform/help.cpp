/*
 * Stores help contexts as a dynamic property on objects and opens help at the matching topic.
 * ShowHelp and showHelpTopic turn a request or a context into an anchor, and both go on to
 * openHelp, which picks an owner window and then calls the installed opener or reuses or creates
 * the owner's HelpWindow. The file path and the opener are shared by the whole program; a topic
 * shown while the path is empty gives a notice instead.
 */
#include "gui/platform/help.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QKeySequence>
#include <QShortcut>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <utility>

#include "gui/platform/qt_text.h"

namespace postvane {

namespace {

constexpr const char* kHelpContextProperty = "postvaneHelpContext";
constexpr const char* kHelpKeyName = "HelpKey";
constexpr int kHelpWindowWidth = 640;
constexpr int kHelpWindowHeight = 480;

std::string& installedPath() {
    static std::string path;
    return path;
}

HelpOpener& installedOpener() {
    static HelpOpener opener;
    return opener;
}

// The window a help window must belong to so that a modal dialog in front
// does not block it: that dialog, when there is one.
QWidget* helpOwner(QWidget* window) {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (window != nullptr) return window->window();
    return QApplication::activeWindow();
}

bool openHelp(QWidget* window, const std::string& anchor) {
    QWidget* owner = helpOwner(window);
    // The opener is asked before the null check, so it can be called with a null owner. The real
    // window needs one, as findHelpWindow searches the owner's children.
    if (HelpOpener opener = installedOpener()) return opener(owner, anchor);
    if (owner == nullptr) return false;
    HelpWindow* help = findHelpWindow(owner);
    if (help == nullptr) help = new HelpWindow(owner);
    help->showTopic(anchor);
    help->show();
    help->raise();
    help->activateWindow();
    return true;
}

}  // namespace

void setHelpFilePath(std::string path) {
    installedPath() = std::move(path);
}

const std::string& helpFilePath() {
    return installedPath();
}

HelpOpener setHelpOpener(HelpOpener opener) {
    return std::exchange(installedOpener(), std::move(opener));
}

void setHelpContext(QObject* object, int helpContext) {
    if (object != nullptr) object->setProperty(kHelpContextProperty, helpContext);
}

// A stored 0 also ends the climb, because the property is then valid: a button with 0 in a dialog
// with 12 gives 0, while a button with none gives 12.
int helpContextOf(const QObject* object) {
    for (; object != nullptr; object = object->parent()) {
        const QVariant value = object->property(kHelpContextProperty);
        if (value.isValid()) return value.toInt();
    }
    return 0;
}

int ShowHelp(QWidget* window, HelpRequest request) {
    return openHelp(window, helpRequestAnchor(request)) ? 1 : 0;
}

bool showHelpTopic(QWidget* window, int helpContext) {
    return openHelp(window, helpTopicAnchor(helpContext));
}

void enableHelpKey(QWidget* window) {
    // Two shortcuts on the same key in one window would be ambiguous to Qt and neither would fire
    // activated, so an existing one is looked up by name first.
    if (window == nullptr ||
        window->findChild<QShortcut*>(kHelpKeyName, Qt::FindDirectChildrenOnly) != nullptr) {
        return;
    }
    auto* key = new QShortcut(QKeySequence(Qt::Key_F1), window);
    key->setObjectName(kHelpKeyName);
    key->setContext(Qt::WindowShortcut);
    // The focus is read when F1 is pressed, not when the key is set up, so one shortcut serves
    // every widget in the window.
    QObject::connect(key, &QShortcut::activated, window, [window] {
        const QWidget* focus = window->focusWidget();
        showHelpTopic(window, helpContextOf(focus != nullptr ? focus : window));
    });
}

HelpWindow::HelpWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName("HelpWindow");
    // Closing deletes the window, so a later request builds a new one for the same owner.
    setAttribute(Qt::WA_DeleteOnClose);
    Browser = new QTextBrowser(this);
    Browser->setObjectName("Browser");
    Browser->setOpenExternalLinks(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Browser);
    resize(kHelpWindowWidth, kHelpWindowHeight);
}

void HelpWindow::showTopic(const std::string& anchor) {
    anchor_ = anchor;
    const QString path = decodeText(helpFilePath());
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isReadable()) {
        setWindowTitle(uiText(OwnText::HelpCaption));
        Browser->setPlainText(uiText(OwnText::HelpFileMissing, {helpFilePath()}));
        return;
    }
    QUrl url = QUrl::fromLocalFile(file.absoluteFilePath());
    // The topic travels as the URL fragment, which makes the browser scroll to that anchor after
    // loading.
    url.setFragment(decodeText(anchor));
    Browser->setSource(url);
    setWindowTitle(Browser->documentTitle());
}

std::string HelpWindow::anchor() const {
    return anchor_;
}

// The empty name matches a help window of whatever name. Only direct children count, so one
// belonging to a nested dialog is not taken for the owner's.
HelpWindow* findHelpWindow(QWidget* owner) {
    if (owner == nullptr) return nullptr;
    return owner->findChild<HelpWindow*>(QString(), Qt::FindDirectChildrenOnly);
}

}  // namespace postvane
