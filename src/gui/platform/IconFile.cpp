// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/IconFile.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QtEndian>

namespace {

constexpr int kTypeOffset = 2;    // 1 icon, 2 cursor
constexpr int kEntryOffset = 6;   // the first directory entry
constexpr int kEntryPlanes = 4;   // hot spot x in a cursor
constexpr int kEntryBitCount = 6; // hot spot y in a cursor
// 22 bytes: the six-byte header and one 16-byte directory entry, the least a file with one image
// needs.
constexpr int kMinimumSize = kEntryOffset + 16;

quint16 readWord(const QByteArray& data, int offset)
{
    // Little-endian words; kMinimumSize keeps every offset used here inside the data.
    return qFromLittleEndian<quint16>(data.constData() + offset);
}

void writeWord(QByteArray& data, int offset, quint16 value)
{
    qToLittleEndian<quint16>(value, data.data() + offset);
}

} // namespace

QByteArray EncodeIconFile(const QImage& image)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "ico");
    // Converted so the writer gets an alpha channel; a failed write gives an empty result.
    if (!writer.write(image.convertToFormat(QImage::Format_ARGB32)))
        return QByteArray();
    return data;
}

QByteArray EncodeCursorFile(const QImage& image, QPoint hotSpot)
{
    QByteArray data = EncodeIconFile(image);
    // Too short to hold a directory entry, so there is nothing to patch.
    if (data.size() < kMinimumSize)
        return QByteArray();
    writeWord(data, kTypeOffset, 2);
    // Only the first directory entry gets the hot spot.
    writeWord(data, kEntryOffset + kEntryPlanes, static_cast<quint16>(hotSpot.x()));
    writeWord(data, kEntryOffset + kEntryBitCount, static_cast<quint16>(hotSpot.y()));
    return data;
}

PointerImage DecodePointerImage(const QByteArray& data)
{
    // The first word must be zero in both icons and cursors.
    if (data.size() < kMinimumSize || readWord(data, 0) != 0)
        return {};
    const quint16 type = readWord(data, kTypeOffset);
    if (type != 1 && type != 2)
        return {};

    // Qt reads icons; a cursor becomes one once its header says so and its
    // directory entry holds plane and bit counts again.
    QByteArray icon = data;
    QPoint hotSpot;
    if (type == 2) {
        hotSpot = QPoint(readWord(data, kEntryOffset + kEntryPlanes),
                         readWord(data, kEntryOffset + kEntryBitCount));
        // The copy is patched, so the input data is left as it was.
        writeWord(icon, kTypeOffset, 1);
        writeWord(icon, kEntryOffset + kEntryPlanes, 1);
        writeWord(icon, kEntryOffset + kEntryBitCount, 0);
    }
    QBuffer buffer(&icon);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    PointerImage result{reader.read(), hotSpot};
    if (result.image.isNull())
        return {};
    if (type == 1)
        result.hotSpot = QPoint(result.image.width() / 2, result.image.height() / 2);
    return result;
}
