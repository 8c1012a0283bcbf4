/*
 * Chooses the red for a row marked for deletion and draws its picture. markIcon takes the disc's
 * colour from markColour, which weighs two reds against the palette's Base colour through
 * contrastRatio. Nothing is kept between calls, so a changed palette needs a new icon.
 */
#include "gui/window/mark_icon.h"

#include <QPainter>
#include <QPalette>
#include <QPen>
#include <QPixmap>
#include <algorithm>
#include <cmath>

namespace postvane {
namespace {

constexpr int kIconSize = 16;
constexpr int kPixelRatio = 2;  // drawn at twice the size, sharp on high-DPI screens
const QColor kMarkOnLight(0xc6, 0x28, 0x28);
const QColor kMarkOnDark(0xff, 0x6e, 0x6e);

}  // namespace

double relativeLuminance(const QColor& colour) {
    auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

double contrastRatio(const QColor& one, const QColor& other) {
    const double first = relativeLuminance(one);
    const double second = relativeLuminance(other);
    // Larger over smaller, so the order of the arguments does not matter. White and black give
    // 1.05 / 0.05 = 21.
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

QColor markColour(const QPalette& palette) {
    const QColor background = palette.color(QPalette::Base);
    // On white the deep red reaches about 5.6 and the light one 2.7, so the deep one is taken; a
    // tie takes it too.
    return contrastRatio(kMarkOnLight, background) >= contrastRatio(kMarkOnDark, background)
               ? kMarkOnLight
               : kMarkOnDark;
}

QIcon markIcon(const QPalette& palette) {
    QPixmap pixmap(QSize(kIconSize, kIconSize) * kPixelRatio);
    // The pixmap has 32 x 32 pixels, but the painter's coordinates still run to 16.
    pixmap.setDevicePixelRatio(kPixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(markColour(palette));
    painter.drawEllipse(QRectF(1, 1, 14, 14));
    painter.setPen(QPen(palette.color(QPalette::Base), 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
    painter.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
    painter.end();
    return QIcon(pixmap);
}

}  // namespace postvane
