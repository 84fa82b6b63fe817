// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/TargetSearch.h"

#include <QtTest>

namespace {

// One mebibyte, 1048576 bytes. Every size in the rows is a multiple of it.
constexpr qint64 kMB = qint64(1) << 20;

// "dpi/jpeg" (0: the preset's) or "stop".
QString settingsText(const std::optional<ImageSettings>& images)
{
    // No settings means the search has ended.
    if (!images)
        return QStringLiteral("stop");
    // The colour resolution stands for both resolutions, since triesFrom sets them equal.
    return QStringLiteral("%1/%2").arg(images->colourDpi).arg(images->jpegQuality);
}

// Runs as "dpi/jpeg:size in MB" ("0/0:40"), a size of -1 for none whole.
QList<TargetTry> triesFrom(const QString& text)
{
    // "40/50:11" splits on '/' and ':' into 40 dpi, JPEG quality 50 and 11 MB, which is 11534336
    // bytes. Fractions are kept, so 9.5 gives 9961472.
    QList<TargetTry> tries;
    for (const QString& part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList fields = part.split(QRegularExpression(QStringLiteral("[/:]")));
        TargetTry tried;
        tried.images.colourDpi = tried.images.greyDpi = fields.at(0).toInt();
        tried.images.jpegQuality = fields.at(1).toInt();
        const double size = fields.at(2).toDouble();
        // Any negative size becomes exactly -1, the mark of a run that left no whole result.
        tried.size = size < 0 ? -1 : qint64(size * double(kMB));
        tries.append(tried);
    }
    return tries;
}

} // namespace

// Checks the search for settings that bring a document under a target size: the next try, the try
// that is kept, the missed-target message and the parsing of a target size.
class TestTargetSearch : public QObject
{
    Q_OBJECT

private slots:
    void nextTry_data();
    void nextTry();
    void keptTry_data();
    void keptTry();
    void missedReason_saysBothSizes();
    void targetSize_data();
    void targetSize();
};

void TestTargetSearch::nextTry_data()
{
    // The eBook preset (150 dpi) and a target of 10 MB.
    QTest::addColumn<int>("ownDpi");
    // Both the tries and next columns are written in the forms that triesFrom and settingsText
    // read and write.
    QTest::addColumn<QString>("tries");
    QTest::addColumn<QString>("next");
    QTest::newRow("first run: the preset") << 0 << "" << "0/0";
    QTest::newRow("first run: with the own settings") << 200 << "" << "200/0";
    QTest::newRow("first run fits: no more") << 0 << "0/0:8" << "stop";
    // 150 dpi * sqrt(10/40) * 0.9
    QTest::newRow("too large: down as far as the size says") << 0 << "0/0:40" << "67/0";
    // From the own 200 dpi: 200 * sqrt(10/40) * 0.9 = 90.
    QTest::newRow("from the own resolution") << 200 << "200/0:40" << "90/0";
    // 150 * sqrt(10/1000) * 0.9 is 13.5, which is raised to the floor of 40 dpi.
    QTest::newRow("never below the floor") << 0 << "0/0:1000" << "40/0";
    // Once resolution is at the floor and still over 10 MB, JPEG quality comes down instead: 50,
    // then 25.
    QTest::newRow("at the floor: lower JPEG quality") << 0 << "0/0:40 40/0:12" << "40/50";
    QTest::newRow("then lower still") << 0 << "0/0:40 40/0:12 40/50:11" << "40/25";
    // With 40/10 tried and still 11 MB, there is nothing lower left to try.
    QTest::newRow("nothing lower left") << 0 << "0/0:40 40/0:12 40/50:11 40/10:11" << "stop";
    // 67 dpi gave 5 MB, half the target, so the next try lies between 67 and the preset's 150 that
    // was too large.
    QTest::newRow("fits well under: back up between")
        << 0 << "0/0:40 67/0:5" << "100/0";
    QTest::newRow("fits close to the target: done") << 0 << "0/0:40 67/0:9.5" << "stop";
    // 130 dpi fits and 150 does not, which leaves too narrow a gap to try again.
    QTest::newRow("too little between the two") << 0 << "0/0:12 130/0:5" << "stop";
    QTest::newRow("a run with no whole result ends it") << 0 << "0/0:40 67/0:-1" << "stop";
    // Five tries end the search, even though the last is still 15 MB against the 10 MB target.
    QTest::newRow("five runs at most")
        << 0 << "0/0:90 80/0:40 70/0:30 60/0:20 50/0:15" << "stop";
}

