#pragma once

#include <QDialog>
#include <QString>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace postvane {

// Bytes of a prompt's buffer that typed text may not use (the terminator and
// one spare byte), so a buffer of 200 bytes keeps 198.
inline constexpr std::size_t kPromptReservedBytes = 2;

// How many bytes of typed text a prompt buffer of `bufferSize` bytes keeps.
constexpr std::size_t promptKeptBytes(std::size_t bufferSize) {
    return bufferSize > kPromptReservedBytes ? bufferSize - kPromptReservedBytes : 0;
}

// The one-line prompt: a caption, one line of prompt text, one edit field,
// OK and Cancel.
class TFEdit : public QDialog {
    Q_OBJECT
public:
    explicit TFEdit(QWidget* owner = nullptr);

    QWidget* Panel2;
    QLabel* LBPrompt;
    QLineEdit* EdString;
    QFrame* Panel1;
    QPushButton* BOk;
    QPushButton* BCancel;
};

// One prompt as the program asks it (core texts).
struct PromptRequest {
    std::string caption;
    std::string prompt;
    int helpContext = 0;
    std::string initialText;
    std::size_t bufferSize = 0;
};

// How a prompt was closed: with OK and the typed text, or cancelled.
struct PromptReply {
    bool confirmed = false;
    QString typed;
};

// Answers prompts in place of the user (tests). A reply answers the prompt
// without showing it, and the typed text is kept exactly as typing it into
// the real prompt would keep it; nullopt lets the real TFEdit run (through
// runModal, so a ModalHook sees it).
using PromptAnswerer = std::function<std::optional<PromptReply>(const PromptRequest&)>;

// Installs `answerer` (an empty one restores the real prompt) and returns the
// one it replaces.
PromptAnswerer setPromptAnswerer(PromptAnswerer answerer);

// Asks for one line of text with `caption`, `prompt` and help context
// `helpContext` (F1 opens its topic), starting from `text`. On OK `text`
// becomes the typed text as typed (nothing trimmed), encoded as UTF-8 and cut
// at a character boundary to at most promptKeptBytes(bufferSize) bytes, and
// the result is true. On Cancel, Escape or the close box `text` is left as it
// was and the result is false.
bool promptForText(std::string_view caption, std::string_view prompt, int helpContext,
                   std::string& text, std::size_t bufferSize);

}  // namespace postvane
