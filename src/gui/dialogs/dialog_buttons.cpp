/*
 * Makes the standard buttons for dialogs and connects OK and Cancel. Each maker returns the button
 * pointers with a layout already holding them; the calling dialog adds that layout to its own and
 * connects any remaining buttons.
 */
#include "gui/dialogs/dialog_buttons.h"

#include <QDialog>

namespace postvane {
namespace {

constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;

QPushButton* namedButton(QDialog* dialog, const QString& text, const char* name) {
    auto* button = new QPushButton(text, dialog);
    button->setObjectName(name);
    button->setMinimumSize(kButtonWidth, kButtonHeight);
    return button;
}

// Marks OK as the default for Enter. The others are auto-default as children of a dialog, so Enter
// on a focused one presses that one instead.
void acceptOrReject(QDialog* dialog, QPushButton* ok, QPushButton* cancel) {
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

}  // namespace

OkCancelButtons makeOkCancelButtons(QDialog* dialog) {
    // Braced initializers run from left to right, so OK is created before Cancel and comes first
    // in the default tab order.
    OkCancelButtons buttons{
        namedButton(dialog, QObject::tr("&OK"), "BOk"),
        namedButton(dialog, QObject::tr("Cance&l"), "BCancel"),
        new QHBoxLayout,
    };
    acceptOrReject(dialog, buttons.ok, buttons.cancel);
    buttons.row->addStretch();
    buttons.row->addWidget(buttons.ok);
    buttons.row->addWidget(buttons.cancel);
    return buttons;
}

ListEditButtons makeListEditButtons(QDialog* dialog) {
    // The entries must follow the member order of ListEditButtons: five have the same type, so a
    // swap would compile and mix up the buttons.
    ListEditButtons buttons{
        namedButton(dialog, QObject::tr("&Add"), "BAdd"),
        namedButton(dialog, QObject::tr("&Edit"), "BEdit"),
        namedButton(dialog, QObject::tr("&Delete"), "BDelete"),
        namedButton(dialog, QObject::tr("&OK"), "BOk"),
        namedButton(dialog, QObject::tr("Cance&l"), "BCancel"),
        new QVBoxLayout,
    };
    acceptOrReject(dialog, buttons.ok, buttons.cancel);
    buttons.column->addWidget(buttons.add);
    buttons.column->addWidget(buttons.edit);
    buttons.column->addWidget(buttons.remove);
    buttons.column->addStretch();
    buttons.column->addWidget(buttons.ok);
    buttons.column->addWidget(buttons.cancel);
    return buttons;
}

}  // namespace postvane
