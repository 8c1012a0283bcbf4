/*
 * Asks for one line of text, either through an installed answerer or through a small modal form.
 * promptForText offers the request to the answerer first and builds the form only when there is
 * none or it gives no reply. Both routes produce a PromptReply, so confirmation and the byte limit
 * are handled in one place.
 */
#include "gui/dialogs/text_prompt.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <utility>

#include "gui/platform/help.h"
#include "gui/platform/modal.h"
#include "gui/platform/qt_text.h"

namespace postvane {

namespace {

constexpr int kClientWidth = 374;
constexpr int kClientHeight = 109;
constexpr int kPromptPanelHeight = 61;
constexpr int kButtonWidth = 89;
constexpr int kButtonHeight = 25;

PromptAnswerer& installedAnswerer() {
    // Created on first use, so an answerer can be installed at any time, and shared by all later
    // calls.
    static PromptAnswerer answerer;
    return answerer;
}

}  // namespace

TFEdit::TFEdit(QWidget* owner) : QDialog(owner) {
    setObjectName("FEdit");
    setWindowTitle(QStringLiteral("Edit"));

    Panel2 = new QWidget(this);
    Panel2->setObjectName("Panel2");
    Panel2->setMinimumHeight(kPromptPanelHeight);
    LBPrompt = new QLabel(Panel2);
    LBPrompt->setObjectName("LBPrompt");
    EdString = new QLineEdit(Panel2);
    EdString->setObjectName("EdString");
    LBPrompt->setTextFormat(Qt::PlainText);
    auto* promptLayout = new QVBoxLayout(Panel2);
    promptLayout->addWidget(LBPrompt);
    promptLayout->addWidget(EdString);

    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    // The style's icons carry their own disabled look, like a two-image glyph.
    BOk = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), tr("O&K"), Panel1);
    BOk->setObjectName("BOk");
    // Enter in the text field then presses OK.
    BOk->setDefault(true);
    BCancel = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), tr("&Cancel"),
                              Panel1);
    BCancel->setObjectName("BCancel");
    for (QPushButton* button : {BOk, BCancel}) button->setMinimumSize(kButtonWidth, kButtonHeight);
    auto* buttonLayout = new QHBoxLayout(Panel1);
    buttonLayout->addStretch();
    buttonLayout->addWidget(BOk);
    buttonLayout->addStretch();
    buttonLayout->addWidget(BCancel);
    buttonLayout->addStretch();
    connect(BOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(BCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel2);
    // The stretch gives extra height to the button panel; the prompt panel stays near its natural
    // size.
    layout->addWidget(Panel1, 1);
    resize(kClientWidth, kClientHeight);
    EdString->setFocus();
    enableHelpKey(this);
}

PromptAnswerer setPromptAnswerer(PromptAnswerer answerer) {
    // The previous answerer goes back to the caller, who can install it again when done.
    return std::exchange(installedAnswerer(), std::move(answerer));
}

bool promptForText(std::string_view caption, std::string_view prompt, int helpContext,
                   std::string& text, std::size_t bufferSize) {
    std::optional<PromptReply> reply;
    // Works on a copy, so an answerer that replaces itself while running does not destroy the
    // object being called.
    if (PromptAnswerer answerer = installedAnswerer()) {
        reply = answerer(PromptRequest{std::string(caption), std::string(prompt), helpContext, text,
                                       bufferSize});
    }
    // An answerer may decline by returning no reply, and the user is then asked after all.
    if (!reply) {
        TFEdit form;
        form.setWindowTitle(decodeText(caption));
        form.LBPrompt->setText(decodeText(prompt));
        form.EdString->setText(decodeText(text));
        setHelpContext(&form, helpContext);
        const bool confirmed = runModal(form) == QDialog::Accepted;
        reply = PromptReply{confirmed, form.EdString->text()};
    }
    // Leaves the caller's text untouched when the prompt was not confirmed.
    if (!reply->confirmed) return false;
    // The limit applies to encoded bytes, not characters, and holds for an answerer's reply as
    // well as for typed text.
    text = encodeText(reply->typed, promptKeptBytes(bufferSize));
    return true;
}

}  // namespace postvane
