// SPDX-License-Identifier: GPL-3.0-or-later
// The squeeze helper merges copies of the same resource and nothing a reader
// could tell apart.
#include "reduce/HelperProtocol.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Both paths are fixed when the test is built, by joining the build's program folder macro to the
// helper's and Ghostscript's names.
const QString kSqueeze = QStringLiteral(TOLLHAVEN_BUILD_PROGRAM_FOLDER "/tollhaven-squeeze");
const QString kGhostscript = QStringLiteral(TOLLHAVEN_BUILD_PROGRAM_FOLDER "/ps/gs");

// What the tests count: a name in the object's dictionary, such as
// "/Subtype /Image"; "/FT" for any form field; "" for every object.
int countObjects(const QString& path, const QByteArray& kind)
{
    // Example: "/Subtype /Image" splits into "/Subtype" and "/Image", so the value of /Subtype is
    // matched, while "/FT" stays one word and only needs the key to be there; an empty kind is
    // caught before the split is used.
    const QList<QByteArray> words = kind.split(' ');
    QPDF pdf;
    pdf.processFile(QFile::encodeName(path).constData());
    int count = 0;
    for (QPDFObjectHandle object : pdf.getAllObjects()) {
        // A stream keeps its keys in its dictionary, so streams are looked at through getDict;
        // objects that are not dictionaries are only counted when kind is empty.
        QPDFObjectHandle dict = object.isStream() ? object.getDict() : object;
        if (kind.isEmpty())
            ++count;
        else if (words.size() == 1)
            count += dict.isDictionary() && dict.hasKey(kind.toStdString()) ? 1 : 0;
        else
            count += dict.isDictionary()
                && dict.getKey(words[0].toStdString()).isNameAndEquals(words[1].toStdString());
    }
    return count;
}

const QByteArray kImage = "/Subtype /Image";
const QByteArray kForm = "/Subtype /Form";
const QByteArray kFont = "/Type /Font";
const QByteArray kPixels = "\x10\x80\xc0\xff"; // a 2 by 2 grey picture

int pageCount(const QString& path)
{
    QPDF pdf;
    pdf.processFile(QFile::encodeName(path).constData());
    // The count is of pages reachable through the page tree, not of /Type /Page objects.
    return static_cast<int>(QPDFPageDocumentHelper(pdf).getAllPages().size());
}

// The helper as the program runs it: a request a line on its input, an
// answer a line.
bool squeeze(const QStringList& arguments, const QString& in, const QString& out)
{
    // A single request with id 0 is written, then the write channel is closed so the helper sees
    // the end of its input and can finish.
    QProcess helper;
    helper.start(kSqueeze, arguments);
    helper.write(HelperProtocol::ToLine({0, HelperProtocol::Rewrite{in, out}}));
    helper.closeWriteChannel();
    // If the helper does not start or is still running after 60 seconds, the call counts as
    // failed.
    if (!helper.waitForFinished(60000))
        return false;
    const std::optional<HelperProtocol::Answer> answer
        = HelperProtocol::AnswerFromLine(helper.readAll());
    return answer && answer->ok();
}

QList<QImage> render(const QString& path, const QString& folder)
{
    // The folder is made first so Ghostscript can write into it; each caller passes its own folder
    // so pages of different files don't mix.
    QDir().mkpath(folder);
    QProcess gs;
    // Pages come out as p001.png, p002.png and so on, so sorting by name below keeps page order.
    gs.start(kGhostscript, {QStringLiteral("-q"), QStringLiteral("-dNOPAUSE"),
                            QStringLiteral("-dBATCH"), QStringLiteral("-sDEVICE=png16m"),
                            QStringLiteral("-r20"),
                            QStringLiteral("-sOutputFile=") + folder + QStringLiteral("/p%03d.png"),
                            path});
    QList<QImage> pages;
    // On a timeout an empty list is returned, which no test's page count or comparison accepts.
    if (!gs.waitForFinished(60000))
        return pages;
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files,
                                                      QDir::Name))
        pages << QImage(folder + QLatin1Char('/') + name);
    return pages;
}

