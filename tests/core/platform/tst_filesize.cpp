// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileSize.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestFileSize : public QObject
{
    Q_OBJECT

private slots:
    void sizeText_data();
    void sizeText();
    void sizeText_followsTheLocale_data();
    void sizeText_followsTheLocale();
    void fileSize_ofFileMissingFileAndFolder();
    void fileSize_beyond2GiB();
};

void TestFileSize::sizeText_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("text");
    // Sizes below 2 bytes, negative ones included, give no text at all.
    QTest::newRow("0") << qint64(0) << "";
    QTest::newRow("1") << qint64(1) << "";
    QTest::newRow("-1") << qint64(-1) << "";
    QTest::newRow("2") << qint64(2) << "2 Bytes";
    // US English groups thousands with a comma.
    QTest::newRow("1023") << qint64(1023) << "1,023 Bytes";
    QTest::newRow("1024") << qint64(1024) << "1 KB";
    // 1536 / 1024 = 1.5 KB, and kilobytes are rounded to a whole number with halves going up.
    QTest::newRow("1536 rounds half up") << qint64(1536) << "2 KB";
    // 1048575 bytes is 1023.999 KB, which rounds to 1,024 KB; the unit changes to MB only at
    // 1048576.
    QTest::newRow("1048575") << qint64(1048575) << "1,024 KB";
    // MB and GB keep up to two decimals with trailing zeros dropped, but the decimal point stays
    // even when no decimal is left.
    QTest::newRow("1048576") << qint64(1048576) << "1. MB";
    QTest::newRow("1572864") << qint64(1572864) << "1.5 MB";
    // 5452595 / 1048576 = 5.19999…, which rounds to 5.20 and loses its trailing zero.
    QTest::newRow("5452595") << qint64(5452595) << "5.2 MB";
    QTest::newRow("two decimals") << qint64(1300234) << "1.24 MB";
    // 1101005 / 1048576 = 1.0500…, and the zero after the point stays because a digit follows it.
    QTest::newRow("leading zero decimal") << qint64(1101005) << "1.05 MB";
    QTest::newRow("1073741824") << qint64(1073741824) << "1. GB";
    QTest::newRow("2147483647") << qint64(2147483647) << "2. GB";
    QTest::newRow("5 GiB") << qint64(5) * 1024 * 1024 * 1024 << "5. GB";
    QTest::newRow("1,500 GiB") << qint64(1500) * 1024 * 1024 * 1024 << "1,500. GB";
}

void TestFileSize::sizeText()
{
    QFETCH(qint64, size);
    QFETCH(QString, text);
    // A fixed locale keeps the expected separators the same on every machine that runs the test.
    QCOMPARE(FormatFileSize(size, QLocale(QLocale::English, QLocale::UnitedStates)), text);
}

void TestFileSize::sizeText_followsTheLocale_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("text");
    // German swaps the marks: a dot groups thousands and a comma separates decimals, so "1," is
    // the German form of "1.".
    QTest::newRow("1023") << qint64(1023) << "1.023 Bytes";
    QTest::newRow("1048576") << qint64(1048576) << "1, MB";
    QTest::newRow("1572864") << qint64(1572864) << "1,5 MB";
}

void TestFileSize::sizeText_followsTheLocale()
{
    QFETCH(qint64, size);
    QFETCH(QString, text);
    QCOMPARE(FormatFileSize(size, QLocale(QLocale::German, QLocale::Germany)), text);
}

void TestFileSize::fileSize_ofFileMissingFileAndFolder()
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("a.pdf")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1536, 'x'));
    file.close();

    // FileSize2 gives the byte count of a file, and 0 both for a missing path and for a folder.
    QCOMPARE(FileSize2(file.fileName()), qint64(1536));
    QCOMPARE(FileSize2(dir.filePath(QStringLiteral("missing.pdf"))), qint64(0));
    QCOMPARE(FileSize2(dir.path()), qint64(0));
}

void TestFileSize::fileSize_beyond2GiB()
{
    // A sparse file: three gigabytes long without taking the disk space.
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("big.pdf")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // 3 GiB + 5 = 3221225477 bytes, beyond a 32-bit signed int, so the size must stay qint64
    // throughout; the 5 extra bytes vanish when rounded to "3. GB".
    const qint64 size = qint64(3) * 1024 * 1024 * 1024 + 5;
    QVERIFY(file.resize(size));
    file.close();

    QCOMPARE(FileSize2(file.fileName()), size);
    QCOMPARE(FormatFileSize(FileSize2(file.fileName()), QLocale(QLocale::English)),
             QStringLiteral("3. GB"));
}

QTEST_GUILESS_MAIN(TestFileSize)
#include "tst_filesize.moc"
