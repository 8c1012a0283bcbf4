#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "core/desktop/help_topics.h"

class QTextBrowser;

namespace postvane {

// The help file the help window shows; set once at start-up (beside the
// program). Empty until set.
void setHelpFilePath(std::string path);
const std::string& helpFilePath();

// Opens the help file at `anchor` in place of the help window (tests). Gets
// the window the help belongs to and the anchor; returns whether help opened.
using HelpOpener = std::function<bool(QWidget* owner, const std::string& anchor)>;

// Installs `opener` (an empty one restores the help window) and returns the
// one it replaces.
HelpOpener setHelpOpener(HelpOpener opener);

// Gives `object` (a window, a widget, a menu or a menu item) a help context.
void setHelpContext(QObject* object, int helpContext);

// The help context of `object` or of its nearest parent that has one; 0 when
// none has.
int helpContextOf(const QObject* object);

// Opens the help window at the index or at help on help. `window` is the
// window asking; the help window stays usable while a modal dialog is in
// front. Returns 1 when the help window opened, 0 otherwise.
int ShowHelp(QWidget* window, HelpRequest request);

// Opens the help window at the topic of `helpContext` (the index for 0 and
// unknown contexts). Returns whether it opened.
bool showHelpTopic(QWidget* window, int helpContext);

// Makes F1 in `window` open the topic of the help context of the widget with
// the focus (or of the window). Safe to call more than once.
void enableHelpKey(QWidget* window);

// The help window: the help file in a browser, at one topic at a time. One
// exists per owner window at most; it is a child of that owner, so it closes
// with it.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* owner);

    // Loads the help file (again) and shows the topic `anchor`. When the file
    // cannot be read a short notice naming the file is shown instead.
    void showTopic(const std::string& anchor);

    // The anchor of the topic shown last.
    std::string anchor() const;

    QTextBrowser* Browser;

private:
    std::string anchor_;
};

// The help window of `owner`, or nullptr when it has none.
HelpWindow* findHelpWindow(QWidget* owner);

}  // namespace postvane
