// SPDX-License-Identifier: GPL-3.0-or-later
// What a rewrite dropped comes back where that is faithful, leading to the
// same pages; what cannot come back is named, and nothing is drawn twice.
#include "reduce/BatchScript.h"
#include "reduce/Inventory.h"
#include "reduce/RestoreFeatures.h"
#include "support/FeaturePdf.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <memory>

namespace {

// The macro's string literal is joined with the relative path at compile time.
const QString kGhostscript = QStringLiteral(TOLLHAVEN_BUILD_PROGRAM_FOLDER "/ps/gs");

std::unique_ptr<QPDF> open(const QString& path)
{
    auto pdf = std::make_unique<QPDF>();
    pdf->setSuppressWarnings(true);
    pdf->processFile(QFile::encodeName(path).constData());
    return pdf;
}

// `name` is held in a local so that the pointer passed to the writer stays valid until write() is
// done.
void write(QPDF& pdf, const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    QPDFWriter writer(pdf, name.constData());
    writer.write();
}

// The list is taken by value, so the caller's copy keeps its order. It is used to compare two
// lists regardless of order.
QStringList sorted(QStringList words)
{
    words.sort();
    return words;
}

// The form values expected after filling, in the order FilledFormValues gives them.
const QStringList kFilled{QStringLiteral("agree=/Yes"), QStringLiteral("name=Bea")};

} // namespace

class TestRestoreFeatures : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before every row; all rows rewrite the same generated input.
    void initTestCase();
    void ghostscript_data();
    void ghostscript();
    void dropsEverything_data();
    void dropsEverything();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    QString m_input;
};

void TestRestoreFeatures::initTestCase()
{
    m_input = path(QStringLiteral("features.pdf"));
    MakeFeaturePdf(m_input);
}

void TestRestoreFeatures::ghostscript_data()
{
    QTest::addColumn<QString>("preset");
    QTest::addColumn<bool>("showAnnotations");
    QTest::addColumn<QStringList>("left");
    // Ghostscript draws the fields into the page and drops all marked
    // content: restoring fields would draw them twice, and tags and layers
    // would refer to nothing.
    const QStringList flat{QStringLiteral("form fields"), QStringLiteral("tags"),
                           QStringLiteral("layers")};
    // With annotations shown, Ghostscript draws the fields too, so form fields join what cannot
    // come back.
    QTest::newRow("screen, annotations shown") << QStringLiteral("screen") << true << flat;
    // As the program runs it, told not to show annotations: it neither draws
    // nor keeps them.
    for (const char* preset : {"default", "screen", "ebook", "printer", "prepress"})
        QTest::newRow(preset) << QString::fromLatin1(preset) << false
                              << QStringList{QStringLiteral("tags"), QStringLiteral("layers")};
}