// One page with text and a small picture, as QPdfWriter makes it: font and
// image each in objects of their own.
void makeOnePage(const QString& path)
{
    // The colours vary across the picture so it has real content: x * 5 reaches 235 at x = 47 and
    // y * 8 reaches 248 at y = 31, both within 0 to 255.
    QImage picture(48, 32, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 5, y * 8, (x * y) % 256));
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A6));
    // At 72 dots per inch painter units are points, so the 192 by 128 picture at (20, 60) fits
    // inside the A6 page.
    writer.setResolution(72);
    QPainter painter(&writer);
    // The file is finished when the painter and then the writer are destroyed at the end of this
    // function.
    painter.drawText(QPointF(20, 40), QStringLiteral("The same on every page"));
    painter.drawImage(QRectF(20, 60, 192, 128), picture);
}

// The pages of `copies` separate readings of the file, one after another, so
// that each page has its own copy of everything it draws with.
void joinCopies(const QString& page, int copies, const QString& path)
{
    // The source documents must stay alive until the joined file is written, since the pages added
    // come from them.
    std::vector<std::unique_ptr<QPDF>> sources;
    QPDF joined;
    joined.emptyPDF();
    QPDFPageDocumentHelper pages(joined);
    // Each pass reads the file anew, so its objects are separate from the last pass's and each
    // page gets its own copies; false appends the pages at the end.
    for (int i = 0; i < copies; ++i) {
        sources.push_back(std::make_unique<QPDF>());
        sources.back()->processFile(QFile::encodeName(page).constData());
        for (auto& sourcePage : QPDFPageDocumentHelper(*sources.back()).getAllPages())
            pages.addPage(sourcePage, false);
    }
    const QByteArray name = QFile::encodeName(path); // the writer keeps the pointer
    QPDFWriter writer(joined, name.constData());
    writer.write();
}

// Documents built object by object.
struct Builder
{
    // An empty document is needed before objects and pages can be added.
    Builder() { pdf.emptyPDF(); }

    QPDFObjectHandle object(const std::string& text)
    {
        // Parses the text as a PDF object and makes it indirect, so it gets an object number of
        // its own.
        return pdf.makeIndirectObject(QPDFObjectHandle::parse(text));
    }
    QPDFObjectHandle stream(const std::string& dict, const std::string& data)
    {
        QPDFObjectHandle made = pdf.newStream(data);
        // The dictionary is replaced as a whole; the writer fills in /Length when writing.
        made.replaceDict(QPDFObjectHandle::parse(dict));
        return made;
    }
    QPDFObjectHandle addPage(const std::string& contents, QPDFObjectHandle resources)
    {
        QPDFObjectHandle page = object("<< /Type /Page /MediaBox [0 0 100 100] >>");
        page.replaceKey("/Contents", stream("<< >>", contents));
        page.replaceKey("/Resources", resources);
        // False appends, so pages keep the order they were added in.
        QPDFPageDocumentHelper(pdf).addPage(page, false);
        return page;
    }
    void write(const QString& path)
    {
        const QByteArray name = QFile::encodeName(path);
        QPDFWriter writer(pdf, name.constData());
        // Stores each /Length as an object of its own, as many writers do.
        writer.setQDFMode(true);
        writer.write();
    }

    QPDF pdf;
};

// A chain of `depth` form XObjects, each drawing the next; the last draws a square.
QPDFObjectHandle nestedForms(Builder& b, int depth)
{
    // The innermost form draws the square; each pass wraps the last form in a new one that draws
    // it as /X, so depth 3 gives the square form plus two wrappers.
    QPDFObjectHandle form = b.stream("<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] >>",
                                     "0 0 5 5 re f");
    for (int level = 1; level < depth; ++level) {
        QPDFObjectHandle outer = b.stream(
            "<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << /XObject << >> >> >>",
            "/X Do");
        outer.getDict().getKey("/Resources").getKey("/XObject").replaceKey("/X", form);
        form = outer;
    }
    return form;
}

} // namespace

// Each test builds its input, runs the helper on it and checks the output's object counts, pages
// or rendering.
class TestSqueezeMerge : public QObject
{
    Q_OBJECT

private slots:
    void copiesOnEveryPage_data();
    void copiesOnEveryPage();
    void imagePairs_data();
    void imagePairs();
    void identityBearing_staysApart();
    void noCopies_sameObjectCount();
    void deepNesting_mergesUpToTheRoundBound_data();
    void deepNesting_mergesUpToTheRoundBound();
    void badOptions_areRefused_data();
    void badOptions_areRefused();

private:
    // One temporary folder lasts for the whole test object, so files made in one data row are
    // still there for the next.
    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }
};

void TestSqueezeMerge::copiesOnEveryPage_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("copiesLeft");
    // Merged, each image and font is expected once in all; without merging, once for each of the
    // 50 pages.
    QTest::newRow("merged") << QStringList{} << 1;
    QTest::newRow("--no-merge") << QStringList{QStringLiteral("--no-merge")} << 50;
}

