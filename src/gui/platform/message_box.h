#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace postvane {

// Message box styles: the button set in the low four bits, the icon above.
inline constexpr unsigned kButtonsOk = 0x00;
inline constexpr unsigned kButtonsOkCancel = 0x01;
inline constexpr unsigned kButtonsYesNoCancel = 0x03;
inline constexpr unsigned kButtonsYesNo = 0x04;
inline constexpr unsigned kButtonsMask = 0x0F;
inline constexpr unsigned kIconError = 0x10;
inline constexpr unsigned kIconQuestion = 0x20;
inline constexpr unsigned kIconExclamation = 0x30;
inline constexpr unsigned kIconInformation = 0x40;
inline constexpr unsigned kIconMask = 0xF0;

// The styles the program uses.
inline constexpr unsigned kStyleInformation = kIconInformation | kButtonsOk;     // 0x40
inline constexpr unsigned kStyleQuestion = kIconQuestion | kButtonsYesNo;        // 0x24
inline constexpr unsigned kStyleThreeWay = kIconQuestion | kButtonsYesNoCancel;  // 0x23
inline constexpr unsigned kStyleExclamation = kIconExclamation | kButtonsOk;     // 0x30

// The buttons a message box reports.
inline constexpr int kAnswerOk = 1;
inline constexpr int kAnswerCancel = 2;
inline constexpr int kAnswerYes = 6;
inline constexpr int kAnswerNo = 7;

// Only Yes is consent; No, Cancel and closing the box are refusal.
inline bool isConsent(int answer) {
    return answer == kAnswerYes;
}

// What closing a box of `style` (close box, Escape) answers: Cancel when the
// box has a Cancel button, No for a Yes/No box, otherwise OK.
int refusalAnswer(unsigned style);

// One message box as the program asks it; caption and text are core texts.
struct MessageBoxRequest {
    unsigned style = kStyleInformation;
    std::string caption;
    std::string text;
};

// Answers message boxes in place of the user (tests). Returning a button
// value answers the box without showing it; returning nullopt lets the real
// box run (through runModal, so a ModalHook sees it).
using MessageBoxAnswerer = std::function<std::optional<int>(const MessageBoxRequest&)>;

// Installs `answerer` (an empty one restores real boxes) and returns the one
// it replaces.
MessageBoxAnswerer setMessageBoxAnswerer(MessageBoxAnswerer answerer);

// Formats `format` with printf rules and the arguments that follow (at most
// kMessageBufferSize - 1 bytes; longer texts are cut, never overflowed),
// shows it in a modal message box of `style` with `caption` in front of the
// active window, and returns the button pressed: kAnswerOk, kAnswerCancel,
// kAnswerYes or kAnswerNo. Closing the box answers refusalAnswer(style).
int ShowMessageF(unsigned style, std::string_view caption, const char* format, ...);

// The same for a text that is shown as it is, without formatting.
int showMessage(unsigned style, std::string_view caption, std::string_view text);

}  // namespace postvane
