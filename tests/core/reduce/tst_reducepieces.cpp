// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ProgramError.h"
#include "reduce/BatchScript.h"
#include "reduce/HoldingCopy.h"
#include "reduce/ImageSettings.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQueue>
#include <QTemporaryDir>
#include <QtTest>

// ImageSettings has to be registered as a metatype before it can be a QTest column type and be
// read with QFETCH.
Q_DECLARE_METATYPE(ImageSettings)

class TestReducePieces : public QObject
{
    Q_OBJECT

private slots:
    void batchScript();
    void imageSettings_words_data();
    void imageSettings_words();
    void imageSettings_storedText_data();
    void imageSettings_storedText();
    void holdingName_data();
    void holdingName();
    void claim_skipsTakenNames();
    void claim_neverGivesOneNameTwice();
    void keepCandidate_data();
    void keepCandidate();
};

// After gs, `|| rm -f reduced.pdf` removes the output only when Ghostscript fails. The second line
// removes current.pdf in every case.
void TestReducePieces::batchScript()
{
    QCOMPARE(PresetWord(QStringLiteral("eBook")), QStringLiteral("ebook"));
    // The expected text has two spaces after ./gs, and the preset word goes in lower case.
    QCOMPARE(BatchScriptText(QStringLiteral("ebook")),
             QStringLiteral("./gs  -sDEVICE=pdfwrite -dNOPAUSE -dBATCH -dPDFSETTINGS=/ebook "
                            "-sOutputFile=reduced.pdf current.pdf || rm -f reduced.pdf\n"
                            "rm -f current.pdf"));
}

void TestReducePieces::imageSettings_words_data()
{
    QTest::addColumn<ImageSettings>("settings");
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<QString>("refusal");
    // Settings that are left empty or refused add no words. From index 6 on, the arguments are
    // then only the preset, the output and the input.
    const QStringList presetOnly{"-dPDFSETTINGS=/screen", "-sOutputFile=reduced.pdf",
                                 "current.pdf"};
    QTest::newRow("none") << ImageSettings() << presetOnly << QString();
    // Colour and grey are resampled with Bicubic and mono with Subsample, each with a threshold of
    // 1.0. Resolutions of 0 would add none of these words.
    QTest::newRow("colour and grey at 150, mono at 300")
        << ImageSettings{150, 150, 300, 0, false}
        << QStringList{"-dPDFSETTINGS=/screen",
                       "-dDownsampleColorImages=true",
                       "-dColorImageDownsampleType=/Bicubic",
                       "-dColorImageResolution=150",
                       "-dColorImageDownsampleThreshold=1.0",
                       "-dDownsampleGrayImages=true",
                       "-dGrayImageDownsampleType=/Bicubic",
                       "-dGrayImageResolution=150",
                       "-dGrayImageDownsampleThreshold=1.0",
                       "-dDownsampleMonoImages=true",
                       "-dMonoImageDownsampleType=/Subsample",
                       "-dMonoImageResolution=300",
                       "-dMonoImageDownsampleThreshold=1.0",
                       "-sOutputFile=reduced.pdf",
                       "current.pdf"}
        << QString();
    // With a JPEG quality set, automatic filtering is switched off and DCTEncode is forced for
    // colour and grey. The dictionary is passed as PostScript between -c and -f, so the input file
    // has to follow -f. The grey flag adds the grey colour conversion.
    QTest::newRow("JPEG quality 75, grey")
        << ImageSettings{0, 0, 0, 75, true}
        << QStringList{"-dPDFSETTINGS=/screen",
                       "-dAutoFilterColorImages=false",
                       "-dColorImageFilter=/DCTEncode",
                       "-dAutoFilterGrayImages=false",
                       "-dGrayImageFilter=/DCTEncode",
                       "-sColorConversionStrategy=Gray",
                       "-dProcessColorModel=/DeviceGray",
                       "-sOutputFile=reduced.pdf",
                       "-c",
                       "<< /ColorImageDict << /QFactor 0.50 /Blend 1 /HSamples [2 1 1 2] "
                       "/VSamples [2 1 1 2] >> /GrayImageDict << /QFactor 0.50 /Blend 1 "
                       "/HSamples [2 1 1 2] /VSamples [2 1 1 2] >> >> setdistillerparams",
                       "-f",
                       "current.pdf"}
        << QString();
    // Values out of range never reach Ghostscript.
    QTest::newRow("resolution too low")
        << ImageSettings{9, 0, 0, 0, false} << presetOnly
        << "an image resolution must be from 10 to 2400 dpi";
    // The upper bound is checked on the mono value: 2401 is one above 2400.
    QTest::newRow("resolution too high")
        << ImageSettings{0, 0, 2401, 0, false} << presetOnly
        << "an image resolution must be from 10 to 2400 dpi";
    // 101 is one above the highest accepted quality, 100.
    QTest::newRow("quality too high") << ImageSettings{0, 0, 0, 101, false} << presetOnly
                                      << "the JPEG quality must be from 1 to 100";
}

