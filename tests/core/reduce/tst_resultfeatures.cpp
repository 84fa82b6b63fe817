// SPDX-License-Identifier: GPL-3.0-or-later
// A result is the same document, only smaller: whatever Ghostscript drops,
// the kept result carries every feature of its input, leading to the same
// pages, and its form can still be filled.
#include "TakeInventory.h"
#include "reduce/ReductionEngine.h"
#include "support/FakeProgramFolder.h"
#include "support/FeaturePdf.h"
#include "support/TestFiles.h"
#include "support/TreeMaker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

namespace {

constexpr int kRunLimitMs = 180000;

// Gives the document's last page an image it never draws, so that
// Ghostscript's output, which leaves it out, is far the smallest. With
// `restorable`, takes away what no rewrite of Ghostscript's can be given
// back faithfully: tags and layers, whose marked content it drops.
void addUndrawnImage(const QString& path, bool restorable)
{
    QPDF pdf;
    pdf.processFile(QFile::encodeName(path).constData());
    if (restorable) {
        for (const char* key : {"/StructTreeRoot", "/MarkInfo", "/OCProperties"})
            pdf.getRoot().removeKey(key);
    }
    QByteArray pixels(200 * 200 * 3, '\0');
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(pixels.data()), pixels.size() / 4);
    QPDFObjectHandle image = QPDFObjectHandle::newStream(&pdf, pixels.toStdString());
    image.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    image.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    image.getDict().replaceKey("/Width", QPDFObjectHandle::newInteger(200));
    image.getDict().replaceKey("/Height", QPDFObjectHandle::newInteger(200));
    image.getDict().replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceRGB"));
    image.getDict().replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    QPDFObjectHandle page = pdf.getAllPages().back();
    QPDFObjectHandle resources = page.getKey("/Resources");
    if (!resources.isDictionary()) {
        resources = QPDFObjectHandle::newDictionary();
        page.replaceKey("/Resources", resources);
    }
    resources.replaceKey("/XObject", QPDFObjectHandle::parse("<< >>"));
    resources.getKey("/XObject").replaceKey("/Unused", image);
    const QByteArray out = QFile::encodeName(path + QStringLiteral(".big"));
    QPDFWriter writer(pdf, out.constData());
    writer.write();
    QFile::remove(path);
    QFile::rename(path + QStringLiteral(".big"), path);
}

PdfInventory inventoryOf(const QString& path)
{
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    pdf.processFile(QFile::encodeName(path).constData());
    return TakeInventory(pdf);
}

} // namespace

class TestResultFeatures : public QObject
{
    Q_OBJECT

private slots:
    void keptResult_carriesEveryFeature_data();
    void keptResult_carriesEveryFeature();
    void repeatedLink_smallAnswer();
};

void TestResultFeatures::keptResult_carriesEveryFeature_data()
{
    QTest::addColumn<QString>("preset");
    QTest::addColumn<QByteArray>("gsScript");
    QTest::addColumn<bool>("restorable");
    const QByteArray real = "#!/bin/sh\nexec gs \"$@\"\n";
    // Drops bookmarks and every annotation too, and whatever else it drops.
    const QByteArray dropping
        = "#!/bin/sh\nexec gs -dNO_PDFMARK_OUTLINES -dPreserveAnnots=false \"$@\"\n";
    for (const bool restorable : {false, true}) {
        const char* what = restorable ? "restorable" : "everything";
        for (const char* preset : {"default", "screen", "ebook", "printer", "prepress"})
            QTest::addRow("%s, %s", what, preset)
                << QString::fromLatin1(preset) << real << restorable;
        QTest::addRow("%s, a Ghostscript that drops even more", what)
            << QStringLiteral("screen") << dropping << restorable;
    }
}

void TestResultFeatures::keptResult_carriesEveryFeature()
{
    QFETCH(QString, preset);
    QFETCH(QByteArray, gsScript);
    QFETCH(bool, restorable);
    TreeMaker temp;
    FakeProgramFolder program;
    TreeMaker inputs;
    qputenv("TEMP", temp.path().toLocal8Bit());
    const auto unsetTemp = qScopeGuard([] { qunsetenv("TEMP"); });
    program.writeExecutable(QStringLiteral("ps/gs"), gsScript);
    const QString input = inputs.path(QStringLiteral("features.pdf"));
    MakeFeaturePdf(input);
    addUndrawnImage(input, restorable);
    ReductionEngine::Settings settings;
    settings.programFolder = program.path();
    // Ghostscript's output or the input itself, so that restoring is what is judged.
    settings.losslessSqueeze = false;
    ReductionEngine engine(settings);
    QSignalSpy done(&engine, &ReductionEngine::runFinished);

    QVERIFY(engine.start({{input, preset}}).started());
    QVERIFY(done.wait(kRunLimitMs));

    const JobResult& result = engine.results().at(0);
    QVERIFY2(result.hasResult(), qPrintable(result.reason));
    const PdfInventory before = inventoryOf(input);
    QVERIFY(!before.bookmarks.isEmpty() && !before.links.isEmpty()
            && !before.annotations.isEmpty());
    QCOMPARE(MissingFeatures(before, inventoryOf(result.holding)), QStringList());
    QCOMPARE(FilledFormValues(result.holding),
             (QStringList{QStringLiteral("agree=/Yes"), QStringLiteral("name=Bea")}));
    if (restorable) {
        // Ghostscript's output, made whole again.
        QVERIFY2(result.outcome == JobOutcome::Reduced, qPrintable(result.reason));
        QVERIFY(result.sizeAfter < result.sizeBefore / 4);
        QVERIFY(result.restored.contains(QLatin1String("form fields")));
        return;
    }
    // The input, and why.
    QCOMPARE(result.outcome, JobOutcome::Kept);
    QVERIFY2(result.reason.startsWith(QLatin1String("kept the tags and layers")),
             qPrintable(result.reason));
}

// 20,000 references to one link with a 4 KB address, in under a kilobyte:
// the helper's answers stay small and the job ends with a whole result.
void TestResultFeatures::repeatedLink_smallAnswer()
{
    TreeMaker temp;
    FakeProgramFolder program;
    TreeMaker inputs;
    qputenv("TEMP", temp.path().toLocal8Bit());
    const auto unsetTemp = qScopeGuard([] { qunsetenv("TEMP"); });
    program.writeExecutable(QStringLiteral("ps/gs"), "#!/bin/sh\nexec gs \"$@\"\n");
    const QString input = inputs.path(QStringLiteral("repeated.pdf"));
    MakeRepeatedLinkPdf(input);
    ReductionEngine::Settings settings;
    settings.programFolder = program.path();
    // The input's inventory, Ghostscript's output given back its link and
    // that one's inventory are what is judged.
    settings.losslessSqueeze = false;
    ReductionEngine engine(settings);
    QSignalSpy done(&engine, &ReductionEngine::runFinished);

    QVERIFY(engine.start({{input, QStringLiteral("screen")}}).started());
    QVERIFY(done.wait(kRunLimitMs));

    const JobResult& result = engine.results().at(0);
    QVERIFY2(result.hasResult(), qPrintable(result.reason));
    QCOMPARE(MissingFeatures(inventoryOf(input), inventoryOf(result.holding)), QStringList());
}

QTEST_GUILESS_MAIN(TestResultFeatures)
#include "tst_resultfeatures.moc"
