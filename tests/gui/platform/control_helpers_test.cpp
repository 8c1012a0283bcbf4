/*
 * Runs the event pump, the row selection helper and the menu help helper against live Qt objects.
 * The pump tests post events to a counting object and look at how many arrive, while the other two
 * set up a list or a menu tree, apply the helper and read the outcome back.
 */
#include "gui/platform/control_helpers.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTreeWidget>

#include "gui/platform/event_pump.h"
#include "gui/platform/help.h"

namespace postvane {
namespace {

// Counts the events it receives and, when asked, posts itself another one
// each time, so that its queue never runs dry.
class EventCounter : public QObject {
public:
    bool event(QEvent* event) override {
        // Qt may send this object events of its own; they go to the base class so that only posted
        // User events are counted.
        if (event->type() != QEvent::User) return QObject::event(event);
        ++received;
        if (repost) QCoreApplication::postEvent(this, new QEvent(QEvent::User));
        return true;
    }
    int received = 0;
    bool repost = false;
};

TEST(PumpOneMessage, DeliversWaitingEventsAndReturnsAtOnceWhenThereAreNone) {
    // Events left over from earlier work would make the next call return true, so the queue is
    // emptied first.
    while (PumpOneMessage()) {
    }
    EXPECT_FALSE(PumpOneMessage());

    EventCounter counter;
    QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
    EXPECT_TRUE(PumpOneMessage());
    EXPECT_EQ(counter.received, 1);
}

TEST(PumpOneMessage, ReturnsEvenWhenHandlersKeepPostingEvents) {
    EventCounter counter;
    counter.repost = true;
    QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
    EXPECT_TRUE(PumpOneMessage());
    // How many events one call delivers is left open; what matters is that the call returns
    // although the queue is never empty.
    EXPECT_GE(counter.received, 1);
    // Reposting must stop before the loop below, which would otherwise never find an empty queue
    // and never end.
    counter.repost = false;
    while (PumpOneMessage()) {
    }
}

TEST(SetFullRowSelect, AClickOnAnyCellSelectsTheWholeRow) {
    QTreeWidget list;
    list.setColumnCount(3);
    list.setRootIsDecorated(false);
    auto* row = new QTreeWidgetItem(&list, QStringList{"x", "bob@example.com", "1.0 Kb"});
    SetFullRowSelect(&list);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // The click lands in the third cell, so the rest of the row can only become selected through
    // the row behaviour.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                      list.visualRect(list.model()->index(0, 2)).center());
    EXPECT_TRUE(row->isSelected());
    EXPECT_TRUE(list.selectionModel()->isRowSelected(0, {}));
    EXPECT_TRUE(list.allColumnsShowFocus());
}

TEST(SetMenuHelpContext, ReachesEveryItemBelowTheRootDepthFirst) {
    QObject holder;  // owns the items, so no context comes from a parent
    QMenuBar bar;
    QMenu file("&File");
    QMenu recent("&Recent");
    auto* open = new QAction("&Open Connection", &holder);
    auto* old = new QAction("old", &holder);
    auto* exit = new QAction("&Exit", &holder);
    file.addAction(open);
    file.addMenu(&recent);
    recent.addAction(old);
    file.addAction(exit);
    bar.addMenu(&file);
    SetMenuHelpContext(&bar, kHelpContextMain);
    // The menu actions that open the File and Recent submenus are items too, so they are checked
    // beside the plain ones.
    for (QObject* item :
         {static_cast<QObject*>(open), static_cast<QObject*>(old), static_cast<QObject*>(exit),
          static_cast<QObject*>(file.menuAction()), static_cast<QObject*>(recent.menuAction())}) {
        EXPECT_EQ(helpContextOf(item), kHelpContextMain) << item->objectName().toStdString();
    }
    EXPECT_EQ(helpContextOf(&recent), kHelpContextMain);
}

}  // namespace
}  // namespace postvane
