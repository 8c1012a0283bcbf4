#pragma once

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;
class QWidget;

namespace postvane {

// The About box: a centred text above a raised rule and an OK button that is
// both the default and the cancel button. Its caption and text are set by
// whoever shows it.
class TAboutB1 : public QDialog {
    Q_OBJECT
public:
    explicit TAboutB1(QWidget* owner = nullptr);

    QWidget* Panel1;
    QLabel* Id1;
    QFrame* Bevel1;
    QPushButton* OKButton;

    // Escape and the close box close the box with the OK result.
    void reject() override;
};

}  // namespace postvane
