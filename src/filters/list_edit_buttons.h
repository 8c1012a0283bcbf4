#pragma once

#include <QPushButton>
#include <QVBoxLayout>

namespace postvane {

// The button column of the two list dialogs (domains, rules): Add, Edit and
// Delete at the top, OK (the default button) and Cancel at the bottom, each
// named after its component so tests find it. OK accepts and Cancel rejects
// the dialog; the three list buttons are left for the dialog to connect.
struct ListEditButtons {
    QPushButton* add;
    QPushButton* edit;
    QPushButton* remove;
    QPushButton* ok;
    QPushButton* cancel;
    QVBoxLayout* column;
};

// Makes the buttons as children of `dialog`; `column` is not yet in a layout.
ListEditButtons makeListEditButtons(QDialog* dialog);

}  // namespace postvane
