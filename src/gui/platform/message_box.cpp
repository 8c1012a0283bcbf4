/*
 * Shows modal message boxes and reports the pressed button as one of the program's answer numbers.
 * ShowMessageF formats its text and passes it to showMessage, which asks the installed answerer
 * first and uses runMessageBox when there is none or it returns nullopt. runMessageBox translates
 * the style bits to Qt's icon and buttons, runs the box through runModal and translates the click
 * back.
 */
#include "gui/platform/message_box.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <cstdarg>
#include <utility>

#include "core/text/message_text.h"
#include "gui/platform/modal.h"
#include "gui/platform/qt_text.h"

namespace postvane {

namespace {

MessageBoxAnswerer& installedAnswerer() {
    static MessageBoxAnswerer answerer;
    return answerer;
}

// The icon and button bits are masked apart: style 0x24 gives 0x20 here, the question icon, and
// 0x04 in buttonsOf, Yes and No.
QMessageBox::Icon iconOf(unsigned style) {
    switch (style & kIconMask) {
        case kIconError:
            return QMessageBox::Critical;
        case kIconQuestion:
            return QMessageBox::Question;
        case kIconExclamation:
            return QMessageBox::Warning;
        case kIconInformation:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

// These cases have to agree with refusalAnswer: the button it names must be in the box, or
// runMessageBox finds no escape button to set.
QMessageBox::StandardButtons buttonsOf(unsigned style) {
    switch (style & kButtonsMask) {
        case kButtonsOkCancel:
            return QMessageBox::Ok | QMessageBox::Cancel;
        case kButtonsYesNoCancel:
            return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        case kButtonsYesNo:
            return QMessageBox::Yes | QMessageBox::No;
        default:
            return QMessageBox::Ok;
    }
}

QMessageBox::StandardButton standardButtonOf(int answer) {
    switch (answer) {
        case kAnswerCancel:
            return QMessageBox::Cancel;
        case kAnswerYes:
            return QMessageBox::Yes;
        case kAnswerNo:
            return QMessageBox::No;
        default:
            return QMessageBox::Ok;
    }
}

int answerOf(QMessageBox::StandardButton button, unsigned style) {
    switch (button) {
        case QMessageBox::Ok:
            return kAnswerOk;
        case QMessageBox::Cancel:
            return kAnswerCancel;
        case QMessageBox::Yes:
            return kAnswerYes;
        case QMessageBox::No:
            return kAnswerNo;
        default:
            return refusalAnswer(style);
    }
}

int runMessageBox(const MessageBoxRequest& request) {
    // A modal dialog in front is preferred as the parent, so that the box opens above it.
    QWidget* parent = QApplication::activeModalWidget();
    if (parent == nullptr) parent = QApplication::activeWindow();
    QMessageBox box(iconOf(request.style), decodeText(request.caption), decodeText(request.text),
                    buttonsOf(request.style), parent);
    box.setObjectName("MessageBox");
    // Without this Qt guesses the format, and a text containing markup such as <b> could be shown
    // as rich text.
    box.setTextFormat(Qt::PlainText);
    const int refusal = refusalAnswer(request.style);
    // The first button is the default, as in the program's other dialogs;
    // Escape and the close box press the refusal button.
    box.setDefaultButton(standardButtonOf((request.style & kButtonsMask) == kButtonsOk ||
                                                  (request.style & kButtonsMask) == kButtonsOkCancel
                                              ? kAnswerOk
                                              : kAnswerYes));
    box.setEscapeButton(box.button(standardButtonOf(refusal)));
    runModal(box);
    QAbstractButton* clicked = box.clickedButton();
    // No button was clicked when runModal refused to show the box, so that counts as a refusal: a
    // Yes/No box then answers kAnswerNo, 7.
    if (clicked == nullptr) return refusal;
    return answerOf(box.standardButton(clicked), request.style);
}

}  // namespace

// Also used as the fallback in answerOf, so a button without an answer number of its own counts as
// closing the box.
int refusalAnswer(unsigned style) {
    switch (style & kButtonsMask) {
        case kButtonsOkCancel:
        case kButtonsYesNoCancel:
            return kAnswerCancel;
        case kButtonsYesNo:
            return kAnswerNo;
        default:
            return kAnswerOk;
    }
}

MessageBoxAnswerer setMessageBoxAnswerer(MessageBoxAnswerer answerer) {
    return std::exchange(installedAnswerer(), std::move(answerer));
}

int showMessage(unsigned style, std::string_view caption, std::string_view text) {
    const MessageBoxRequest request{style, std::string(caption), std::string(text)};
    // The answerer is called through a copy, so it may install another one while it runs.
    if (MessageBoxAnswerer answerer = installedAnswerer()) {
        if (const std::optional<int> answer = answerer(request)) return *answer;
    }
    return runMessageBox(request);
}

int ShowMessageF(unsigned style, std::string_view caption, const char* format, ...) {
    // The finished text goes to showMessage, which does not format again, so a percent sign
    // brought in by an argument stays as it is.
    std::va_list arguments;
    va_start(arguments, format);
    const std::string text = formatMessageText(format, arguments);
    va_end(arguments);
    return showMessage(style, caption, text);
}

}  // namespace postvane
