// SPDX-License-Identifier: GPL-3.0-or-later
// What a rewrite dropped comes back where that is faithful, leading to the
// same pages; what cannot come back is named, and nothing is drawn twice.
#include "RestoreFeatures.h"
#include "reduce/BatchScript.h"
#include "support/FeaturePdf.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cmath>
#include <memory>

// Registered so that PageGeometry can be a QTest data column in destinations_followThePage_data.
Q_DECLARE_METATYPE(PageGeometry)

namespace {

// Built from a build-time folder macro; runGhostscript starts this binary, not whatever
// Ghostscript is on the PATH.
const QString kGhostscript = QStringLiteral(TOLLHAVEN_BUILD_PROGRAM_FOLDER "/ps/gs");

// Opens a file with qpdf's warnings silenced; the name goes through QFile::encodeName so non-ASCII
// paths reach qpdf in the local file-name encoding.
std::unique_ptr<QPDF> open(const QString& path)
{
    auto pdf = std::make_unique<QPDF>();
    pdf->setSuppressWarnings(true);
    pdf->processFile(QFile::encodeName(path).constData());
    return pdf;
}

// Writes the document with QPDFWriter's default settings, so each test checks the restored objects
// as qpdf serialises them.
void write(QPDF& pdf, const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    QPDFWriter writer(pdf, name.constData());
    writer.write();
}

// Takes the list by value so the caller's list keeps its order; used where the order of reported
// features is not fixed.
QStringList sorted(QStringList words)
{
    words.sort();
    return words;
}

// Expected result of FilledFormValues on a restored file whose form came back: the checkbox on and
// the text field filled.
const QStringList kFilled{QStringLiteral("agree=/Yes"), QStringLiteral("name=Bea")};

// The annotations but widgets.
QList<PdfInventory::Annotation> comments(const PdfInventory& inventory)
{
    // Inventory order is kept, so comparing comments before and after also compares their order.
    QList<PdfInventory::Annotation> found;
    for (const PdfInventory::Annotation& annotation : inventory.annotations)
        if (annotation.subtype != QLatin1String("Widget"))
            found.append(annotation);
    return found;
}

// Runs Ghostscript as the program does on `input`, into `output`.
bool runGhostscript(const QString& input, const QString& output, const QString& preset,
                    bool showAnnotations = false)
{
    // Starts from the program's own arguments for the preset, so the test exercises the same
    // Ghostscript settings the program uses.
    QStringList arguments = GhostscriptArguments(preset);
    for (QString& argument : arguments) {
        if (argument.startsWith(QLatin1String("-sOutputFile=")))
            argument = QStringLiteral("-sOutputFile=") + output;
    }
    // The last argument is taken to be the input slot and is replaced with this test's file.
    arguments.last() = input;
    arguments.prepend(QStringLiteral("-q"));
    // With annotations shown, exactly one -dShowAnnots=false must be removed; if the preset has
    // none or several, the run fails instead of silently testing the wrong settings.
    if (showAnnotations && arguments.removeAll(QStringLiteral("-dShowAnnots=false")) != 1)
        return false;
    QProcess gs;
    gs.start(kGhostscript, arguments);
    // Fails on timeout after 60 seconds, on a crash, or on a nonzero exit code.
    return gs.waitForFinished(60000) && gs.exitStatus() == QProcess::NormalExit
           && gs.exitCode() == 0;
}

// Page 1 as poppler draws it, annotations and all, small and gray.
QByteArray drawnByPoppler(const QString& pdf)
{
    // With no output root given, pdftoppm writes the image to standard output, which is read
    // below; 20 dpi grayscale keeps the comparison small.
    QProcess pdftoppm;
    pdftoppm.start(QStringLiteral("pdftoppm"),
                   {QStringLiteral("-r"), QStringLiteral("20"), QStringLiteral("-gray"),
                    QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                    QStringLiteral("1"), pdf});
    // An empty result means failure; callers check for emptiness before comparing two renderings.
    if (!pdftoppm.waitForFinished(60000) || pdftoppm.exitCode() != 0)
        return {};
    return pdftoppm.readAllStandardOutput();
}

// The numbers of a matrix, rounded.
QList<double> matrixOf(QPDFObjectHandle stream)
{
    // Starts from the identity so that a stream without /Matrix compares as unturned.
    QList<double> numbers{1, 0, 0, 1, 0, 0};
    QPDFObjectHandle matrix = stream.getDict().getKey("/Matrix");
    for (int i = 0; matrix.isArray() && i < matrix.getArrayNItems() && i < 6; ++i)
        numbers[i] = std::round(matrix.getArrayItem(i).getNumericValue() * 1000) / 1000 + 0.0;
    return numbers;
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
    void destinations_followThePage_data();
    void destinations_followThePage();
    void sharedAppearance_turnedOnce_data();
    void sharedAppearance_turnedOnce();
    void entries_comeBack_data();
    void entries_comeBack();
    void repeatedLink_givenBackOnce();
    void dates_areTheInputs_data();
    void dates_areTheInputs();

private:
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // One temporary folder serves every test function; every file the tests write goes in it and
    // is removed with it.
    QTemporaryDir m_dir;
    // The feature PDF built once in initTestCase and reread by ghostscript and dropsEverything.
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
    // When Ghostscript draws the annotations, the fields are on the page already, so they are
    // among what is left unrestored.
    QTest::newRow("screen, annotations shown") << QStringLiteral("screen") << true << flat;
    // As the program runs it, told not to show annotations: it neither draws
    // nor keeps them.
    for (const char* preset : {"default", "screen", "ebook", "printer", "prepress"})
        QTest::newRow(preset) << QString::fromLatin1(preset) << false
                              << QStringList{QStringLiteral("tags"), QStringLiteral("layers")};
}

void TestRestoreFeatures::ghostscript()
{
    QFETCH(QString, preset);
    QFETCH(bool, showAnnotations);
    QFETCH(QStringList, left);
    // Each row writes its own file, named after its data tag, so rows do not overwrite one
    // another.
    const QString rewritten = path(QStringLiteral("%1.pdf").arg(QTest::currentDataTag()));
    // What the program tells Ghostscript, on this test's files.
    QVERIFY(runGhostscript(m_input, rewritten, preset, showAnnotations));
    auto input = open(m_input);
    auto output = open(rewritten);
    const PdfInventory before = TakeInventory(*input);
    const QStringList lost = MissingFeatures(before, TakeInventory(*output));
    // Checks that Ghostscript really dropped the bookmarks; otherwise restoring them would prove
    // nothing.
    QVERIFY2(lost.contains(QStringLiteral("bookmarks")), qPrintable(lost.join(", ")));

    // Whether Ghostscript may have drawn the annotations decides whether fields may come back.
    const QStringList reported = RestoreFeatures(*input, *output,
                                                 showAnnotations ? DroppedAnnotations::MayBeDrawn
                                                                 : DroppedAnnotations::NotDrawn);

    QCOMPARE(sorted(reported), sorted(left));
    const QString restored = rewritten + QStringLiteral(".restored.pdf");
    write(*output, restored);
    const PdfInventory after = TakeInventory(*open(restored));
    // What is still missing after a write and reread must be exactly what RestoreFeatures
    // reported, so its report is neither short nor padded.
    QCOMPARE(MissingFeatures(before, after), reported);
    QVERIFY(after.bookmarks == before.bookmarks);
    QCOMPARE(after.destinations, before.destinations);
    QVERIFY(after.links == before.links);
    // Widgets are excluded because fields may be among what stays lost; every other annotation
    // must return unchanged.
    QVERIFY(comments(after) == comments(before));
    // Ghostscript draws page 2 turned; its comment sits where Ghostscript
    // itself would have put it.
    auto reread = open(restored);
    QPDFObjectHandle second = reread->getAllPages()[1];
    // The first annotation of page 2 must be the restored text comment.
    QPDFObjectHandle comment = second.getKey("/Annots").getArrayItem(0);
    QCOMPARE(QString::fromStdString(comment.getKey("/Subtype").getName()), QStringLiteral("/Text"));
    const QPDFObjectHandle::Rectangle rect = comment.getKey("/Rect").getArrayAsRectangle();
    // Corners are normalised with min and max because turning may swap them; only the area covered
    // is compared.
    QCOMPARE(QList<double>({std::min(rect.llx, rect.urx), std::min(rect.lly, rect.ury),
                            std::max(rect.llx, rect.urx), std::max(rect.lly, rect.ury)}),
             QList<double>({500, 80, 520, 100}));
    // Filling is checked only when fields came back, which happens just when annotations were not
    // shown.
    if (!showAnnotations)
        QCOMPARE(FilledFormValues(restored), kFilled);
}

void TestRestoreFeatures::dropsEverything_data()
{
    QTest::addColumn<bool>("drawn");
    QTest::addColumn<QStringList>("left");
    // When nothing was drawn, everything can come back, so nothing is left.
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
    // Copies each page into an empty document and removes its annotations and structure links, so
    // only page content survives.
    QPDF bare;
    bare.emptyPDF();
    for (QPDFPageObjectHelper page : QPDFPageDocumentHelper(*input).getAllPages()) {
        QPDFObjectHandle copy = bare.copyForeignObject(page.getObjectHandle());
        copy.removeKey("/Annots");
        copy.removeKey("/StructParents");
        // The false argument appends each page, keeping the input's page order.
        QPDFPageDocumentHelper(bare).addPage(copy, false);
    }
    // The file name differs per row through `drawn`, so the two rows do not overwrite each other.
    const QString rewritten = path(QStringLiteral("bare%1.pdf").arg(drawn));
    write(bare, rewritten);
    auto output = open(rewritten);
    // The bare copy must lack 13 features as MissingFeatures counts them; changing the feature PDF
    // or the inventory changes this number.
    QCOMPARE(MissingFeatures(TakeInventory(*input), TakeInventory(*output)).size(), 13);

    const QStringList reported = RestoreFeatures(
        *input, *output, drawn ? DroppedAnnotations::MayBeDrawn : DroppedAnnotations::NotDrawn);

    QCOMPARE(reported, left);
    const QString restored = path(QStringLiteral("restored%1.pdf").arg(drawn));
    write(*output, restored);
    const PdfInventory before = TakeInventory(*input);
    QCOMPARE(MissingFeatures(before, TakeInventory(*open(restored))), left);
    // With fields left out, there is no form to fill.
    if (drawn)
        return;
    // The form can still be filled.
    QCOMPARE(FilledFormValues(restored), kFilled);
    // The filled copy beside the restored file must also lack nothing, so filling keeps every
    // restored feature.
    QCOMPARE(MissingFeatures(before, TakeInventory(*open(restored + QStringLiteral(".filled")))),
             QStringList());
}

void TestRestoreFeatures::destinations_followThePage_data()
{
    QTest::addColumn<PageGeometry>("geometry");
    // `moved` puts the media box away from the origin, and `inside` is a crop box within it.
    const QList<double> moved{50, 100, 450, 700};
    const QList<double> inside{60, 120, 440, 680};
    // A geometry is a media box, a crop box (empty for none), whether the box is inherited from
    // the page tree, and a clockwise turn in degrees.
    QTest::newRow("plain") << PageGeometry{{0, 0, 400, 600}, {}, false, 0};
    QTest::newRow("origin elsewhere") << PageGeometry{moved, {}, false, 0};
    QTest::newRow("crop box") << PageGeometry{{0, 0, 400, 600}, {20, 30, 380, 560}, false, 0};
    QTest::newRow("inherited box") << PageGeometry{moved, {}, true, 0};
    // Each turn is tried on a plain page and on one that is also moved, cropped and inherited.
    for (int turn : {90, 180, 270}) {
        QTest::addRow("turned %d", turn) << PageGeometry{{0, 0, 400, 600}, {}, false, turn};
        QTest::addRow("turned %d, moved, cropped, inherited", turn)
            << PageGeometry{moved, inside, true, turn};
    }
}

void TestRestoreFeatures::destinations_followThePage()
{
    QFETCH(PageGeometry, geometry);
    const QString input = path(QStringLiteral("%1.pdf").arg(QTest::currentDataTag()));
    const QString rewritten = input + QStringLiteral(".gs.pdf");
    MakeDestinationsPdf(input, geometry);
    QVERIFY(runGhostscript(input, rewritten, QStringLiteral("screen")));
    auto in = open(input);
    auto out = open(rewritten);
    const PdfInventory before = TakeInventory(*in);
    // The XYZ point lies a third across and two thirds up the visible box;
    // as the page shows, turned clockwise:
    const QList<double> visible = geometry.cropBox.isEmpty() ? geometry.mediaBox : geometry.cropBox;
    const double w = visible[2] - visible[0];
    const double h = visible[3] - visible[1];
    // Indexed by rotation / 90. For the plain 400 by 600 page: upright gives 133.3, 400, zoom 1.5;
    // turned 90 gives 400, 266.7, since the page now shows 600 wide and 400 tall.
    const QList<QList<double>> shown{{w / 3, 2 * h / 3, 1.5},
                                     {2 * h / 3, 2 * w / 3, 1.5},
                                     {2 * w / 3, h / 3, 1.5},
                                     {h / 3, w / 3, 1.5}};
    QCOMPARE(before.bookmarks.value(0).target.fit, QStringLiteral("XYZ"));
    const QList<double> view = before.bookmarks.value(0).target.view;
    QCOMPARE(view.size(), 3);
    // A tolerance of 0.05 absorbs rounding in the written coordinates.
    for (int i = 0; i < 3; ++i)
        QVERIFY2(std::fabs(view[i] - shown[geometry.rotation / 90][i]) < 0.05,
                 qPrintable(QString::number(view[i])));
    // A line across the page as it shows: FitH upright, FitV turned a quarter.
    QCOMPARE(before.bookmarks.value(2).target.fit,
             geometry.rotation % 180 == 0 ? QStringLiteral("FitH") : QStringLiteral("FitV"));

    // runGhostscript hides annotations by default, so nothing was drawn and everything may come
    // back.
    const QStringList left = RestoreFeatures(*in, *out, DroppedAnnotations::NotDrawn);

    QCOMPARE(left, QStringList());
    const QString restored = input + QStringLiteral(".restored.pdf");
    write(*out, restored);
    const PdfInventory after = TakeInventory(*open(restored));
    QCOMPARE(MissingFeatures(before, after), QStringList());
    // Counts of the bookmarks, destinations and links the destinations PDF carries, and its open
    // action, all returned.
    QCOMPARE(after.bookmarks.size(), 8);
    QCOMPARE(after.destinations.size(), 16);
    QCOMPARE(after.links.size(), 16);
    QVERIFY(after.openAction);
}

void TestRestoreFeatures::sharedAppearance_turnedOnce_data()
{
    QTest::addColumn<int>("rotation");
    QTest::addColumn<int>("sharers");
    QTest::addColumn<int>("upright");
    // One to four annotations share one appearance on a turned page; only the last row adds
    // upright pages that share it too.
    for (int sharers : {1, 2, 3, 4})
        QTest::addRow("%d sharing on a page turned 90", sharers) << 90 << sharers << 0;
    QTest::newRow("2 sharing on a page turned 180") << 180 << 2 << 0;
    QTest::newRow("2 on a page turned 270, 2 on an upright page") << 270 << 2 << 2;
}

void TestRestoreFeatures::sharedAppearance_turnedOnce()
{
    QFETCH(int, rotation);
    QFETCH(int, sharers);
    QFETCH(int, upright);
    const QString input = path(QStringLiteral("shared-%1.pdf").arg(QTest::currentDataTag()));
    const QString rewritten = input + QStringLiteral(".gs.pdf");
    MakeSharedAppearancePdf(input, rotation, sharers, upright);
    QVERIFY(runGhostscript(input, rewritten, QStringLiteral("ebook")));
    auto in = open(input);
    auto out = open(rewritten);
    const PdfInventory before = TakeInventory(*in);
    QStringList lacked;

    // `lacked` receives what the rewrite was missing, separately from what stays missing.
    const QStringList left = RestoreFeatures(*in, *out, DroppedAnnotations::NotDrawn, &lacked);

    QCOMPARE(left, QStringList());
    // The widgets no field tree reaches were dropped, and came back.
    QVERIFY2(lacked.contains(QStringLiteral("form fields")), qPrintable(lacked.join(", ")));
    const QString restored = input + QStringLiteral(".restored.pdf");
    write(*out, restored);
    auto reread = open(restored);
    QCOMPARE(MissingFeatures(before, TakeInventory(*reread)), QStringList());
    // Turned clockwise with the page's content, once.
    const QList<QList<double>> turns{
        {1, 0, 0, 1, 0, 0}, {0, -1, 1, 0, 0, 0}, {-1, 0, 0, -1, 0, 0}, {0, 1, -1, 0, 0, 0}};
    std::vector<QPDFObjectHandle> pages = reread->getAllPages();
    int stamps = 0;
    QStringList values;
    // Page 0 is the turned page, so its stamps expect the page's turn; on other pages they expect
    // the identity, which shows a shared stream is turned once, not once per sharer.
    for (size_t i = 0; i < pages.size(); ++i) {
        QPDFObjectHandle annots = pages[i].getKey("/Annots");
        for (int k = 0; annots.isArray() && k < annots.getArrayNItems(); ++k) {
            QPDFObjectHandle annotation = annots.getArrayItem(k);
            // Widgets only contribute their values; their matrices are not checked.
            if (annotation.getKey("/Subtype").getName() == "/Widget") {
                values << QString::fromStdString(annotation.getKey("/V").getUTF8Value());
                continue;
            }
            ++stamps;
            QCOMPARE(matrixOf(annotation.getKey("/AP").getKey("/N")),
                     turns[i == 0 ? rotation / 90 : 0]);
        }
    }
    // Every non-widget annotation is a stamp, and all of them must come back.
    QCOMPARE(stamps, sharers + upright);
    // Another reader draws the restored page as it drew the input's.
    const QByteArray drawn = drawnByPoppler(input);
    QVERIFY(!drawn.isEmpty());
    // Byte-for-byte equal renderings mean the restored annotations look as they did in the input.
    QVERIFY(drawn == drawnByPoppler(restored));
    QCOMPARE(values, (QStringList{QStringLiteral("Name 0"), QStringLiteral("Name 1"),
                                  QStringLiteral("Name 2")}));
}

void TestRestoreFeatures::entries_comeBack_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("feature");
    QTest::addColumn<QStringList>("left");
    // Most rows expect nothing left, so `left` defaults to empty.
    const auto row = [](const char* entry, const char* feature, QStringList left = {}) {
        QTest::newRow(entry) << QString::fromLatin1(entry) << QString::fromLatin1(feature) << left;
    };
    row("output intent", "output intents");
    // Ghostscript's screen preset draws CMYK colours as RGB, which the
    // intent's profile no longer describes.
    row("output intent, CMYK", "output intents", {QStringLiteral("output intent's colours")});
    row("JavaScript", "scripts");
    row("document actions", "document and page actions");
    row("page actions", "document and page actions");
    row("portfolio", "portfolio");
    row("threads", "article threads");
    row("transition", "page transitions");
    row("duration", "page transitions");
    row("thumbnail", "thumbnails");
    row("piece info", "application data");
    row("page metadata", "page metadata");
    row("image metadata", "image metadata");
    row("alternates", "alternate images");
    row("tabs", "tab order");
    row("information", "document information");
}

