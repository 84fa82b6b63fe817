// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/PdfMaker.h"

#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>

#include <cmath>

namespace {

// Red rises across the width and green down the height, and both get the same noise of 0 to 23,
// wrapping past 255 instead of clamping. Blue follows a sine along the diagonals and stays between
// 28 and 228. The seed fixes the noise, so the same page number always gives the same picture.
QImage smoothPhoto(int seed)
{
    QImage image(900, 600, QImage::Format_RGB32);
    QRandomGenerator random(static_cast<quint32>(seed));
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int noise = static_cast<int>(random.bounded(24));
            line[x] = qRgb((x * 255 / image.width() + noise) % 256,
                           (y * 255 / image.height() + noise) % 256,
                           static_cast<int>(128 + 100 * std::sin((x + y) / 40.0)) % 256);
        }
    }
    return image;
}

} // namespace

void MakePdf(const QString& path, int pages, bool photo)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // At 150 dots per inch the painter's units are 1/150 inch, so the 1000 by 666 picture spans
    // about 6.7 by 4.4 inches.
    writer.setResolution(150);
    QPainter painter(&writer);
    for (int page = 0; page < pages; ++page) {
        // The writer already starts on the first page, so a new page is opened only between pages.
        if (page > 0)
            writer.newPage();
        painter.drawText(QPointF(100, 100),
                         QStringLiteral("Page %1 of a test document").arg(page + 1));
        painter.drawRect(QRectF(100, 150, 600, 300));
        painter.drawLine(QPointF(100, 150), QPointF(700, 450));
        if (photo)
            painter.drawImage(QRectF(100, 500, 1000, 666), smoothPhoto(page));
    }
    // Ending the painter finishes the last page of the file.
    painter.end();
}
