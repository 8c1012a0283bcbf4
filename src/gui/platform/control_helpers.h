#pragma once

class QAction;
class QMenu;
class QMenuBar;
class QTreeWidget;

namespace postvane {

// Makes a click anywhere in a row select the whole row, and the focus frame
// span all columns.
void SetFullRowSelect(QTreeWidget* listView);

// Gives the item, and every item below it in order (depth first), the help
// context `helpContext`. F1 on an open menu then opens the topic of the
// highlighted item.
void SetMenuHelpContext(QAction* item, int helpContext);
void SetMenuHelpContext(QMenu* menu, int helpContext);
void SetMenuHelpContext(QMenuBar* menuBar, int helpContext);

}  // namespace postvane