void TestRestoreFeatures::entries_comeBack()
{
    QFETCH(QString, entry);
    QFETCH(QString, feature);
    QFETCH(QStringList, left);
    const QString input = path(QStringLiteral("entry-%1.pdf").arg(QTest::currentDataTag()));
    const QString rewritten = input + QStringLiteral(".gs.pdf");
    MakeEntryPdf(input, entry);
    QVERIFY(runGhostscript(input, rewritten, QStringLiteral("screen")));
    auto in = open(input);
    auto out = open(rewritten);
    const PdfInventory before = TakeInventory(*in);
    QStringList lacked;

    const QStringList reported = RestoreFeatures(*in, *out, DroppedAnnotations::NotDrawn, &lacked);

    // The feature must really have been dropped by Ghostscript for its return to be tested.
    QVERIFY2(lacked.contains(feature), qPrintable(lacked.join(", ")));
    QVERIFY2(reported == left, qPrintable(reported.join(", ")));
    const QString restored = input + QStringLiteral(".restored.pdf");
    write(*out, restored);
    // After a write and reread, exactly the reported features are still missing.
    QCOMPARE(MissingFeatures(before, TakeInventory(*open(restored))), left);
}

void TestRestoreFeatures::repeatedLink_givenBackOnce()
{
    const QString input = path(QStringLiteral("repeated.pdf"));
    const QString rewritten = input + QStringLiteral(".gs.pdf");
    MakeRepeatedLinkPdf(input);
    QVERIFY(runGhostscript(input, rewritten, QStringLiteral("screen")));
    auto in = open(input);
    auto out = open(rewritten);

    QCOMPARE(RestoreFeatures(*in, *out, DroppedAnnotations::NotDrawn), QStringList());

    const QString restored = input + QStringLiteral(".restored.pdf");
    write(*out, restored);
    auto reread = open(restored);
    QPDFObjectHandle page = reread->getAllPages().at(0);
    QPDFObjectHandle annots = page.getKey("/Annots");
    // The link repeated in the input comes back as a single annotation.
    QCOMPARE(annots.getArrayNItems(), 1);
    // Moved once with the page's origin.
    const QPDFObjectHandle::Rectangle rect
        = annots.getArrayItem(0).getKey("/Rect").getArrayAsRectangle();
    // The rectangle is shifted once by the page's origin; shifting it twice would give different
    // numbers.
    QCOMPARE(QList<double>({rect.llx, rect.lly, rect.urx, rect.ury}),
             QList<double>({40, 40, 140, 140}));
}