void TestTargetSearch::nextTry()
{
    QFETCH(int, ownDpi);
    QFETCH(QString, tries);
    QFETCH(QString, next);
    ImageSettings own;
    own.colourDpi = own.greyDpi = ownDpi;
    QCOMPARE(settingsText(NextTargetTry(QStringLiteral("ebook"), own, 10 * kMB, triesFrom(tries))),
             next);
}

void TestTargetSearch::keptTry_data()
{
    QTest::addColumn<QString>("tries");
    // kept is an index into the tries, or -1 when none can be kept.
    QTest::addColumn<int>("kept");
    QTest::newRow("the sharpest that fits, not the smallest")
        << "0/0:40 67/0:5 100/0:9" << 2;
    QTest::newRow("the preset's JPEG counts above a lower one")
        << "0/0:40 40/0:9 40/50:6" << 1;
    // Index 1, at 11 MB, is the smallest of 40, 11 and 11.5.
    QTest::newRow("none fits: the smallest") << "0/0:40 67/0:11 40/0:11.5" << 1;
    QTest::newRow("none whole") << "0/0:-1" << -1;
    // Any whole result, even at 40 MB, is kept over a run with none.
    QTest::newRow("a larger whole one over none") << "0/0:40 67/0:-1" << 0;
}

void TestTargetSearch::keptTry()
{
    QFETCH(QString, tries);
    QFETCH(int, kept);
    QCOMPARE(ChooseTargetTry(QStringLiteral("ebook"), triesFrom(tries), 10 * kMB), kept);
}

void TestTargetSearch::missedReason_saysBothSizes()
{
    // 12.3 MB becomes whole bytes through the qint64 conversion.
    QCOMPARE(TargetMissedReason(10 * kMB, qint64(12.3 * double(kMB))),
             QStringLiteral("could not fit under 10. MB; smallest is 12.3 MB"));
}

void TestTargetSearch::targetSize_data()
{
    QTest::addColumn<QString>("text");
    // Any text that is not a plain positive number, with or without one of the letters K, M or G
    // in either case, is refused.
    QTest::addColumn<qint64>("bytes"); // -1: refused
    QTest::newRow("megabytes") << "10M" << 10 * kMB;
    QTest::newRow("lower case") << "10m" << 10 * kMB;
    // K is 1024 bytes and M is 1024 K: 500K is 512000 bytes.
    QTest::newRow("kilobytes") << "500K" << qint64(500 * 1024);
    // A fraction is allowed: 1.5G is 1.5 * 1024 MB, or 1536 MB.
    QTest::newRow("a fraction of a gigabyte") << "1.5G" << 1536 * kMB;
    QTest::newRow("bytes") << "2048" << qint64(2048);
    QTest::newRow("empty") << "" << qint64(-1);
    QTest::newRow("zero") << "0M" << qint64(-1);
    // 0.5 is under one byte, so it is refused.
    QTest::newRow("under a byte") << "0.5" << qint64(-1);
    QTest::newRow("negative") << "-1M" << qint64(-1);
    QTest::newRow("plus sign") << "+5M" << qint64(-1);
    QTest::newRow("unit only") << "M" << qint64(-1);
    QTest::newRow("two letters") << "10MB" << qint64(-1);
    QTest::newRow("other unit") << "10T" << qint64(-1);
    QTest::newRow("exponent") << "1e6" << qint64(-1);
    QTest::newRow("space") << "10 M" << qint64(-1);
    QTest::newRow("two points") << "1.2.3M" << qint64(-1);
    // A size too large for any file is refused rather than allowed to overflow.
    QTest::newRow("beyond any file") << "99999999G" << qint64(-1);
}

void TestTargetSearch::targetSize()
{
    QFETCH(QString, text);
    QFETCH(qint64, bytes);
    QCOMPARE(ParseTargetSize(text), bytes);
}

QTEST_APPLESS_MAIN(TestTargetSearch)
#include "tst_targetsearch.moc"