void TestSqueezeMerge::copiesOnEveryPage()
{
    QFETCH(QStringList, options);
    QFETCH(int, copiesLeft);
    const QString page = path(QStringLiteral("page.pdf"));
    const QString in = path(QStringLiteral("fifty.pdf"));
    // The fifty-page input is built only for the first row and reused by the second.
    if (!QFileInfo::exists(in)) {
        makeOnePage(page);
        joinCopies(page, 50, in);
    }
    // The data tag names the output, giving merged.pdf and --no-merge.pdf.
    const QString out = path(QStringLiteral("%1.pdf").arg(QTest::currentDataTag()));

    QVERIFY(squeeze(options, in, out));

    QCOMPARE(pageCount(out), 50);
    // Counts from the single page are the per-page baseline: with one image on the page, merged
    // expects 1 and --no-merge expects 50.
    const int images = countObjects(page, kImage);
    const int fonts = countObjects(page, kFont);
    QVERIFY(images > 0 && fonts > 0);
    QCOMPARE(countObjects(out, kImage), images * copiesLeft);
    // A font merges only once its descriptor and font program have.
    QCOMPARE(countObjects(out, kFont), fonts * copiesLeft);
    const QList<QImage> before = render(in, path(QStringLiteral("before")));
    QCOMPARE(before.size(), 50);
    // The two renderings must match page for page and pixel for pixel, so merging has changed
    // nothing that is drawn.
    QVERIFY(before == render(out, out + QStringLiteral(".pages")));
}

void TestSqueezeMerge::imagePairs_data()
{
    const QByteArray gray = "/DeviceGray";
    const QByteArray cal = "[/CalGray << /WhitePoint [0.9505 1 1.089] >>]";
    const QByteArray calGamma = "[/CalGray << /WhitePoint [0.9505 1 1.089] /Gamma 2.2 >>]";
    QTest::addColumn<QByteArray>("firstColourSpace");
    QTest::addColumn<QByteArray>("secondColourSpace");
    QTest::addColumn<QByteArray>("secondExtra");
    QTest::addColumn<QByteArray>("secondData");
    // When true, each image gets its colour space as a separate indirect object, so the images can
    // only merge if those objects match too.
    QTest::addColumn<bool>("colourSpaceObjects");
    QTest::addColumn<int>("images");
    // The number at the end of each row is how many images are expected after squeezing: 1 where
    // the pair is the same, 2 where anything differs.
    QTest::newRow("copies") << gray << gray << QByteArray() << kPixels << false << 1;
    QTest::newRow("copies, each with its colour space object")
        << cal << cal << QByteArray() << kPixels << true << 1;
    QTest::newRow("data differs") << gray << gray << QByteArray() << QByteArray("\x10\x80\xc0\xfe")
                                  << false << 2;
    QTest::newRow("decode differs")
        << gray << gray << QByteArray("/Decode [1 0]") << kPixels << false << 2;
    QTest::newRow("colour space differs") << gray << cal << QByteArray() << kPixels << false << 2;
    QTest::newRow("colour space objects differ")
        << cal << calGamma << QByteArray() << kPixels << true << 2;
}

void TestSqueezeMerge::imagePairs()
{
    QFETCH(QByteArray, firstColourSpace);
    QFETCH(QByteArray, secondColourSpace);
    QFETCH(QByteArray, secondExtra);
    QFETCH(QByteArray, secondData);
    QFETCH(bool, colourSpaceObjects);
    QFETCH(int, images);
    Builder b;
    // Builds a 2 by 2, 8-bit image stream; extra adds keys such as /Decode to its dictionary.
    auto image = [&](const QByteArray& colourSpace, const QByteArray& extra,
                     const QByteArray& data) {
        QPDFObjectHandle made = b.stream("<< /Type /XObject /Subtype /Image /Width 2 /Height 2 "
                                         "/BitsPerComponent 8 " + extra.toStdString() + " >>",
                                         data.toStdString());
        QPDFObjectHandle space = QPDFObjectHandle::parse(colourSpace.toStdString());
        // Even with equal content, each image gets its own colour space object here, since the
        // object is made fresh on every call.
        made.getDict().replaceKey("/ColorSpace",
                                  colourSpaceObjects ? b.pdf.makeIndirectObject(space) : space);
        return made;
    };
    QPDFObjectHandle resources = QPDFObjectHandle::parse("<< /XObject << >> >>");
    resources.getKey("/XObject").replaceKey("/A", image(firstColourSpace, {}, kPixels));
    resources.getKey("/XObject").replaceKey("/B", image(secondColourSpace, secondExtra, secondData));
    // A is drawn at (5, 5) and B at (55, 55), each 40 units square, inside the 100 by 100 page.
    b.addPage("q 40 0 0 40 5 5 cm /A Do Q q 40 0 0 40 55 55 cm /B Do Q", resources);
    const QString in = path(QStringLiteral("pair.pdf"));
    b.write(in);
    // The input is checked to really hold two images, so a count of 1 after squeezing comes from
    // merging.
    QCOMPARE(countObjects(in, kImage), 2);
    const QString out = path(QStringLiteral("pair.out.pdf"));

    QVERIFY(squeeze({}, in, out));

    QCOMPARE(countObjects(out, kImage), images);
    QCOMPARE(pageCount(out), 1);
}