void TestRestoreFeatures::dates_areTheInputs_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("created");
    // Ghostscript dates its output now; the result carries the input's dates
    // or none, so the same input always gives the same file.
    QTest::newRow("dated") << QStringLiteral("information") << QStringLiteral("D:20200101120000Z");
    QTest::newRow("undated") << QStringLiteral("tabs") << QString();
}

void TestRestoreFeatures::dates_areTheInputs()
{
    QFETCH(QString, entry);
    QFETCH(QString, created);
    const QString input = path(QStringLiteral("dates-%1.pdf").arg(QTest::currentDataTag()));
    const QString rewritten = input + QStringLiteral(".gs.pdf");
    MakeEntryPdf(input, entry);
    QVERIFY(runGhostscript(input, rewritten, QStringLiteral("screen")));
    auto in = open(input);
    auto out = open(rewritten);
    // Checks that Ghostscript wrote a modification date, so its removal below is actually tested.
    QVERIFY(out->getTrailer().getKey("/Info").hasKey("/ModDate"));

    RestoreFeatures(*in, *out, DroppedAnnotations::NotDrawn);

    const QString restored = input + QStringLiteral(".restored.pdf");
    write(*out, restored);
    auto reread = open(restored);
    QPDFObjectHandle info = reread->getTrailer().getKey("/Info");
    // An absent information dictionary counts as no creation date.
    QPDFObjectHandle creation = info.isDictionary() ? info.getKey("/CreationDate")
                                                          : QPDFObjectHandle::newNull();
    QCOMPARE(creation.isString() ? QString::fromStdString(creation.getUTF8Value()) : QString(),
             created);
    // No modification date survives, whether the information dictionary exists or not.
    QVERIFY(!info.isDictionary() || !info.hasKey("/ModDate"));
}

QTEST_GUILESS_MAIN(TestRestoreFeatures)
#include "tst_restorefeatures.moc"
