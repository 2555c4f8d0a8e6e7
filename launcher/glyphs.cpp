/*
 * Paints the ImageList1 picture with QPainter at run time, in 32 x 16 logical units, then cuts it
 * into 16 x 16 icons holding a 1x and a 2x pixmap each.
 */
#include "glyphs.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

QPixmap MakeImageList1(int scale) {
    // The transparent fill leaves everything outside the glyphs see-through. A premultiplied ARGB
    // image is the format QPainter paints into most efficiently.
    QImage picture(32 * scale, 16 * scale, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // Drawn in the coordinates of the 32 x 16 picture, whatever its pixels.
    painter.scale(scale, scale);

    // Editor: a sheet with a folded corner, a few lines of text and a pen across it.
    QPainterPath sheet;
    // Half-unit coordinates put 1-unit lines on pixel centres, so antialiasing keeps them one
    // pixel wide at scale 1 instead of smearing them over two.
    sheet.moveTo(2.5, 1.5);
    sheet.lineTo(9.5, 1.5);
    sheet.lineTo(12.5, 4.5);
    sheet.lineTo(12.5, 14.5);
    sheet.lineTo(2.5, 14.5);
    sheet.closeSubpath();
    painter.setPen(QPen(QColor(70, 70, 80), 1));
    painter.setBrush(QColor(250, 250, 240));
    painter.drawPath(sheet);
    // These two lines draw the fold of the corner, from the corner cut at (9.5, 1.5) down to (9.5,
    // 4.5) and across to the right edge.
    painter.drawLine(QPointF(9.5, 1.5), QPointF(9.5, 4.5));
    painter.drawLine(QPointF(9.5, 4.5), QPointF(12.5, 4.5));
    painter.setPen(QPen(QColor(120, 140, 190), 1));
    for (double y : {6.5, 8.5, 10.5})
        painter.drawLine(QPointF(4.5, y), QPointF(10, y));
    painter.setPen(QPen(QColor(60, 40, 20), 1));
    painter.setBrush(QColor(230, 170, 40));
    const QPolygonF pen{QPointF(14.5, 6.0), QPointF(15.8, 7.3), QPointF(8.8, 14.3),
                        QPointF(7.0, 14.8), QPointF(7.5, 13.0)};
    painter.drawPolygon(pen);

    // Game: a green play sign in a round badge.
    painter.setPen(QPen(QColor(20, 90, 40), 1));
    painter.setBrush(QColor(60, 170, 80));
    // The badge is shifted down half a unit, to 17.5..31.5 by 1.0..15.0, so it sits on the same
    // half-pixel grid as its one-unit outline.
    painter.drawEllipse(QRectF(17.5, 0.5, 14, 14).adjusted(0, 0.5, 0, 0.5));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    const QPolygonF play{QPointF(22.5, 4.5), QPointF(28.0, 8.0), QPointF(22.5, 11.5)};
    painter.drawPolygon(play);
    painter.end();
    QPixmap pixmap = QPixmap::fromImage(picture);
    // With the ratio set, a 64 x 32 pixmap at scale 2 is laid out as 32 x 16.
    pixmap.setDevicePixelRatio(scale);
    return pixmap;
}

QIcon ImageListGlyph(int column) {
    QIcon icon;
    for (const int scale : {1, 2}) {
        // Cuts column `column` in device pixels: for column 1 at scale 2, that is x 32, width and
        // height 32.
        QPixmap glyph = MakeImageList1(scale).copy(column * 16 * scale, 0, 16 * scale, 16 * scale);
        glyph.setDevicePixelRatio(scale);
        // Adding both scales lets QIcon pick the pixmap whose ratio matches the screen.
        icon.addPixmap(glyph);
    }
    return icon;
}
