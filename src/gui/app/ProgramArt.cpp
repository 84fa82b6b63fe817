// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ProgramArt.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Every picture starts as a square, premultiplied ARGB image filled fully transparent, so only the
// painted pixels show around the shape.
QImage blankImage(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Draws a filled arrow with the painter's current pen and brush: a head 12 wide whose base is 7
// from the tip, and a shaft 5 wide that runs on to 13 from the tip; with direction +1 those points
// lie above the tip, so the arrow points down.
void drawArrow(QPainter& painter, QPointF tip, qreal direction)
{
    // direction: +1 points down, -1 points up.
    QPainterPath arrow;
    arrow.moveTo(tip);
    arrow.lineTo(tip + QPointF(-6, -7 * direction));
    arrow.lineTo(tip + QPointF(-2.5, -7 * direction));
    arrow.lineTo(tip + QPointF(-2.5, -13 * direction));
    arrow.lineTo(tip + QPointF(2.5, -13 * direction));
    arrow.lineTo(tip + QPointF(2.5, -7 * direction));
    arrow.lineTo(tip + QPointF(6, -7 * direction));
    arrow.closeSubpath();
    painter.drawPath(arrow);
}

} // namespace

QIcon ProgramIcon()
{
    QImage image = blankImage(64);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    // The page's outline, with its top right corner cut off from (40, 4) to (50, 14).
    QPainterPath page;
    page.moveTo(14, 4);
    page.lineTo(40, 4);
    page.lineTo(50, 14);
    page.lineTo(50, 60);
    page.lineTo(14, 60);
    page.closeSubpath();
    painter.setPen(QPen(QColor(40, 52, 70), 2.5));
    painter.setBrush(QColor(250, 250, 247));
    painter.drawPath(page);
    // The red band keeps the page's outline pen, so it is drawn with a border.
    painter.setBrush(QColor(214, 64, 52));
    painter.drawRect(QRectF(19, 27, 26, 10));

    // The down arrow spans y 12 to 25 and stops above the band's top at 27; the up arrow spans y
    // 39 to 52 and stops below its bottom at 37, so both press on the band.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 110, 180));
    drawArrow(painter, QPointF(32, 25), 1);
    drawArrow(painter, QPointF(32, 39), -1);
    // The painter must end before the image is turned into a pixmap.
    painter.end();
    return QIcon(QPixmap::fromImage(image));
}

QImage HandPointerImage()
{
    QImage image = blankImage(32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    // One closed outline: the raised finger from x 10 to 15, the knuckles stepping down the right
    // side, the rounded palm at the bottom and the thumb reaching out to x 3 on the left.
    QPainterPath hand;
    hand.moveTo(11, 2);
    hand.cubicTo(13, 1, 15, 2, 15, 4); // fingertip
    hand.lineTo(15, 13);
    hand.cubicTo(17, 11, 20, 12, 20, 14);
    hand.cubicTo(22, 12, 25, 13, 25, 16);
    hand.cubicTo(27, 15, 29, 16, 29, 18);
    hand.lineTo(29, 24);
    hand.cubicTo(29, 28, 26, 31, 22, 31);
    hand.lineTo(14, 31);
    hand.cubicTo(11, 31, 9, 29, 7, 26);
    hand.lineTo(3, 19);
    hand.cubicTo(2, 17, 4, 15, 6, 16);
    hand.lineTo(10, 20);
    hand.lineTo(10, 4);
    hand.cubicTo(10, 3, 10, 2, 11, 2);
    painter.setPen(QPen(Qt::black, 1.2));
    painter.setBrush(Qt::white);
    painter.drawPath(hand);
    // These two lines mark the gaps between the folded fingers inside the outline.
    painter.drawLine(QPointF(20, 14), QPointF(20, 20));
    painter.drawLine(QPointF(25, 16), QPointF(25, 21));
    painter.end();
    return image;
}

QPoint HandPointerHotSpot()
{
    // The top of the raised fingertip, where the outline starts at (11, 2).
    return QPoint(12, 2);
}

QImage DragPointerImage()
{
    QImage image = blankImage(32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    painter.setPen(QPen(Qt::black, 1.2));
    painter.setBrush(Qt::white);
    painter.drawRect(QRectF(9.5, 8.5, 14, 16));
    painter.setPen(QPen(QColor(90, 90, 90), 1));
    // Four grey lines, at y 12, 15, 18 and 21, stand for text on the sheet.
    for (int y = 12; y <= 21; y += 3)
        painter.drawLine(QPointF(12, y), QPointF(21, y));

    painter.setPen(QPen(Qt::black, 0.8));
    painter.setBrush(QColor(40, 110, 180));
    // Drawn after the sheet, so they cover its edges: the up arrow reaches from its tip at y 1
    // down to 14, and the down arrow from its tip at y 31 up to 18.
    drawArrow(painter, QPointF(16.5, 1), -1);
    drawArrow(painter, QPointF(16.5, 31), 1);
    painter.end();
    return image;
}