void TestReducePieces::imageSettings_words()
{
    QFETCH(ImageSettings, settings);
    QFETCH(QStringList, words);
    // The refusal text is compared with the row's "refusal" column; an empty string means the
    // settings are accepted.
    QTEST(ImageSettingsRefusal(settings), "refusal");
    // The preset's own words come first, unchanged.
    const QStringList all = GhostscriptArguments(QStringLiteral("screen"), settings);
    // The first seven words must equal those of the preset alone. Index 6, the -dPDFSETTINGS word,
    // is also the first of `words`, so the two comparisons overlap by one word.
    QCOMPARE(all.mid(0, 7), GhostscriptArguments(QStringLiteral("screen")).mid(0, 7));
    QCOMPARE(all.mid(6), words);
}

// `written` is what ImageSettingsText gives back: keys in the order colour, grey, mono, jpeg,
// grey-only, with zero values left out, as the "any order" row shows.
void TestReducePieces::imageSettings_storedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<ImageSettings>("settings");
    QTest::addColumn<QString>("written");
    QTest::newRow("empty") << QString() << ImageSettings() << QString();
    QTest::newRow("every value") << "colour=150;grey=120;mono=300;jpeg=75;grey-only"
                                 << ImageSettings{150, 120, 300, 75, true}
                                 << "colour=150;grey=120;mono=300;jpeg=75;grey-only";
    QTest::newRow("any order") << "jpeg=60;colour=200" << ImageSettings{200, 0, 0, 60, false}
                               << "colour=200;jpeg=60";
    // A stored text edited by hand into something else counts as none.
    QTest::newRow("unknown key") << "colour=150;sharpen=1" << ImageSettings() << QString();
    QTest::newRow("not a number") << "colour=lots" << ImageSettings() << QString();
    // A single bad value, 5 being below 10, rejects the whole text, not just that key.
    QTest::newRow("out of range") << "colour=5" << ImageSettings() << QString();
    // The space before the Ghostscript word makes the value unreadable, so the whole text counts
    // as none.
    QTest::newRow("a word of Ghostscript's") << "colour=150 -dNOSAFER" << ImageSettings()
                                             << QString();
}

void TestReducePieces::imageSettings_storedText()
{
    QFETCH(QString, text);
    QFETCH(ImageSettings, settings);
    const ImageSettings read = ImageSettingsFromText(text);
    QVERIFY(read == settings);
    QTEST(ImageSettingsText(read), "written");
}

// The name is the prefix, the token and the extension after the last dot of the file name, with
// its case kept. A file name with no dot gets no extension, and a name ending in a dot keeps the
// dot. The 240-character extension comes out as ".pdf".
void TestReducePieces::holdingName_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("name");
    QTest::newRow("pdf") << "/docs/Report.pdf"
                         << "ocarrick12345678.pdf";
    QTest::newRow("upper case kept") << "/docs/Report.PDF"
                                     << "ocarrick12345678.PDF";
    QTest::newRow("last dot counts") << "/docs/a.b.pdf"
                                     << "ocarrick12345678.pdf";
    QTest::newRow("dot only in the folder") << "/my.docs/README"
                                            << "ocarrick12345678";
    QTest::newRow("name ends with a dot") << "/docs/notes."
                                          << "ocarrick12345678.";
    QTest::newRow("long extension")
        << QStringLiteral("/docs/a.") + QString(240, QLatin1Char('x')) << "ocarrick12345678.pdf";
}

