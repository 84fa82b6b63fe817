// SPDX-License-Identifier: GPL-3.0-or-later
// What a rewrite dropped comes back where that is faithful, leading to the
// same pages; what cannot come back is named, and nothing is drawn twice.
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

const QString kGhostscript = QStringLiteral(TOLLHAVEN_BUILD_PROGRAM_FOLDER "/ps/gs");

std::unique_ptr<QPDF> open(const QString& path)
{
    auto pdf = std::make_unique<QPDF>();
    pdf->setSuppressWarnings(true);
    pdf->processFile(QFile::encodeName(path).constData());
    return pdf;
}

void write(QPDF& pdf, const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    QPDFWriter writer(pdf, name.constData());
    writer.write();
}

QStringList sorted(QStringList words)
{
    words.sort();
    return words;
}

} // namespace

class TestRestoreFeatures : public QObject
{
    Q_OBJECT

private slots:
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
    for (const char* preset : {"default", "screen", "ebook", "printer", "prepress"})
        QTest::newRow(preset) << QString::fromLatin1(preset);
}

void TestRestoreFeatures::ghostscript()
{
    QFETCH(QString, preset);
    const QString rewritten = path(preset + QStringLiteral(".gs.pdf"));
    QProcess gs;
    gs.start(kGhostscript,
             {QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-sDEVICE=pdfwrite"),
              QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
              QStringLiteral("-dAutoRotatePages=/None"), QStringLiteral("-dPDFSETTINGS=/") + preset,
              QStringLiteral("-sOutputFile=") + rewritten, m_input});
    QVERIFY(gs.waitForFinished(60000));
    QCOMPARE(gs.exitCode(), 0);
    auto input = open(m_input);
    auto output = open(rewritten);
    const PdfInventory before = TakeInventory(*input);
    const QStringList lost = MissingFeatures(before, TakeInventory(*output));
    QVERIFY2(lost.contains(QStringLiteral("bookmarks")), qPrintable(lost.join(", ")));

    const QStringList left = RestoreFeatures(*input, *output);

    // Ghostscript draws the fields into the page and drops all marked
    // content: restoring fields would draw them twice, and tags and layers
    // would refer to nothing.
    QCOMPARE(sorted(left), sorted({QStringLiteral("form fields"), QStringLiteral("tags"),
                                   QStringLiteral("layers")}));
    const QString restored = path(preset + QStringLiteral(".restored.pdf"));
    write(*output, restored);
    const PdfInventory after = TakeInventory(*open(restored));
    QCOMPARE(MissingFeatures(before, after), left);
    QVERIFY(after.bookmarks == before.bookmarks);
    QCOMPARE(after.destinations, before.destinations);
    QVERIFY(after.links == before.links);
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
        QPDFPageDocumentHelper(bare).addPage(copy, false);
    }
    const QString rewritten = path(QStringLiteral("bare%1.pdf").arg(drawn));
    write(bare, rewritten);
    auto output = open(rewritten);
    QCOMPARE(MissingFeatures(TakeInventory(*input), TakeInventory(*output)).size(), 13);

    const QStringList reported = RestoreFeatures(
        *input, *output, drawn ? DroppedAnnotations::MayBeDrawn : DroppedAnnotations::NotDrawn);

    QCOMPARE(reported, left);
    const QString restored = path(QStringLiteral("restored%1.pdf").arg(drawn));
    write(*output, restored);
    const PdfInventory before = TakeInventory(*input);
    QCOMPARE(MissingFeatures(before, TakeInventory(*open(restored))), left);
    if (drawn)
        return;
    // The form can still be filled.
    {
        auto filled = open(restored);
        QPDFAcroFormDocumentHelper form(*filled);
        bool found = false;
        for (QPDFFormFieldObjectHelper field : form.getFormFields()) {
            if (field.getFullyQualifiedName() == "name") {
                field.setV(QPDFObjectHandle::newUnicodeString("Bea"));
                found = true;
            }
        }
        QVERIFY(found);
        write(*filled, path(QStringLiteral("filled.pdf")));
    }
    auto reread = open(path(QStringLiteral("filled.pdf")));
    QPDFAcroFormDocumentHelper form(*reread);
    QStringList values;
    for (QPDFFormFieldObjectHelper field : form.getFormFields()) {
        QPDFObjectHandle value = field.getValue();
        values << QString::fromStdString(
            field.getFullyQualifiedName() + "="
            + (value.isName() ? value.getName() : value.getUTF8Value()));
    }
    values.sort();
    QCOMPARE(values, (QStringList{QStringLiteral("agree=/Yes"), QStringLiteral("name=Bea")}));
    QCOMPARE(MissingFeatures(before, TakeInventory(*reread)), QStringList());
}

QTEST_GUILESS_MAIN(TestRestoreFeatures)
#include "tst_restorefeatures.moc"
