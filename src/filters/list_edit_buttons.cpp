/*
 * Builds the button column that the list dialogs share, wires only OK and Cancel, and leaves
 * placing the column to the caller.
 */
#include "filters/list_edit_buttons.h"

#include <QDialog>

namespace postvane {
namespace {

constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;

// The dialog, as parent, owns the button and deletes it.
QPushButton* namedButton(QDialog* dialog, const QString& text, const char* name) {
    auto* button = new QPushButton(text, dialog);
    button->setObjectName(name);
    button->setMinimumSize(kButtonWidth, kButtonHeight);
    return button;
}

}  // namespace

ListEditButtons makeListEditButtons(QDialog* dialog) {
    // Filled by position, so the order must match the fields of ListEditButtons: the third,
    // BDelete, becomes `remove`.
    ListEditButtons buttons{
        namedButton(dialog, QObject::tr("&Add"), "BAdd"),
        namedButton(dialog, QObject::tr("&Edit"), "BEdit"),
        namedButton(dialog, QObject::tr("&Delete"), "BDelete"),
        namedButton(dialog, QObject::tr("&OK"), "BOk"),
        namedButton(dialog, QObject::tr("Cance&l"), "BCancel"),
        new QVBoxLayout,
    };
    buttons.ok->setDefault(true);
    QObject::connect(buttons.ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(buttons.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    buttons.column->addWidget(buttons.add);
    buttons.column->addWidget(buttons.edit);
    buttons.column->addWidget(buttons.remove);
    // The stretch takes the spare height, which keeps OK and Cancel at the bottom.
    buttons.column->addStretch();
    buttons.column->addWidget(buttons.ok);
    buttons.column->addWidget(buttons.cancel);
    return buttons;
}

}  // namespace postvane
