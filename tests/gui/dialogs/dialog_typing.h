#pragma once

#include <QLineEdit>
#include <QTest>
#include <QWidget>

namespace postvane::test {

// Replaces the whole text of `edit` by typing `text` over a selection of
// everything, one key at a time (characters beyond ASCII as keys that carry
// their text, since they have no key code of their own). An empty `text`
// deletes the selection.
inline void typeOver(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    if (text.isEmpty()) QTest::keyClick(edit, Qt::Key_Delete);
    for (QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(edit, c.toLatin1());
        } else {
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

// The widget that Tab moves the focus to from `widget`.
inline QWidget* nextTabStop(QWidget* widget) {
    QWidget* next = widget->nextInFocusChain();
    while (next != widget && !(next->focusPolicy() & Qt::TabFocus)) next = next->nextInFocusChain();
    return next;
}

}  // namespace postvane::test
