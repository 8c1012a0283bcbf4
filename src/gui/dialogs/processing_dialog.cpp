#include "gui/dialogs/processing_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <string>

#include "gui/platform/event_pump.h"
#include "gui/platform/message_box.h"
#include "gui/platform/modal.h"
#include "gui/platform/qt_text.h"

namespace postvane {

namespace {

constexpr int kClientWidth = 261;
constexpr int kClientHeight = 107;
constexpr int kLabelWidth = 233;
constexpr int kProgressBarWidth = 237;
constexpr int kProgressBarHeight = 16;
constexpr int kProgressMaximum = 100;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;

QLabel* newLine(const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    // Fixed width: a long line is clipped instead of widening the dialog.
    label->setMinimumWidth(kLabelWidth);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return label;
}

// A progress line as the one-line label shows it: up to its first line end,
// so that a command shows without the CR LF it is sent with.
QString lineText(std::string_view text) {
    return decodeText(text.substr(0, text.find_first_of("\r\n")));
}

}  // namespace

TTFPro::TTFPro(QWidget* owner) : QDialog(owner) {
    setObjectName("TFPro");
    setWindowTitle(tr("Processing"));

    Label1 = newLine("Label1", this);
    Label2 = newLine("Label2", this);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setRange(0, kProgressMaximum);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setMinimumSize(kProgressBarWidth, kProgressBarHeight);
    BCancel = new QPushButton(tr("&Cancel"), this);
    BCancel->setObjectName("BCancel");
    BCancel->setMinimumSize(kButtonWidth, kButtonHeight);
    connect(BCancel, &QPushButton::clicked, this, &TTFPro::BCancelClick);

    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(BCancel);
    buttonRow->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Label2);
    layout->addWidget(ProgressBar1);
    layout->addLayout(buttonRow);
    resize(kClientWidth, kClientHeight);
    BCancel->setFocus();
}

void TTFPro::setTitle(std::string_view text) {
    setWindowTitle(decodeText(text));
}

void TTFPro::setLine1(std::string_view text) {
    Label1->setText(lineText(text));
}

void TTFPro::setLine2(std::string_view text) {
    Label2->setText(lineText(text));
}

void TTFPro::processPendingEvents() {
    PumpOneMessage(this);
}

bool TTFPro::askYesNo(std::string_view question, std::string_view caption) {
    return isConsent(ShowMessageF(kStyleQuestion, caption, "%s", std::string(question).c_str()));
}

void TTFPro::showModal() {
    setWindowTitle(tr("Processing"));
    Label1->clear();
    Label2->clear();
    inRun_ = true;
    activationQueued_ = false;
    asking_ = false;
    closePending_ = false;
    runModal(*this);
    inRun_ = false;
}

void TTFPro::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!inRun_ || activationQueued_) return;
    activationQueued_ = true;
    // Queued, so that the worker starts from the modal loop once the dialog
    // is up rather than inside the call that shows it.
    QMetaObject::invokeMethod(this, &TTFPro::FormActivate, Qt::QueuedConnection);
}

void TTFPro::FormActivate() {
    if (!inRun_) return;
    runWorker();
    // Queued behind the events already waiting, so that a Cancel pressed just
    // as the worker returned is still asked and counted.
    QMetaObject::invokeMethod(this, &TTFPro::closeWhenFinished, Qt::QueuedConnection);
}

void TTFPro::BCancelClick() {
    if (asking_) return;
    asking_ = true;
    cancelPressed();
    asking_ = false;
    if (closePending_) closeWhenFinished();
}

void TTFPro::reject() {
    BCancelClick();
}

void TTFPro::closeWhenFinished() {
    if (asking_) {
        closePending_ = true;
        return;
    }
    closePending_ = false;
    done(QDialog::Accepted);
}

}  // namespace postvane
