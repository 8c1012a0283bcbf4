#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTreeWidget>
#include <cstdlib>

namespace postvane::test {

// Where a click on a check box or radio button lands, from its left edge.
inline constexpr int kIndicatorOffset = 8;

// Clicks row `row` of a list box or list view the way a user would, with
// the mouse on the row.
inline void clickRow(QListWidget* list, int row) {
    QListWidgetItem* item = list->item(row);
    ASSERT_NE(item, nullptr) << "no row " << row;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

inline void clickRow(QTreeWidget* list, int row) {
    QTreeWidgetItem* item = list->topLevelItem(row);
    ASSERT_NE(item, nullptr) << "no row " << row;
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

// Clicks a button (or any widget) with the mouse.
inline void click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton);
}

// Clicks a check box or radio button on its indicator: a click beside its
// label, in the empty part of a wide button, does nothing.
inline void clickIndicator(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(kIndicatorOffset, button->height() / 2));
}

// Types `text` into `widget` one character at a time, any character
// included (QTest::keyClicks knows only ASCII).
inline void typeText(QWidget* widget, const QString& text) {
    for (const QChar character : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(character));
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

// Replaces the text of an edit, or of a combo box's edit, the way a user
// would: select all, type.
inline void retype(QWidget* input, const QString& text) {
    if (auto* box = qobject_cast<QComboBox*>(input)) input = box->lineEdit();
    input->setFocus();
    QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
    typeText(input, text);
}

// The running dialog as the form class `Form`; fails the test when it is
// another dialog.
template <typename Form>
Form& formOf(QDialog& dialog) {
    auto* form = qobject_cast<Form*>(&dialog);
    if (form == nullptr) {
        ADD_FAILURE() << "another dialog: " << dialog.objectName().toStdString();
        std::abort();
    }
    return *form;
}

}  // namespace postvane::test
