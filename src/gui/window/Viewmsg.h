#pragma once

#include <QDialog>
#include <optional>
#include <string>
#include <string_view>

class QKeyEvent;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace postvane {

// The message viewer: one message's first lines or its header block,
// read-only, in a modal dialog.
class TFViewMsg : public QDialog {
    Q_OBJECT
public:
    explicit TFViewMsg(QWidget* owner = nullptr);

    // Sets the caption and the whole content at once (CR LF and lone CR or
    // LF end lines; an absent content leaves the text empty), shows the
    // viewer modally and returns when it closes.
    void ShowText(std::string_view caption, const std::optional<std::string>& content);

    // Enter or Escape in the text closes the viewer. Returns whether the key
    // was one of them.
    bool MMsgKeyDown(QKeyEvent* event);

    // Closes the viewer.
    void Button1Click();

    QPlainTextEdit* MMsg;
    QWidget* Panel1;
    QPushButton* Button1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace postvane