// Each row writes its output under its own data tag, so no row overwrites another's file.
void TestRestoreFeatures::ghostscript()
{
    QFETCH(QString, preset);
    QFETCH(bool, showAnnotations);
    QFETCH(QStringList, left);
    const QString rewritten = path(QStringLiteral("%1.pdf").arg(QTest::currentDataTag()));
    // What the program tells Ghostscript, on this test's files.
    QStringList arguments = GhostscriptArguments(preset);
    // Only the output word is replaced; the rest is what the program itself passes to Ghostscript.
    for (QString& argument : arguments) {
        if (argument.startsWith(QLatin1String("-sOutputFile=")))
            argument = QStringLiteral("-sOutputFile=") + rewritten;
    }
    // The input is the last argument, so it is swapped for this test's file.
    arguments.last() = m_input;
    arguments.prepend(QStringLiteral("-q"));
    // The argument has to be found exactly once, so this row really does change what Ghostscript
    // is told.
    if (showAnnotations)
        QVERIFY(arguments.removeAll(QStringLiteral("-dShowAnnots=false")) == 1);
    QProcess gs;
    gs.start(kGhostscript, arguments);
    QVERIFY(gs.waitForFinished(60000));
    QCOMPARE(gs.exitCode(), 0);
    auto input = open(m_input);
    auto output = open(rewritten);
    const PdfInventory before = TakeInventory(*input);
    const QStringList lost = MissingFeatures(before, TakeInventory(*output));
    // Bookmarks must be missing from Ghostscript's output, so restoring them is actually tested.
    QVERIFY2(lost.contains(QStringLiteral("bookmarks")), qPrintable(lost.join(", ")));

    const QStringList reported = RestoreFeatures(*input, *output,
                                                 showAnnotations ? DroppedAnnotations::MayBeDrawn
                                                                 : DroppedAnnotations::NotDrawn);

    QCOMPARE(sorted(reported), sorted(left));
    const QString restored = rewritten + QStringLiteral(".restored.pdf");
    write(*output, restored);
    const PdfInventory after = TakeInventory(*open(restored));
    // This comparison is not sorted, so what is missing afterwards must match the report in
    // content and in order.
    QCOMPARE(MissingFeatures(before, after), reported);
    QVERIFY(after.bookmarks == before.bookmarks);
    QCOMPARE(after.destinations, before.destinations);
    QVERIFY(after.links == before.links);
    QVERIFY(after.annotations == before.annotations);
    // Ghostscript draws page 2 turned; its comment sits where Ghostscript
    // itself would have put it.
    auto reread = open(restored);
    // The second page is index 1. Its first annotation is the comment whose position is checked.
    QPDFObjectHandle second = reread->getAllPages()[1];
    QPDFObjectHandle comment = second.getKey("/Annots").getArrayItem(0);
    QCOMPARE(QString::fromStdString(comment.getKey("/Subtype").getName()), QStringLiteral("/Text"));
    const QPDFObjectHandle::Rectangle rect = comment.getKey("/Rect").getArrayAsRectangle();
    // The corners are put in order with min and max, so a rectangle whose corners were written
    // either way round still compares equal.
    QCOMPARE(QList<double>({std::min(rect.llx, rect.urx), std::min(rect.lly, rect.ury),
                            std::max(rect.llx, rect.urx), std::max(rect.lly, rect.ury)}),
             QList<double>({500, 80, 520, 100}));
    // Form values are checked only when Ghostscript did not draw the annotations, because only
    // then are the fields restored.
    if (!showAnnotations)
        QCOMPARE(FilledFormValues(restored), kFilled);
}

void TestRestoreFeatures::dropsEverything_data()
{
    QTest::addColumn<bool>("drawn");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("dropped undrawn") << false << QStringList();
    // Fields have appearances: had they been drawn, restoring them would
    // draw them twice.
    QTest::newRow("dropped, perhaps drawn") << true << QStringList{QStringLiteral("form fields")};
}

void TestRestoreFeatures::dropsEverything()
{
    QFETCH(bool, drawn);
    QFETCH(QStringList, left);
    // A rewrite that keeps the pages' content and nothing else.
    auto input = open(m_input);
    QPDF bare;
    bare.emptyPDF();
    for (QPDFPageObjectHelper page : QPDFPageDocumentHelper(*input).getAllPages()) {
        QPDFObjectHandle copy = bare.copyForeignObject(page.getObjectHandle());
        copy.removeKey("/Annots");
        copy.removeKey("/StructParents");
        // false appends the page at the end, so the copy keeps the input's page order.
        QPDFPageDocumentHelper(bare).addPage(copy, false);
    }
    const QString rewritten = path(QStringLiteral("bare%1.pdf").arg(drawn));
    write(bare, rewritten);
    auto output = open(rewritten);
    // The bare copy must be missing thirteen of the input's features, as MissingFeatures counts
    // them.
    QCOMPARE(MissingFeatures(TakeInventory(*input), TakeInventory(*output)).size(), 13);

    const QStringList reported = RestoreFeatures(
        *input, *output, drawn ? DroppedAnnotations::MayBeDrawn : DroppedAnnotations::NotDrawn);

    QCOMPARE(reported, left);
    const QString restored = path(QStringLiteral("restored%1.pdf").arg(drawn));
    write(*output, restored);
    const PdfInventory before = TakeInventory(*input);
    QCOMPARE(MissingFeatures(before, TakeInventory(*open(restored))), left);
    // When the fields may have been drawn, they are not restored, so there is no form to fill.
    if (drawn)
        return;
    // The form can still be filled.
    QCOMPARE(FilledFormValues(restored), kFilled);
    // FilledFormValues leaves the filled copy at restored + ".filled", and that copy must also be
    // missing nothing.
    QCOMPARE(MissingFeatures(before, TakeInventory(*open(restored + QStringLiteral(".filled")))),
             QStringList());
}

QTEST_GUILESS_MAIN(TestRestoreFeatures)
#include "tst_restorefeatures.moc"
