// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/IconFile.h"

#include <QFile>
#include <QtTest>

class TestIconFile : public QObject
{
    Q_OBJECT

private slots:
    void cursor_keepsImageAndHotSpot();
    void icon_hotSpotIsTheCentre();
    void notAnIcon_givesNullImage_data();
    void notAnIcon_givesNullImage();
    void builtPointerFiles_areReadable_data();
    void builtPointerFiles_areReadable();
};

namespace {

// A transparent 32x32 image with an opaque red diagonal, so pixel (5,5) is red at full alpha and
// its neighbour (5,6) has alpha 0; decoding must keep both the colour and the transparency.
QImage sampleImage()
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int i = 0; i < 32; ++i)
        image.setPixel(i, i, qRgba(200, 10, 10, 255));
    return image;
}

} // namespace

void TestIconFile::cursor_keepsImageAndHotSpot()
{
    const QByteArray data = EncodeCursorFile(sampleImage(), QPoint(12, 2));
    // The file starts with the ICO/CUR header: a zero reserved word, then type 2 (cursor) in
    // little-endian order.
    QCOMPARE(data.mid(0, 4), QByteArray("\0\0\2\0", 4));

    const PointerImage pointer = DecodePointerImage(data);
    // The hot spot given to the encoder must come back unchanged from the decoder.
    QCOMPARE(pointer.hotSpot, QPoint(12, 2));
    QCOMPARE(pointer.image.size(), QSize(32, 32));
    QCOMPARE(pointer.image.pixel(5, 5), qRgba(200, 10, 10, 255));
    QCOMPARE(qAlpha(pointer.image.pixel(5, 6)), 0);
}

void TestIconFile::icon_hotSpotIsTheCentre()
{
    // An icon file carries no hot spot, so the decoder places it at the image centre: (32/2, 32/2)
    // = (16, 16).
    const PointerImage pointer = DecodePointerImage(EncodeIconFile(sampleImage()));
    QCOMPARE(pointer.image.size(), QSize(32, 32));
    QCOMPARE(pointer.hotSpot, QPoint(16, 16));
}

// Every row must decode to a null image rather than a partial one: no bytes, plain text, a
// six-byte header with no entry after it, and a real cursor file cut off at 40 bytes, before its
// pixel data ends.
void TestIconFile::notAnIcon_givesNullImage_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("text") << QByteArray("This is not a cursor file at all, just text.");
    QTest::newRow("header only") << QByteArray("\0\0\2\0\1\0", 6);
    QTest::newRow("cut short") << EncodeCursorFile(sampleImage(), QPoint(1, 1)).left(40);
}

void TestIconFile::notAnIcon_givesNullImage()
{
    QFETCH(QByteArray, data);
    QVERIFY(DecodePointerImage(data).image.isNull());
}

void TestIconFile::builtPointerFiles_areReadable_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("hand") << "HAND-M.CUR";
    QTest::newRow("drag") << "drag.ico";
}

void TestIconFile::builtPointerFiles_areReadable()
{
    QFETCH(QString, name);
    // The build supplies the program folder through TOLLHAVEN_BUILD_PROGRAM_FOLDER; the files
    // there must decode to 32x32 images.
    QFile file(QStringLiteral(TOLLHAVEN_BUILD_PROGRAM_FOLDER "/") + name);
    // On failure the message names the file that could not be opened.
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    const PointerImage pointer = DecodePointerImage(file.readAll());
    QCOMPARE(pointer.image.size(), QSize(32, 32));
}

QTEST_GUILESS_MAIN(TestIconFile)
#include "tst_iconfile.moc"
