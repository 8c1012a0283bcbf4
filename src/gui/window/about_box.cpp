/*
 * Builds the About dialog once, in the constructor, and lets each way of closing it end in
 * accept(). The size is fixed while the label is still empty, so text set later does not change
 * it.
 */
#include "gui/window/about_box.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace postvane {
namespace {

constexpr int kClientWidth = 319;
constexpr int kClientHeight = 256;
constexpr int kMargin = 8;
constexpr int kTextWidth = 289;
constexpr int kTextHeight = 121;
constexpr int kBevelHeight = 5;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;

}  // namespace

TAboutB1::TAboutB1(QWidget* owner) : QDialog(owner) {
    setObjectName("AboutB1");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kMargin, kMargin, kMargin, kMargin);

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    auto* panel = new QVBoxLayout(Panel1);
    panel->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    Id1 = new QLabel(Panel1);
    Id1->setObjectName("Id1");
    Id1->setAlignment(Qt::AlignCenter);
    Id1->setWordWrap(true);
    // Text that looks like markup is shown as it is written, not taken for rich text.
    Id1->setTextFormat(Qt::PlainText);
    Id1->setMinimumSize(kTextWidth, kTextHeight);
    panel->addWidget(Id1, 1);
    Bevel1 = new QFrame(Panel1);
    Bevel1->setObjectName("Bevel1");
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Raised);
    Bevel1->setFixedHeight(kBevelHeight);
    panel->addWidget(Bevel1);
    column->addWidget(Panel1, 1);

    OKButton = new QPushButton("&OK", this);
    OKButton->setObjectName("OKButton");
    OKButton->setDefault(true);
    OKButton->setAutoDefault(true);
    OKButton->setFixedSize(kButtonWidth, kButtonHeight);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    buttons->addWidget(OKButton);
    buttons->addStretch(1);
    column->addLayout(buttons);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    resize(kClientWidth, kClientHeight);
    // The larger of the two wins on each side. The label and the margins of both layouts already
    // need 289 + 4 * 8 = 321 pixels, more than the 319 asked for.
    setFixedSize(sizeHint().expandedTo(QSize(kClientWidth, kClientHeight)));
}

// QDialog turns both Escape and a close event into reject(), so this one override catches them;
// accept() does not call back here.
void TAboutB1::reject() {
    // OK is also the cancel button: Escape and the close box answer OK.
    accept();
}

}  // namespace postvane
