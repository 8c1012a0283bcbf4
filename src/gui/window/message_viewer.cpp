/*
 * Shows a text in a small modal dialog of fixed size. ShowText displays one content, while
 * ShowMessageText keeps a readable and a raw form that the Raw switch exchanges through
 * CBRawClick. Both end in showContent, which fills the box, and then in runModal, so the text is
 * in place before the dialog appears. Keys pressed in the text box pass through eventFilter first,
 * which lets Enter and Escape close the viewer.
 */
#include "gui/window/message_viewer.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/platform/help.h"
#include "gui/platform/modal.h"
#include "gui/platform/qt_text.h"

namespace postvane {

namespace {

constexpr int kClientWidth = 357;
constexpr int kClientHeight = 176;
constexpr int kButtonPanelHeight = 41;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;

// The content with every line end (CR LF, CR, LF) made a single LF.
QString withPlainLineEnds(const std::string& content) {
    QString text = decodeText(content);
    // The pairs must go first: if lone CRs were replaced before them, CR LF would become two LFs
    // and each such line would be followed by an empty one.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

}  // namespace

TFViewMsg::TFViewMsg(QWidget* owner) : QDialog(owner) {
    setObjectName("FViewMsg");
    setWindowTitle(QStringLiteral("View Message"));

    MMsg = new QPlainTextEdit(this);
    MMsg->setObjectName("MMsg");
    MMsg->setReadOnly(true);
    // Read-only but with a caret, so that the keyboard can move through text
    // that does not fit: the box has no scroll bars.
    MMsg->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    MMsg->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    MMsg->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MMsg->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The text box holds the focus, so its key presses reach it before the dialog; the filter sees
    // them earlier still.
    MMsg->installEventFilter(this);

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFixedHeight(kButtonPanelHeight);
    Button1 = new QPushButton(tr("&OK"), Panel1);
    Button1->setObjectName("Button1");
    Button1->setMinimumSize(kButtonWidth, kButtonHeight);
    // The switch comes after the button in the tab order, at the panel's
    // left so that the button stays in the middle.
    CBRaw = new QCheckBox(uiText(OwnText::RawCheckBox), Panel1);
    CBRaw->setObjectName("CBRaw");
    CBRaw->setToolTip(uiText(OwnText::RawToolTip));
    CBRaw->hide();
    auto* buttonLayout = new QGridLayout(Panel1);
    // Both widgets share the grid's single cell and differ only in alignment, so showing or hiding
    // the switch does not shift the button.
    buttonLayout->addWidget(CBRaw, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    buttonLayout->addWidget(Button1, 0, 0, Qt::AlignHCenter | Qt::AlignVCenter);
    connect(Button1, &QPushButton::clicked, this, &TFViewMsg::Button1Click);
    connect(CBRaw, &QCheckBox::clicked, this, &TFViewMsg::CBRawClick);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(MMsg, 1);
    layout->addWidget(Panel1);
    // A fixed-border dialog: the user cannot resize it.
    setFixedSize(kClientWidth, kClientHeight);
    MMsg->setFocus();
    enableHelpKey(this);
}

void TFViewMsg::ShowText(std::string_view caption, const std::optional<std::string>& content) {
    setWindowTitle(decodeText(caption));
    // An earlier ShowMessageText on the same viewer may have left the switch visible, and here
    // there is no second form to turn to.
    CBRaw->hide();
    showContent(content ? withPlainLineEnds(*content) : QString());
    runModal(*this);
}

void TFViewMsg::ShowMessageText(std::string_view caption, const std::string& readable,
                                const std::optional<std::string>& raw) {
    setWindowTitle(decodeText(caption));
    // The length is passed along, so a zero byte in the text does not cut it short.
    readable_ = QString::fromUtf8(readable.data(), static_cast<qsizetype>(readable.size()));
    raw_ = raw ? withPlainLineEnds(*raw) : QString();
    // Starts on the raw form only if it is the one with text; with both empty the switch stays
    // off.
    CBRaw->setChecked(readable_.isEmpty() && !raw_.isEmpty());
    CBRaw->show();
    // setChecked does not emit clicked, so the text for the switch's state has to be put in by
    // hand.
    CBRawClick();
    runModal(*this);
}

void TFViewMsg::CBRawClick() {
    showContent(CBRaw->isChecked() ? raw_ : readable_);
}

void TFViewMsg::showContent(const QString& text) {
    MMsg->clear();
    MMsg->setPlainText(text);
    // Puts the caret at the top, so that reading starts at the first line after each turn of the
    // switch as well.
    MMsg->moveCursor(QTextCursor::Start);
}

bool TFViewMsg::MMsgKeyDown(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            close();
            return true;
        default:
            return false;
    }
}

void TFViewMsg::Button1Click() {
    accept();
}

// True means the key was used up and the text box never gets it. Other keys, such as the arrows,
// go on to the box and move its caret.
bool TFViewMsg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == MMsg && event->type() == QEvent::KeyPress) {
        return MMsgKeyDown(static_cast<QKeyEvent*>(event));
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace postvane
