// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPoint>

// Windows icon (.ico) and cursor (.cur) files, which share one layout: a cursor
// is an icon whose header says "cursor" and whose directory entry carries the
// hot spot in place of the plane and bit counts.

struct PointerImage
{
    QImage image;   // null when the data is no icon or cursor
    QPoint hotSpot; // a cursor's own; the centre of an icon
};

QByteArray EncodeIconFile(const QImage& image);
QByteArray EncodeCursorFile(const QImage& image, QPoint hotSpot);
PointerImage DecodePointerImage(const QByteArray& data);
