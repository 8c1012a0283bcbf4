#pragma once

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace postvane {

// The OK (default) and Cancel buttons of the filter dialogs, right-aligned in
// `row`, named BOk and BCancel; OK accepts and Cancel rejects the dialog.
struct OkCancelButtons {
    QPushButton* ok;
    QPushButton* cancel;
    QHBoxLayout* row;
};

// Makes the buttons as children of `dialog`; `row` is not yet in a layout.
OkCancelButtons makeOkCancelButtons(QDialog* dialog);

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
