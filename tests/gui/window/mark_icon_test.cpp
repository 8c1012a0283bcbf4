#include "gui/window/mark_icon.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPalette>
#include <QPixmap>

namespace postvane {
namespace {

TEST(MarkIcon, ContrastRatioIsWcags) {
    EXPECT_DOUBLE_EQ(contrastRatio(Qt::black, Qt::white), 21.0);
    EXPECT_DOUBLE_EQ(contrastRatio(Qt::white, Qt::black), 21.0);
    EXPECT_DOUBLE_EQ(contrastRatio(QColor(0x77, 0x77, 0x77), QColor(0x77, 0x77, 0x77)), 1.0);
    EXPECT_NEAR(contrastRatio(QColor(0x76, 0x76, 0x76), Qt::white), 4.54, 0.01);
}

// The list backgrounds of the common light and dark themes (Fusion, Breeze,
// Adwaita, high contrast): the mark stands out at least 3:1 on each, and so
// does the cross drawn in the background's colour on the mark.
TEST(MarkIcon, StandsOutOnLightAndDarkBackgrounds) {
    for (const QColor background :
         {QColor(Qt::white), QColor(0xfa, 0xfa, 0xfa), QColor(0xef, 0xf0, 0xf1),
          QColor(0x23, 0x26, 0x29), QColor(0x2d, 0x2d, 0x2d), QColor(0x1e, 0x1e, 0x1e),
          QColor(Qt::black)}) {
        QPalette palette;
        palette.setColor(QPalette::Base, background);
        const QColor mark = markColour(palette);
        EXPECT_GE(contrastRatio(mark, background), 3.0) << background.name().toStdString();
        // The picture is that colour where it is drawn.
        const QImage picture = markIcon(palette).pixmap(16, 16).toImage();
        EXPECT_EQ(picture.pixelColor(picture.width() / 8 * 2, picture.height() / 2).rgb(),
                  mark.rgb())
            << background.name().toStdString();
    }
}

}  // namespace
}  // namespace postvane
