/*
 * Sets whole-row selection on a tree list and spreads one help context over a menu tree. The
 * SetMenuHelpContext overloads work as a recursion: a bar visits its actions, an action enters its
 * submenu, and a menu visits its own actions. Each menu reached also gets one event filter, which
 * answers F1 from the stored contexts.
 */
#include "gui/platform/control_helpers.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTreeWidget>

#include "gui/platform/help.h"

namespace postvane {

namespace {

constexpr const char* kMenuHelpKeyName = "MenuHelpKey";

// F1 on an open menu: closes the open menus and shows the topic of the
// highlighted item (or of the menu).
class MenuHelpKey : public QObject {
public:
    // The menu is the parent, so the filter is deleted with it and menu_ stays valid for the
    // filter's working life.
    explicit MenuHelpKey(QMenu* menu) : QObject(menu), menu_(menu) {
        setObjectName(kMenuHelpKeyName);
        menu->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != menu_ || event->type() != QEvent::KeyPress ||
            static_cast<QKeyEvent*>(event)->key() != Qt::Key_F1) {
            return false;
        }
        // The context and the window are worked out before the popups close, because closing a
        // menu can clear its active action.
        QAction* active = menu_->activeAction();
        const int context = helpContextOf(active != nullptr ? static_cast<QObject*>(active)
                                                            : static_cast<QObject*>(menu_));
        QWidget* window = menu_->parentWidget() != nullptr ? menu_->parentWidget()->window()
                                                           : QApplication::activeWindow();
        while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        showHelpTopic(window, context);
        return true;
    }

private:
    QMenu* menu_;
};

}  // namespace

void SetFullRowSelect(QTreeWidget* listView) {
    if (listView == nullptr) return;
    listView->setSelectionBehavior(QAbstractItemView::SelectRows);
    listView->setAllColumnsShowFocus(true);
}

void SetMenuHelpContext(QAction* item, int helpContext) {
    if (item == nullptr) return;
    setHelpContext(item, helpContext);
    if (QMenu* menu = item->menu()) SetMenuHelpContext(menu, helpContext);
}

void SetMenuHelpContext(QMenu* menu, int helpContext) {
    if (menu == nullptr) return;
    setHelpContext(menu, helpContext);
    setHelpContext(menu->menuAction(), helpContext);
    // Setting a context again replaces the number but keeps the filter already there, found by its
    // object name.
    if (menu->findChild<QObject*>(kMenuHelpKeyName, Qt::FindDirectChildrenOnly) == nullptr) {
        new MenuHelpKey(menu);
    }
    for (QAction* item : menu->actions()) {
        // An action whose menu is this same menu is skipped, since following it would recurse
        // without end.
        if (item->menu() != menu) SetMenuHelpContext(item, helpContext);
    }
}

void SetMenuHelpContext(QMenuBar* menuBar, int helpContext) {
    if (menuBar == nullptr) return;
    setHelpContext(menuBar, helpContext);
    for (QAction* item : menuBar->actions()) SetMenuHelpContext(item, helpContext);
}

}  // namespace postvane