void TestReducePieces::holdingName()
{
    QFETCH(QString, input);
    QFETCH(QString, name);
    QCOMPARE(HoldingName(QStringLiteral("12345678"), input), name);
}

// Each claim uses eight draws, one for each digit. The first name is already taken on disk, so a
// second set of eight draws is made.
void TestReducePieces::claim_skipsTakenNames()
{
    QTemporaryDir dir;
    QQueue<double> draws;
    // Eight draws of 0.0 give 11111111, then eight of 0.99 give 99999999.
    for (int i = 0; i < 8; ++i)
        draws.enqueue(0.0);
    for (int i = 0; i < 8; ++i)
        draws.enqueue(0.99);
    const auto random = [&draws] { return draws.dequeue(); };
    // WriteFile returns the path. "someone's" is 9 bytes, the size checked afterwards to show the
    // taken file was left alone.
    const QString taken
        = WriteFile(dir.filePath(QStringLiteral("ocarrick11111111.pdf")), "someone's");

    const QString claimed = ClaimHoldingCopy(random, dir.path(), QStringLiteral("/x/in.pdf"));
    QCOMPARE(claimed, dir.filePath(QStringLiteral("ocarrick99999999.pdf")));
    // The claimed name is created as an empty file, which is what lets a later claim see it as
    // taken.
    QCOMPARE(QFileInfo(claimed).size(), 0);
    QCOMPARE(QFileInfo(taken).size(), 9);
}

// The first two rounds of draws are the same. The second claim finds the first one's file already
// on disk and moves on to the third round.
void TestReducePieces::claim_neverGivesOneNameTwice()
{
    QTemporaryDir dir;
    QQueue<double> draws;
    // The same draws twice over, as a generator reseeded within one second gives.
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 8; ++i)
            draws.enqueue(round < 2 ? 0.5 : 0.2);
    const auto random = [&draws] { return draws.dequeue(); };
    const QString first = ClaimHoldingCopy(random, dir.path(), QStringLiteral("a.pdf"));
    const QString second = ClaimHoldingCopy(random, dir.path(), QStringLiteral("a.pdf"));
    QVERIFY(first != second);
    QVERIFY(QFileInfo::exists(first));
    QVERIFY(QFileInfo::exists(second));
}

void TestReducePieces::keepCandidate_data()
{
    QTest::addColumn<QString>("from"); // in the job's folder; empty for none chosen
    QTest::addColumn<bool>("ok");
    QTest::addColumn<qint64>("size");
    // The candidate is 8 bytes, "%PDF-1.7", and those bytes are expected in the holding copy.
    QTest::newRow("the chosen candidate") << "work/gs.restored.pdf" << true << qint64(8);
    QTest::newRow("none chosen") << QString() << false << qint64(0);
    // When the chosen file is missing, the result is not ok and the holding copy keeps its size of
    // 0.
    QTest::newRow("the chosen candidate is gone") << "work/gone.pdf" << false << qint64(0);
}

void TestReducePieces::keepCandidate()
{
    QFETCH(QString, from);
    QFETCH(bool, ok);
    QFETCH(qint64, size);
    QTemporaryDir dir;
    const QString job = dir.filePath(QStringLiteral("job-0"));
    QVERIFY(QDir().mkpath(job + QStringLiteral("/work")));
    WriteFile(job + QStringLiteral("/work/gs.restored.pdf"), "%PDF-1.7");
    // The holding copy starts empty, so its size shows whether anything was kept in it.
    const QString holding = WriteFile(dir.filePath(QStringLiteral("ocarrick12345678.pdf")), "");
    const KeptCandidate kept
        = KeepCandidate(from.isEmpty() ? QString() : job + QLatin1Char('/') + from, holding, job);
    QCOMPARE(kept.ok, ok);
    QCOMPARE(kept.size, size);
    QCOMPARE(QFileInfo(holding).size(), size);
    // The job's folder goes with whatever else it held.
    QVERIFY(!QFileInfo::exists(job));
}

QTEST_GUILESS_MAIN(TestReducePieces)
#include "tst_reducepieces.moc"
