#pragma once

#include <QDialog>
#include <optional>
#include <string>
#include <string_view>

class QCheckBox;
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

    // Like ShowText for a message's first lines, with the Raw switch shown:
    // `readable` (UTF-8) is shown first, and the switch turns to `raw`, the
    // bytes as the server sent them, and back. With no readable text but
    // some raw bytes the viewer opens on them, so that it is never blank
    // for a message that has lines.
    void ShowMessageText(std::string_view caption, const std::string& readable,
                         const std::optional<std::string>& raw);

    // Enter or Escape in the text closes the viewer. Returns whether the key
    // was one of them.
    bool MMsgKeyDown(QKeyEvent* event);

    // Closes the viewer.
    void Button1Click();

    // Shows the raw bytes when the Raw switch is on, else the readable text.
    void CBRawClick();

    QPlainTextEdit* MMsg;
    QWidget* Panel1;
    QPushButton* Button1;
    QCheckBox* CBRaw;  // hidden unless ShowMessageText shows it

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showContent(const QString& text);

    QString readable_;
    QString raw_;
};

}  // namespace postvane
