/*
 * Paints the toolbar's pictures and the program's icon. toolbarIcon takes the line colour from the
 * palette and an accent from accentOf, and has glyphPixmap paint the glyph twice, once for the
 * normal and once for the disabled state. The colours end up fixed in the pixels, so a changed
 * palette needs new icons. programIcon uses colours of its own and shares only drawEnvelope with
 * the glyphs.
 */
#include "gui/window/toolbar_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>

namespace postvane {
namespace {

constexpr int kGlyphSize = 16;
constexpr qreal kPixelRatio = 2.0;  // drawn at twice the size, sharp on dense screens

// Accents chosen in the middle of the lightness range, visible on white and
// on near-black backgrounds.
const QColor kGreen(0x2e, 0xa0, 0x4f);
const QColor kRed(0xd9, 0x48, 0x3b);
const QColor kBlue(0x3b, 0x82, 0xd6);
const QColor kAmber(0xe0, 0x8a, 0x1e);

// Draws with whatever pen and brush the painter has, so the caller sets both first. A filling
// brush would fill the flap as well.
void drawEnvelope(QPainter& painter, const QRectF& box) {
    painter.drawRoundedRect(box, 1.0, 1.0);
    QPainterPath flap;
    flap.moveTo(box.topLeft());
    // The flap's point lies a little below the middle: a box 7 high with its top at 2.5 has it at
    // 2.5 + 3.85 = 6.35.
    flap.lineTo(box.center().x(), box.top() + box.height() * 0.55);
    flap.lineTo(box.topRight());
    painter.drawPath(flap);
}

// Coordinates are on a 16 x 16 grid, whatever the pixmap's real size. Each case draws its plain
// lines first and the accent over them, so the order of the two pens decides what lies on top.
void drawGlyph(QPainter& painter, ToolbarGlyph glyph, const QColor& ink, const QColor& accent) {
    QPen line(ink, 1.3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    QPen accentLine(accent, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setBrush(Qt::NoBrush);
    switch (glyph) {
        case ToolbarGlyph::Connect: {  // mail coming down into the tray
            painter.setPen(line);
            QPainterPath tray;
            tray.moveTo(1.5, 9.5);
            tray.lineTo(1.5, 14.5);
            tray.lineTo(14.5, 14.5);
            tray.lineTo(14.5, 9.5);
            painter.drawPath(tray);
            painter.setPen(accentLine);
            // The shaft and both strokes of the head meet at (8, 10), inside the tray, whose floor
            // is at 14.5.
            painter.drawLine(QPointF(8, 1.5), QPointF(8, 10));
            painter.drawLine(QPointF(4.5, 6.5), QPointF(8, 10));
            painter.drawLine(QPointF(11.5, 6.5), QPointF(8, 10));
            break;
        }
        case ToolbarGlyph::Close: {  // a broken link
            painter.setPen(line);
            painter.drawRoundedRect(QRectF(1.5, 5.5, 6, 5), 2.5, 2.5);
            painter.drawRoundedRect(QRectF(8.5, 5.5, 6, 5), 2.5, 2.5);
            painter.setPen(accentLine);
            painter.drawLine(QPointF(5, 14.5), QPointF(11, 1.5));
            break;
        }
        case ToolbarGlyph::View: {  // a letter under a magnifier
            painter.setPen(line);
            drawEnvelope(painter, QRectF(1.5, 2.5, 10, 7));
            // Changed only after the envelope is drawn, since drawEnvelope would otherwise take
            // the accent too.
            painter.setPen(accentLine);
            painter.drawEllipse(QRectF(7.5, 7.5, 5, 5));
            painter.drawLine(QPointF(12, 12), QPointF(14.5, 14.5));
            break;
        }
        case ToolbarGlyph::Mark: {  // a letter with a tick
            painter.setPen(line);
            drawEnvelope(painter, QRectF(1.5, 2.5, 11, 8));
            painter.setPen(accentLine);
            QPainterPath tick;
            tick.moveTo(7.5, 11.5);
            tick.lineTo(10, 14);
            tick.lineTo(14.5, 8);
            painter.drawPath(tick);
            break;
        }
        case ToolbarGlyph::Remove: {  // a waste bin with a cross
            painter.setPen(line);
            painter.drawLine(QPointF(2, 3.5), QPointF(14, 3.5));
            painter.drawLine(QPointF(6, 3.5), QPointF(6.5, 1.5));
            painter.drawLine(QPointF(6.5, 1.5), QPointF(9.5, 1.5));
            painter.drawLine(QPointF(9.5, 1.5), QPointF(10, 3.5));
            QPainterPath bin;
            bin.moveTo(3.5, 3.5);
            bin.lineTo(4.5, 14.5);
            bin.lineTo(11.5, 14.5);
            bin.lineTo(12.5, 3.5);
            painter.drawPath(bin);
            painter.setPen(accentLine);
            painter.drawLine(QPointF(6, 7), QPointF(10, 11.5));
            painter.drawLine(QPointF(10, 7), QPointF(6, 11.5));
            break;
        }
    }
}

QColor accentOf(ToolbarGlyph glyph) {
    switch (glyph) {
        case ToolbarGlyph::Connect:
            return kGreen;
        case ToolbarGlyph::Close:
            return kRed;
        case ToolbarGlyph::View:
            return kBlue;
        case ToolbarGlyph::Mark:
            return kAmber;
        case ToolbarGlyph::Remove:
            return kRed;
    }
    // Reached only by a value outside the listed glyphs. With no default in the switch, a compiler
    // can warn when a new glyph has no accent; drawGlyph needs a case for it as well, or the icon
    // stays blank.
    return kBlue;
}

QPixmap glyphPixmap(ToolbarGlyph glyph, const QColor& ink, const QColor& accent) {
    // Makes 32 x 32 pixels; the ratio set next lets drawGlyph go on counting to 16.
    QPixmap pixmap(QSize(kGlyphSize, kGlyphSize) * kPixelRatio);
    pixmap.setDevicePixelRatio(kPixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    drawGlyph(painter, glyph, ink, accent);
    return pixmap;
}

}  // namespace

QIcon toolbarIcon(ToolbarGlyph glyph, const QPalette& palette) {
    QIcon icon;
    const QColor ink = palette.color(QPalette::Active, QPalette::ButtonText);
    icon.addPixmap(glyphPixmap(glyph, ink, accentOf(glyph)), QIcon::Normal);
    const QColor faded = palette.color(QPalette::Disabled, QPalette::ButtonText);
    // The faded colour serves as ink and accent alike, so a disabled button loses its green, red,
    // blue or amber.
    icon.addPixmap(glyphPixmap(glyph, faded, faded), QIcon::Disabled);
    return icon;
}

QIcon programIcon() {
    QIcon icon;
    // One pixmap for each size, drawn afresh rather than scaled from a single picture, so that the
    // edges stay smooth at each.
    for (int size : {16, 32, 48, 64, 128}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // The drawing below is laid out on a 64 x 64 grid. At size 16 the factor is 0.25, which
        // makes the 3.5 wide pen 0.875 pixels; at 128 it is 2 and the pen is 7 wide.
        painter.scale(size / 64.0, size / 64.0);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x2b, 0x6c, 0xb0));
        painter.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
        painter.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        drawEnvelope(painter, QRectF(12, 28, 40, 26));
        painter.setPen(QPen(QColor(0xff, 0xc8, 0x4a), 3.5, Qt::SolidLine, Qt::RoundCap));
        // An upright post above the envelope, crossed by an arrow whose head is at (42, 12).
        painter.drawLine(QPointF(32, 8), QPointF(32, 22));
        painter.drawLine(QPointF(22, 12), QPointF(42, 12));
        painter.drawLine(QPointF(42, 12), QPointF(37, 8));
        painter.drawLine(QPointF(42, 12), QPointF(37, 16));
        // Ended before the icon takes the pixmap, so that no painter is still at work on it when
        // it is handed over.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace postvane