void TestSqueezeMerge::identityBearing_staysApart()
{
    // Two pages that draw the same, a link to the second, and on a third page
    // a field with two widgets that look the same and lie on each other:
    // every part its own object.
    Builder b;
    const std::string drawing = "BT /F 12 Tf 10 10 Td (Same) Tj ET";
    // Each call makes a new font object: three pages and two appearances give the five fonts
    // checked below.
    auto resources = [&] {
        QPDFObjectHandle font =
            b.object("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
        QPDFObjectHandle made = QPDFObjectHandle::parse("<< /Font << >> >>");
        made.getKey("/Font").replaceKey("/F", font);
        return made;
    };
    b.addPage(drawing, resources());
    QPDFObjectHandle second = b.addPage(drawing, resources());
    QPDFObjectHandle third = b.addPage("", resources());
    QPDFObjectHandle outlines = b.object("<< /Type /Outlines /Count 1 >>");
    // The destination starts with a null in place of the page, which is then set to the second
    // page.
    QPDFObjectHandle item = b.object("<< /Title (Second page) /Dest [null /Fit] >>");
    item.getKey("/Dest").setArrayItem(0, second);
    item.replaceKey("/Parent", outlines);
    outlines.replaceKey("/First", item);
    outlines.replaceKey("/Last", item);
    b.pdf.getRoot().replaceKey("/Outlines", outlines);
    QPDFObjectHandle field = b.object("<< /FT /Tx /T (name) /Kids [] >>");
    QPDFObjectHandle annotations = QPDFObjectHandle::newArray();
    // The two widgets and their appearances are built the same, with the same rectangle, parent
    // field and page.
    for (int i = 0; i < 2; ++i) {
        QPDFObjectHandle appearance =
            b.stream("<< /Type /XObject /Subtype /Form /BBox [0 0 50 20] >>", drawing);
        appearance.getDict().replaceKey("/Resources", resources());
        QPDFObjectHandle widget =
            b.object("<< /Type /Annot /Subtype /Widget /Rect [10 10 60 30] /AP << >> >>");
        widget.getKey("/AP").replaceKey("/N", appearance);
        widget.replaceKey("/Parent", field);
        widget.replaceKey("/P", third);
        field.getKey("/Kids").appendItem(widget);
        annotations.appendItem(widget);
    }
    third.replaceKey("/Annots", annotations);
    QPDFObjectHandle form = QPDFObjectHandle::parse("<< /Fields [] >>");
    form.getKey("/Fields").appendItem(field);
    b.pdf.getRoot().replaceKey("/AcroForm", form);
    const QString in = path(QStringLiteral("form.pdf"));
    b.write(in);
    QCOMPARE(countObjects(in, kFont), 5);
    const QString out = path(QStringLiteral("form.out.pdf"));

    QVERIFY(squeeze({}, in, out));

    // Widgets, their appearances and the field stay as they were, while the five fonts become one.
    QCOMPARE(countObjects(out, "/Subtype /Widget"), 2);
    QCOMPARE(countObjects(out, kForm), 2); // their appearances
    QCOMPARE(countObjects(out, "/FT"), 1);
    QCOMPARE(countObjects(out, kFont), 1); // what they draw with is merged
    QPDF squeezed;
    squeezed.processFile(QFile::encodeName(out).constData());
    const auto pages = QPDFPageDocumentHelper(squeezed).getAllPages();
    QCOMPARE(pages.size(), size_t(3));
    // The outline item must still point to the second page's own object, so the two pages that
    // draw the same were not merged into one.
    QPDFObjectHandle linked = squeezed.getRoot().getKey("/Outlines").getKey("/First")
                                  .getKey("/Dest").getArrayItem(0);
    QCOMPARE(linked.getObjGen(), pages[1].getObjectHandle().getObjGen());
}

void TestSqueezeMerge::noCopies_sameObjectCount()
{
    // Pictures of one size and kind whose data alone differs.
    Builder b;
    QPDFObjectHandle resources = QPDFObjectHandle::parse("<< /XObject << >> >>");
    std::string contents;
    // Eight images, /A to /H, each with four bytes of its own letter, so no two are the same; they
    // are drawn 10 units apart from x = 0 to x = 70.
    for (char name = 'A'; name <= 'H'; ++name) {
        const std::string key = std::string("/") + name;
        resources.getKey("/XObject").replaceKey(
            key, b.stream("<< /Type /XObject /Subtype /Image /Width 2 /Height 2 "
                          "/ColorSpace /DeviceGray /BitsPerComponent 8 >>",
                          std::string(4, name)));
        contents += "q 10 0 0 10 " + std::to_string((name - 'A') * 10) + " 0 cm " + key + " Do Q ";
    }
    b.addPage(contents, resources);
    const QString in = path(QStringLiteral("distinct.pdf"));
    b.write(in);
    const QString merged = path(QStringLiteral("distinct.merged.pdf"));
    const QString unmerged = path(QStringLiteral("distinct.unmerged.pdf"));

    QVERIFY(squeeze({}, in, merged));
    QVERIFY(squeeze({QStringLiteral("--no-merge")}, in, unmerged));

    QCOMPARE(countObjects(merged, kImage), 8);
    // With nothing to merge, merging must leave the total number of objects as it is without
    // merging.
    QCOMPARE(countObjects(merged, {}), countObjects(unmerged, {}));
}

void TestSqueezeMerge::deepNesting_mergesUpToTheRoundBound_data()
{
    QTest::addColumn<int>("depth");
    QTest::addColumn<int>("formsLeft");
    // Depth 8 gives 16 forms in two equal chains, and all merge to 8.
    QTest::newRow("within the bound") << 8 << 8;
    // Eight rounds merge the eight innermost levels; the two outer levels
    // stay as copies.
    QTest::newRow("past the bound") << 10 << 12;
}

void TestSqueezeMerge::deepNesting_mergesUpToTheRoundBound()
{
    QFETCH(int, depth);
    QFETCH(int, formsLeft);
    // Two copies of a chain of forms, each drawing the next.
    Builder b;
    QPDFObjectHandle resources = QPDFObjectHandle::parse("<< /XObject << >> >>");
    // Each call builds a separate chain, so the page holds two equal chains that share no objects.
    resources.getKey("/XObject").replaceKey("/A", nestedForms(b, depth));
    resources.getKey("/XObject").replaceKey("/B", nestedForms(b, depth));
    b.addPage("/A Do /B Do", resources);
    const QString in = path(QStringLiteral("nested.pdf"));
    b.write(in);
    const QString out = path(QStringLiteral("nested.out.pdf"));

    QVERIFY(squeeze({}, in, out));

    QCOMPARE(countObjects(out, kForm), formsLeft);
}

void TestSqueezeMerge::badOptions_areRefused_data()
{
    QTest::addColumn<QString>("option");
    // An option the helper does not take.
    QTest::newRow("unknown") << QStringLiteral("--merge");
}

void TestSqueezeMerge::badOptions_areRefused()
{
    QFETCH(QString, option);
    const QString in = path(QStringLiteral("bad.pdf"));
    Builder b;
    b.addPage("", QPDFObjectHandle::newDictionary());
    b.write(in);
    const QString out = path(QStringLiteral("bad.out.pdf"));
    QProcess helper;
    // The helper is run directly rather than through squeeze, because the test needs its exit
    // code.
    helper.start(kSqueeze, {option});
    helper.write(HelperProtocol::ToLine({0, HelperProtocol::Rewrite{in, out}}));
    helper.closeWriteChannel();
    QVERIFY(helper.waitForFinished(60000));
    // A refused option must end with exit code 2 and must not write the output file.
    QCOMPARE(helper.exitCode(), 2);
    QVERIFY(!QFileInfo::exists(out));
}

QTEST_MAIN(TestSqueezeMerge)
#include "tst_squeezemerge.moc"
