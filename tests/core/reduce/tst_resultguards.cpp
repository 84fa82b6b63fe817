// SPDX-License-Identifier: GPL-3.0-or-later
// What a result keeps besides the look of its pages: the text that can be
// searched and copied, a signature, the input's encryption; and which of
// Ghostscript's complaints cost its output.
#include "Protection.h"
#include "TextLayer.h"
#include "reduce/DocumentReasons.h"
#include "reduce/GhostscriptMessages.h"
#include "reduce/ReductionEngine.h"
#include "support/FakeProgramFolder.h"
#include "support/TreeMaker.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <memory>
#include <string>

namespace {

// Upper bound, in milliseconds, that reduce() waits for the engine's runFinished signal; 180000 ms
// is three minutes, enough for a real Ghostscript run.
constexpr int kRunLimitMs = 180000;

// Helvetica, not embedded, every glyph `width` thousandths of an em wide.
QByteArray simpleFont(const QByteArray& extra = QByteArray(), int width = 500)
{
    // Entries for codes 1 through 126, 126 in all, matching /FirstChar 1; codes outside that range
    // get no width from this array.
    QByteArray widths;
    for (int i = 1; i < 127; ++i)
        widths += QByteArray::number(width) + ' ';
    // `extra` lands inside the dictionary, so callers can add keys such as /Encoding without
    // rebuilding it.
    return "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 1 /Widths [" + widths
           + "] " + extra + " >>";
}

// A font program in the Compact Font Format whose own encoding gives code
// 1 the glyph named by string identifier `sids[0]`, code 2 `sids[1]`, and so
// on; identifiers past the standard ones (390) name `strings`.
QByteArray compactFontProgram(const QList<int>& sids, const QList<QByteArray>& strings)
{
    // Two bytes, big-endian; a value above 65535 would lose its high bits.
    const auto card16 = [](int value) {
        return QByteArray(1, char(value >> 8)) + char(value & 0xFF);
    };
    // An index of items, offsets one byte wide.
    const auto index = [&card16](const QList<QByteArray>& items) {
        // Offsets count from 1 and are a single byte each, so the items together must stay under
        // 255 bytes. Example: {"Test"} gives count 1, offset size 1, offsets 1 and 5, then the
        // four bytes, nine bytes in all.
        QByteArray offsets(1, char(1));
        QByteArray data;
        for (const QByteArray& item : items) {
            data += item;
            offsets += char(1 + data.size());
        }
        // An empty index is only its two-byte count, with no offset size and no offsets, which is
        // why that case is built apart.
        return items.isEmpty() ? card16(0) : card16(int(items.size())) + char(1) + offsets + data;
    };
    // Operand byte 29, then a four-byte big-endian value, then the operator: always six bytes, so
    // the top dictionary's size is known before the offsets it holds are.
    const auto offset = [](int value, int op) {
        return QByteArray(1, char(29)) + char(value >> 24) + char((value >> 16) & 0xFF)
               + char((value >> 8) & 0xFF) + char(value & 0xFF) + char(op);
    };
    const QByteArray header("\x01\x00\x04\x01", 4);
    // One font name, "Test", the same name the descriptor in embedProgram gives as /FontName.
    const QByteArray names = index({"Test"});
    const QByteArray strings_ = index(strings);
    // No global subroutines: an empty index, two bytes.
    const QByteArray globalSubrs = index({});
    // 2 for the count, 1 for the offset size, 2 for the two offsets, 18 for three six-byte operand
    // and operator pairs; a fourth entry in the top dictionary would break this sum and every
    // offset after it.
    const int topSize = 2 + 1 + 2 + 18; // an index of one item of three offsets
    // Top-dictionary offsets count from the program's first byte, so each position sums every part
    // written before it, in the order of the final concatenation.
    const int charStringsAt = int(header.size() + names.size() + topSize + strings_.size()
                                  + globalSubrs.size());
    // One glyph more than `sids`, for glyph 0, which the charset does not name; every glyph has an
    // empty outline.
    QList<QByteArray> glyphs(sids.size() + 1, QByteArray(1, char(14))); // endchar
    const QByteArray charStrings = index(glyphs);
    const int charsetAt = charStringsAt + int(charStrings.size());
    // Format 0: one identifier per glyph after glyph 0, in glyph order, so glyph i has identifier
    // sids[i-1].
    QByteArray charset(1, char(0));
    for (const int sid : sids)
        charset += card16(sid);
    const int encodingAt = charsetAt + int(charset.size());
    // Format 0 with a count, then one code per glyph: glyph i gets code i, which is how code 1
    // reaches sids[0].
    QByteArray encoding = QByteArray(1, char(0)) + char(sids.size());
    for (int code = 1; code <= sids.size(); ++code)
        encoding += char(code);
    // Built only after every position is known; its own size must equal topSize for those
    // positions to hold.
    const QByteArray top = index(
        {offset(charsetAt, 15) + offset(encodingAt, 16) + offset(charStringsAt, 17)});
    return header + names + top + strings_ + globalSubrs + charStrings + charset + encoding;
}

// A map from every printable code to the same character, but for `changes`.
QByteArray asciiMap(const QByteArray& changes = QByteArray())
{
    // The bfrange sends 0x20 through 0x7E to U+0020 through U+007E; `changes` follows inside the
    // same map, for rows that remap a printable code or add one below 0x20.
    return "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
           "1 begincodespacerange <00> <FF> endcodespacerange\n"
           "1 beginbfrange <20> <7E> <0020> endbfrange\n"
           + changes + "endcmap CMapName currentdict /CMap defineresource pop end end\n";
}

// Keeps the document and its page handle together; makeDocument hands it out through a unique_ptr
// so the handle stays beside the QPDF it points into.
struct Made
{
    QPDF pdf;
    QPDFObjectHandle page;
};

// A page of `content` drawn with the font /F1 `font`, whose ToUnicode map is
// `toUnicode` when given.
std::unique_ptr<Made> makeDocument(const QByteArray& content, const QByteArray& font,
                                   const QByteArray& toUnicode = QByteArray())
{
    auto made = std::make_unique<Made>();
    QPDF& pdf = made->pdf;
    // Starts from a document with no pages, so the page added below is its only one.
    pdf.emptyPDF();
    // Indirect so that the page, and any form given a copy of its resources, share one font object
    // that embedProgram later reaches as /F1.
    QPDFObjectHandle fontObject
        = pdf.makeIndirectObject(QPDFObjectHandle::parse(font.toStdString()));
    // With no map given, text is read through the font's encoding or its program alone.
    if (!toUnicode.isEmpty())
        fontObject.replaceKey("/ToUnicode",
                              QPDFObjectHandle::newStream(&pdf, toUnicode.toStdString()));
    QPDFObjectHandle page = QPDFObjectHandle::parse(
        "<< /Type /Page /MediaBox [0 0 400 400] /Resources << /Font << >> >> >>");
    page.getKey("/Resources").getKey("/Font").replaceKey("/F1", fontObject);
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, content.toStdString()));
    // The page is parsed as a direct object and only made indirect once its font and contents are
    // in place.
    made->page = pdf.makeIndirectObject(page);
    // false appends the page at the end; the document has no other page.
    QPDFPageDocumentHelper(pdf).addPage(QPDFPageObjectHelper(made->page), false);
    return made;
}

// Gives the page an image it never draws, so that Ghostscript's output,
// which leaves it out, is far smaller than the input.
void addUndrawnImage(Made& made)
{
    // 200 by 200 RGB pixels at one byte per component: 120000 bytes.
    QByteArray pixels(200 * 200 * 3, '\0');
    // A fixed seed gives the same bytes every run, and random bytes do not compress, so the input
    // stays large however it is written; 120000 / 4 = 30000 words fill the buffer exactly.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(pixels.data()), pixels.size() / 4);
    QPDFObjectHandle image = QPDFObjectHandle::newStream(&made.pdf, pixels.toStdString());
    image.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    image.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    image.getDict().replaceKey("/Width", QPDFObjectHandle::newInteger(200));
    image.getDict().replaceKey("/Height", QPDFObjectHandle::newInteger(200));
    image.getDict().replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceRGB"));
    image.getDict().replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    QPDFObjectHandle resources = made.page.getKey("/Resources");
    // Creates the dictionary only when absent, so XObjects already there, such as /Fm from
    // drawThroughGroup, stay.
    if (!resources.getKey("/XObject").isDictionary())
        resources.replaceKey("/XObject", QPDFObjectHandle::newDictionary());
    resources.getKey("/XObject").replaceKey("/Unused", image);
}

void write(Made& made, const QString& path)
{
    // The path in the file system's 8-bit encoding, as QPDFWriter takes a char path.
    const QByteArray name = QFile::encodeName(path);
    QPDFWriter writer(made.pdf, name.constData());
    writer.write();
}

// Embeds `program` (Compact Font Format) as the font /F1's.
void embedProgram(Made& made, const QByteArray& program)
{
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&made.pdf, program.toStdString());
    // /Type1C marks the /FontFile3 stream as a bare Compact Font Format program.
    stream.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Type1C"));
    QPDFObjectHandle descriptor = QPDFObjectHandle::parse(
        "<< /Type /FontDescriptor /FontName /Test /Flags 4 /FontBBox [0 0 500 700]"
        " /ItalicAngle 0 /Ascent 700 /Descent 0 /CapHeight 700 /StemV 80 >>");
    descriptor.replaceKey("/FontFile3", stream);
    // Relies on /F1 from makeDocument; the descriptor is what ties the program to the font.
    made.page.getKey("/Resources").getKey("/Font").getKey("/F1").replaceKey(
        "/FontDescriptor", made.pdf.makeIndirectObject(descriptor));
}

// Draws the page's content through a form that is a transparency group,
// after `before` on the page.
void drawThroughGroup(Made& made, const QByteArray& group, const QByteArray& before)
{
    QPDFObjectHandle contents = made.page.getKey("/Contents");
    // Decoded data, so the form carries plain content operators whatever filter the page's stream
    // used.
    const std::shared_ptr<Buffer> data = contents.getStreamData(qpdf_dl_generalized);
    QPDFObjectHandle form = QPDFObjectHandle::newStream(
        &made.pdf, std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize()));
    form.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    form.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    form.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 400 400]"));
    // `group` is parsed as given, so rows can leave out /CS or other keys.
    form.getDict().replaceKey("/Group", QPDFObjectHandle::parse(group.toStdString()));
    QPDFObjectHandle resources = made.page.getKey("/Resources");
    // Copied before the page's /XObject is replaced: the shallow copy keeps the font and any
    // earlier XObjects for the form, while the page's new dictionary holds only /Fm, so the form
    // never names itself.
    form.getDict().replaceKey("/Resources", resources.shallowCopy());
    resources.replaceKey("/XObject", QPDFObjectHandle::newDictionary());
    resources.getKey("/XObject").replaceKey("/Fm", form);
    // `before` runs on the page first, so the colour it sets is the state the form, and so the
    // group, starts from.
    made.page.replaceKey("/Contents",
                         QPDFObjectHandle::newStream(&made.pdf, (before + " /Fm Do").toStdString()));
}

// A page filled inside a transparency group that names its colour space,
// with the white it is given: white for other readers, black for Ghostscript.
const QByteArray kFilledPage = "0 0 400 400 re f\n0 0 1 rg BT /F1 10 Tf 72 300 Td (Lorem ipsum "
                               "dolor) Tj ET\n";
// A transparency group that names DeviceRGB; kFilledPage fills the whole 400 by 400 page with
// whatever fill colour is current, then draws blue text.
const QByteArray kGroupWithSpace = "<< /Type /Group /S /Transparency /CS /DeviceRGB >>";

// Opens a written file for checks; qpdf's warnings are silenced, and must be before processFile,
// so readable but odd files do not flood the log.
struct Opened
{
    QPDF pdf;
    explicit Opened(const QString& path)
    {
        pdf.setSuppressWarnings(true);
        pdf.processFile(QFile::encodeName(path).constData());
    }
};

// One run of the engine over `input`, Ghostscript's place taken by `gsLines`
// in front of the real one; the job's result.
JobResult reduce(const QString& input, const QByteArray& gsLines = QByteArray())
{
    // Folder given to the engine through TEMP for the length of this call.
    TreeMaker temp;
    // The fake runs the built Ghostscript, outside what confinement lets it read.
    const Unconfined unconfined;
    // `gsLines` are shell lines run before the real Ghostscript: a line ending in exit 0 keeps the
    // real one from running, while one without lets it run afterwards.
    FakeProgramFolder program(gsLines);
    qputenv("TEMP", temp.path().toLocal8Bit());
    // TEMP is unset, not restored, on whichever return the function takes.
    const auto unsetTemp = qScopeGuard([] { qunsetenv("TEMP"); });
    ReductionEngine::Settings settings;
    settings.programFolder = program.path();
    ReductionEngine engine(settings);
    // The spy is attached before start so a quick runFinished is not missed.
    QSignalSpy done(&engine, &ReductionEngine::runFinished);
    // One job with the "screen" setting. A job that fails to start, or no runFinished within
    // kRunLimitMs, gives a default JobResult, which the callers' checks then fail on.
    if (!engine.start({{input, QStringLiteral("screen")}}).started() || !done.wait(kRunLimitMs))
        return JobResult();
    // The first result is the only job's.
    JobResult result = engine.results().at(0);
    // The holding copy goes with the engine: read what the test needs now.
    if (result.hasResult()) {
        // The copy sits beside the input, in the test's own folder, so it outlives both the engine
        // and `temp`.
        const QString copy = input + QStringLiteral(".result");
        // QFile::copy does not overwrite, so a copy left by an earlier row would make it fail.
        QFile::remove(copy);
        QFile::copy(result.holding, copy);
        result.holding = copy;
    }
    return result;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // Empty when the file cannot be opened, so an unreadable file compares equal to an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// One line of text with /F1 at 72, 300, the base of most documents below.
const QByteArray kText = "BT /F1 10 Tf 72 300 Td (Lorem ipsum dolor) Tj ET\n";

} // namespace

// Slots build small PDFs with qpdf and either check the readers directly or run the whole
// ReductionEngine; each _data slot feeds the slot of the same name row by row.
class TestResultGuards : public QObject
{
    Q_OBJECT

private slots:
    void pageWords_data();
    void pageWords();
    void ghostscriptProblem_data();
    void ghostscriptProblem();
    void textChangedByGhostscript_data();
    void textChangedByGhostscript();
    void signedInput_isKeptAsItIs_data();
    void signedInput_isKeptAsItIs();
    void restrictedInput_keepsEncryptionAndPermissions_data();
    void restrictedInput_keepsEncryptionAndPermissions();
    void harmlessWarning_keepsGhostscriptsOutput();
    void blackInGhostscript_data();
    void blackInGhostscript();
    void inputBlackInGhostscript_keepsInput();
    void outputBlackInGhostscript_isNotKept();
};

void TestResultGuards::pageWords_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("font");
    QTest::addColumn<QByteArray>("toUnicode");
    QTest::addColumn<QByteArray>("program");
    QTest::addColumn<QStringList>("words");
    // `program` comes last with a default, so most rows leave it out; the column order differs
    // from the argument order.
    const auto row = [](const char* tag, const QByteArray& content, const QByteArray& font,
                        const QByteArray& toUnicode, const QStringList& words,
                        const QByteArray& program = QByteArray()) {
        QTest::newRow(tag) << content << font << toUnicode << program << words;
    };
    const QStringList lorem{QStringLiteral("Lorem"), QStringLiteral("ipsum")};
    row("spaces", "BT /F1 10 Tf 72 300 Td (Lorem ipsum) Tj ET", simpleFont(), {}, lorem);
    // Render mode 3 text still counts. "Lorem" at width 500 and size 10 spans 25 units, so Td 30
    // leaves a 5-unit gap, read as a space.
    row("words placed apart, invisible",
        "BT 3 Tr /F1 10 Tf 72 300 Td (Lorem) Tj 30 0 Td (ipsum) Tj ET", simpleFont(), {}, lorem);
    // A gap of 25.5 - 25 = 0.5 units, a twentieth of the font size: too small, so the pieces join.
    row("placed apart by too little for a space",
        "BT /F1 10 Tf 72 300 Td (Lorem) Tj 25.5 0 Td (ipsum) Tj ET", simpleFont(), {},
        {QStringLiteral("Loremipsum")});
    // TJ numbers are thousandths of the font size, taken off the position: 20 pulls "rem" 0.2
    // units in and stays inside the word, -400 pushes "ipsum" 4 units out and splits it.
    row("kerned pieces, then a gap", "BT /F1 10 Tf 72 300 Td [(Lo) 20 (rem) -400 (ipsum)] TJ ET",
        simpleFont(), {}, lorem);
    // T* moves down by the leading of 12, and the new line separates the words without any
    // horizontal gap.
    row("another line", "BT /F1 10 Tf 12 TL 72 300 Td (Lorem) Tj T* (ipsum) Tj ET", simpleFont(),
        {}, lorem);
    // Font size 1 under a tenfold matrix: "Lorem" spans 2.5 text units and Td 3 leaves 0.5, which
    // is 5 on the page; the split holds only if gaps are measured against the scaled size.
    row("scaled by the page, not the font",
        "q 10 0 0 10 0 0 cm BT /F1 1 Tf 7 30 Td (Lorem) Tj 3 0 Td (ipsum) Tj ET Q", simpleFont(),
        {}, lorem);
    // The same content as "spaces"; pageWords moves it into a form for this tag.
    row("inside a form", "BT /F1 10 Tf 72 300 Td (Lorem ipsum) Tj ET", simpleFont(), {}, lorem);
    // The image's data holds what would end it, then a string's start.
    row("after an inline image",
        "BI /W 4 /H 1 /BPC 8 /CS /G ID  EI( EI\nBT /F1 10 Tf 72 300 Td (Lorem ipsum) Tj ET",
        simpleFont(), {}, lorem);
    // Code 1 maps to two characters, f and i, so "\001nd" reads "find".
    row("a ligature through ToUnicode", "BT /F1 10 Tf 72 300 Td (\\001nd) Tj ET", simpleFont(),
        asciiMap("1 beginbfchar <01> <00660069> endbfchar\n"), {QStringLiteral("find")});
    // Glyph names read as Unicode: uni00E9 and eacute both give é, f_i gives f and i, and Alpha.sc
    // loses its suffix, so the expectation is "éétfiΑ".
    row("glyph names", "BT /F1 10 Tf 72 300 Td (\\001\\002t\\003\\004) Tj ET",
        simpleFont("/Encoding << /Differences [1 /uni00E9 /eacute /f_i /Alpha.sc] >>"), {},
        {QString::fromUtf8("\u00e9\u00e9tfi\u0391")});
    // As TeX draws "Neuch\^atel": the circumflex over the a, the a stepped
    // back under it.
    row("an accent drawn apart over its letter",
        "BT /F1 10 Tf 72 300 Td [(Neuch) -10 (\\001) 600 (atel)] TJ ET",
        simpleFont("/Encoding << /Differences [1 /circumflex] >>"), {},
        {QString::fromUtf8("Neuch\u00e2tel")});
    // Codes 1 to 4 reach glyphs only through the program's own encoding and charset; 391, the
    // first identifier past the standard ones, names strings[0], "s.alt", which the expected
    // "finds" reads as s.
    row("the font program's own encoding", "BT /F1 10 Tf 72 300 Td <01020304> Tj ET",
        simpleFont(), {}, {QStringLiteral("finds")},
        compactFontProgram({109, 79, 69, 391}, {"s.alt"}));
    // No /Encoding or /Widths: Symbol's built-in encoding reads a, b, c as α, β, χ.
    row("Symbol's own encoding", "BT /F1 10 Tf 72 300 Td (abc) Tj ET",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol >>", {},
        {QString::fromUtf8("\u03b1\u03b2\u03c7")});
    // Codes read through ZapfDingbats' built-in encoding rather than as ASCII.
    row("Dingbats' own encoding", "BT /F1 10 Tf 72 300 Td (\\254a) Tj ET",
        "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>", {}, {QStringLiteral("1")});
    // With no /Widths the gap comes from Courier's built-in metrics, 600 units per glyph: "Lorem"
    // spans 30 and Td 40 leaves 10.
    row("Courier, without widths", "BT /F1 10 Tf 72 300 Td (Lorem) Tj 40 0 Td (ipsum) Tj ET",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>", {}, lorem);
    // Two-byte codes under Identity-H; the map is raw lines, not asciiMap, sending 0001, 0002,
    // 0003 to U+0627, U+0628, U+0629. CID 2 is 1200 units wide against the default 500, and the
    // three still read as one word.
    row("a composite font through ToUnicode", "BT /F1 10 Tf 72 300 Td <000100020003> Tj ET",
        "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Sans /Encoding /Identity-H"
        " /DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /BaseFont"
        " /ABCDEF+Sans /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity)"
        " /Supplement 0 >> /DW 500 /W [2 [1200]] >>] >>",
        "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
        "1 beginbfrange <0001> <0003> <0627> endbfrange\n",
        {QString::fromUtf8("\u0627\u0628\u0629")});
}

void TestResultGuards::pageWords()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, font);
    QFETCH(QByteArray, toUnicode);
    QFETCH(QByteArray, program);
    QFETCH(QStringList, words);
    std::unique_ptr<Made> made = makeDocument(content, font, toUnicode);
    // Embedded after makeDocument because embedProgram reaches the font through the page's /F1.
    if (!program.isEmpty())
        embedProgram(*made, program);
    // Chosen by tag, since only this row rebuilds the page.
    if (QByteArray(QTest::currentDataTag()) == "inside a form") {
        // The same text, drawn through a form that holds its own font.
        QPDFObjectHandle form = QPDFObjectHandle::newStream(&made->pdf, content.toStdString());
        form.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
        form.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
        form.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 400 400]"));
        // The form takes the page's resources, font included, and the page keeps only the XObject
        // dictionary, so the text can be read only through the form's own resources.
        form.getDict().replaceKey("/Resources", made->page.getKey("/Resources").shallowCopy());
        made->page.replaceKey("/Resources",
                              QPDFObjectHandle::parse("<< /XObject << >> >>"));
        made->page.getKey("/Resources").getKey("/XObject").replaceKey("/Fm", form);
        made->page.replaceKey("/Contents",
                              QPDFObjectHandle::newStream(&made->pdf, std::string("/Fm Do")));
    }
    // Reads the in-memory document, with no writing and no Ghostscript; exactly one digest is
    // expected, that of the expected words.
    QCOMPARE(ReadPageContent(made->pdf).textDigests, QStringList{WordsDigest(words)});
}

void TestResultGuards::ghostscriptProblem_data()
{
    QTest::addColumn<QList<QByteArray>>("problems");
    QTest::addColumn<bool>("hadErrors");
    QTest::addColumn<QString>("reason");
    // The generic reason, for a complaint with no meaning of its own and for errors with no
    // complaint named.
    const QString unknown
        = QStringLiteral("Ghostscript reported errors in the file, so its output may lack content");
    QTest::newRow("nothing") << QList<QByteArray>() << false << QString();
    // A complaint that costs nothing: errors were reported, yet the reason stays empty.
    QTest::newRow("more q than Q") << QList<QByteArray>{"encountered more q than Q"} << true
                                   << QString();
    QTest::newRow("structure and operands")
        << QList<QByteArray>{"bad trailer dictionary", "garbage left on stack",
                             "Name tree node missing required Limits entry"}
        << true << QString();
    // A harmless complaint beside a costly one does not hide it; the image's reason is given.
    QTest::newRow("an image")
        << QList<QByteArray>{"encountered more q than Q", "recoverable image error"} << true
        << QStringLiteral("Ghostscript could not read an image of the file whole, so its output "
                          "may lack part of it");
    QTest::newRow("a group without its colour space")
        << QList<QByteArray>{"Group attributes dictionary is missing /CS"} << true
        << QStringLiteral("Ghostscript read a transparency group of the file its own way, so its "
                          "output may look different");
    QTest::newRow("one not known") << QList<QByteArray>{"something new"} << true << unknown;
    // No complaints but hadErrors set still gives the generic reason, unlike the "nothing" row.
    QTest::newRow("errors it did not name") << QList<QByteArray>() << true << unknown;
}

void TestResultGuards::ghostscriptProblem()
{
    QFETCH(QList<QByteArray>, problems);
    QFETCH(bool, hadErrors);
    QFETCH(QString, reason);
    // GhostscriptProblem turns the complaints and the error flag into a reason, empty when the
    // output may be kept.
    QCOMPARE(GhostscriptProblem(problems, hadErrors), reason);
}

void TestResultGuards::textChangedByGhostscript_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("font");
    QTest::addColumn<QByteArray>("toUnicode");
    QTest::addColumn<QByteArray>("program");
    QTest::addColumn<QByteArray>("outputFont");
    QTest::addColumn<QByteArray>("outputToUnicode");
    QTest::addColumn<bool>("kept");
    // Input and output carry the same text and map, so the output is kept.
    QTest::newRow("the same text") << kText << simpleFont() << asciiMap() << QByteArray()
                                   << simpleFont() << asciiMap() << true;
    // The output looks the same, but "ipsum" reads "lpsum".
    QTest::newRow("a Unicode map changed")
        << kText << simpleFont() << asciiMap() << QByteArray() << simpleFont()
        << asciiMap("1 beginbfchar <69> <006C> endbfchar\n") << false;
    // An OCR layer's words placed where the scan shows them; in a font
    // Ghostscript does not have, whose stand-in it gives every glyph an
    // em: "Lorem" now runs up to "ipsum", and no search finds either.
    const QByteArray ocr = "BT 3 Tr /F1 10 Tf 72 300 Td (Lorem) Tj 51 0 Td (ipsum) Tj ET\n";
    // At width 500 "Lorem" spans 25 units and Td 51 leaves a 26-unit gap; at 1000 it spans 50,
    // leaving 1, and the words run together.
    QTest::newRow("an OCR layer's widths changed")
        << ocr << simpleFont() << QByteArray() << QByteArray() << simpleFont(QByteArray(), 1000)
        << QByteArray() << false;
    // A font with no Unicode map, whose program tells its encoding (TeX's
    // ligature at code 1), written out by name.
    QTest::newRow("a program's encoding written out")
        << QByteArray("BT /F1 10 Tf 72 300 Td <01020304> Tj ET\n") << simpleFont()
        << QByteArray() << compactFontProgram({109, 79, 69, 391}, {"s.alt"})
        << simpleFont("/Encoding << /Differences [1 /fi /n /d /s] >>") << QByteArray() << true;
}

void TestResultGuards::textChangedByGhostscript()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, font);
    QFETCH(QByteArray, toUnicode);
    QFETCH(QByteArray, program);
    QFETCH(QByteArray, outputFont);
    QFETCH(QByteArray, outputToUnicode);
    QFETCH(bool, kept);
    TreeMaker files;
    const QString input = files.path(QStringLiteral("in.pdf"));
    std::unique_ptr<Made> made = makeDocument(content, font, toUnicode);
    if (!program.isEmpty())
        embedProgram(*made, program);
    // The image makes the input large, so Ghostscript's smaller output is worth keeping unless a
    // guard rejects it.
    addUndrawnImage(*made);
    write(*made, input);
    const QString output = files.path(QStringLiteral("out.pdf"));
    // The file the fake hands back as Ghostscript's output: the same content with only the font or
    // map changed, and no program embedded.
    std::unique_ptr<Made> rewritten = makeDocument(content, outputFont, outputToUnicode);
    write(*rewritten, output);

    // The fake copies the prepared file to "$output" and exits 0, so the real Ghostscript never
    // runs.
    const JobResult result = reduce(
        input, "cp '" + QFile::encodeName(output) + "' \"$output\" && exit 0");

    if (kept) {
        // The reason is printed when the check fails, to show which guard refused.
        QVERIFY2(result.outcome == JobOutcome::Reduced, qPrintable(result.reason));
        QVERIFY(result.recipe.startsWith(QLatin1String("Ghostscript")));
    } else {
        // The input, or its lossless rewrite, and why.
        QVERIFY2(result.hasResult() && !result.recipe.startsWith(QLatin1String("Ghostscript")),
                 qPrintable(result.recipe));
        // Exactly the text-changed reason, not another guard's.
        QCOMPARE(result.reason, TextChangedReason());
    }
}

void TestResultGuards::signedInput_isKeptAsItIs_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("a signature field") << QStringLiteral("form");
    QTest::newRow("a signed widget no field tree reaches") << QStringLiteral("widget");
    QTest::newRow("certified, usage rights") << QStringLiteral("perms");
}

void TestResultGuards::signedInput_isKeptAsItIs()
{
    QFETCH(QString, where);
    TreeMaker files;
    const QString input = files.path(QStringLiteral("signed.pdf"));
    std::unique_ptr<Made> made = makeDocument(kText, simpleFont());
    addUndrawnImage(*made);
    QPDF& pdf = made->pdf;
    // Indirect so that the field's /V and the catalog's /Perms can share one object.
    QPDFObjectHandle value = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Sig /Filter /Adobe.PPKLite /SubFilter /adbe.pkcs7.detached"
        " /ByteRange [0 10 20 30] /Contents <0000000000000000> /M (D:20260101000000Z) >>"));
    // A zero-size widget that is also the field, tied to the page through /P.
    QPDFObjectHandle field = pdf.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Annot /Subtype /Widget /FT /Sig /T (Signature1) /F 132 /Rect [0 0 0 0] >>"));
    field.replaceKey("/V", value);
    field.replaceKey("/P", made->page);
    // Three placements, each by itself: only under /Perms /DocMDP, only in the form's /Fields, or
    // only as a page annotation.
    if (where == QLatin1String("perms")) {
        pdf.getRoot().replaceKey("/Perms", QPDFObjectHandle::newDictionary());
        pdf.getRoot().getKey("/Perms").replaceKey("/DocMDP", value);
    } else if (where == QLatin1String("form")) {
        // A field whose value only the form reaches: no widget on a page.
        pdf.getRoot().replaceKey("/AcroForm",
                                 QPDFObjectHandle::parse("<< /SigFlags 3 /Fields [] >>"));
        pdf.getRoot().getKey("/AcroForm").getKey("/Fields").appendItem(field);
    } else {
        made->page.replaceKey("/Annots", QPDFObjectHandle::newArray());
        made->page.getKey("/Annots").appendItem(field);
    }
    write(*made, input);
    Opened opened(input);
    // Checks the setup, so a failure below lies with the engine and not the document.
    QVERIFY(IsSigned(opened.pdf));

    const JobResult result = reduce(input);

    QCOMPARE(result.outcome, JobOutcome::Kept);
    QCOMPARE(result.reason, QStringLiteral("signed: reducing would invalidate the signature"));
    // Byte for byte the input: a signed file is passed on without rewriting.
    QCOMPARE(fileBytes(result.holding), fileBytes(input));
}

void TestResultGuards::restrictedInput_keepsEncryptionAndPermissions_data()
{
    QTest::addColumn<int>("revision");
    QTest::newRow("AES-128, revision 4") << 4;
    QTest::newRow("AES-256, revision 6") << 6;
}

void TestResultGuards::restrictedInput_keepsEncryptionAndPermissions()
{
    QFETCH(int, revision);
    TreeMaker files;
    const QString input = files.path(QStringLiteral("restricted.pdf"));
    {
        // Scoped so the writer and document are gone before the file is opened again.
        std::unique_ptr<Made> made = makeDocument(kText, simpleFont());
        addUndrawnImage(*made);
        const QByteArray name = QFile::encodeName(input);
        QPDFWriter writer(made->pdf, name.constData());
        // Opens without a password; neither printing nor copying allowed.
        if (revision == 4)
            writer.setR4EncryptionParametersInsecure("", "owner", true, false, false, false, false,
                                                     false, qpdf_r3p_none, true, true);
        else
            writer.setR6EncryptionParameters("", "owner", true, false, false, false, false, false,
                                             qpdf_r3p_none, true);
        writer.write();
    }
    Opened opened(input);
    // The input's encryption as text; non-empty proves the setup encrypted it.
    const QString before = EncryptionOf(opened.pdf);
    QVERIFY(!before.isEmpty());

    const JobResult result = reduce(input);

    QVERIFY2(result.outcome == JobOutcome::Reduced, qPrintable(result.reason));
    QVERIFY(result.recipe.startsWith(QLatin1String("Ghostscript")));
    // Opened from the copy that reduce() placed beside the input.
    Opened after(result.holding);
    QCOMPARE(EncryptionOf(after.pdf), before);
    // Both denied permissions survive, not only the encryption's description.
    QVERIFY(!after.pdf.allowPrintLowRes() && !after.pdf.allowExtractAll());
}

void TestResultGuards::harmlessWarning_keepsGhostscriptsOutput()
{
    TreeMaker files;
    const QString input = files.path(QStringLiteral("unbalanced.pdf"));
    // Two q without their Q: Ghostscript says "encountered more q than Q".
    std::unique_ptr<Made> made = makeDocument("q q 1 0 0 rg 10 10 50 50 re f\n" + kText,
                                              simpleFont());
    // Makes reduction worthwhile, so the outcome turns on how the complaint is judged.
    addUndrawnImage(*made);
    write(*made, input);

    // A real run: the fake adds nothing, so Ghostscript's own complaint about the unbalanced q is
    // what the engine judges.
    const JobResult result = reduce(input);

    QVERIFY2(result.outcome == JobOutcome::Reduced, qPrintable(result.reason));
    QVERIFY(result.recipe.startsWith(QLatin1String("Ghostscript")));
    // A complaint that means lost content still costs the output.
    const JobResult damaged = reduce(input, "printf '\\trecoverable image error\\n'");
    QVERIFY2(damaged.hasResult() && !damaged.recipe.startsWith(QLatin1String("Ghostscript")),
             qPrintable(damaged.recipe));
    QVERIFY2(damaged.reason.startsWith(QLatin1String("Ghostscript could not read an image")),
             qPrintable(damaged.reason));
}

void TestResultGuards::blackInGhostscript_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QByteArray>("group");
    QTest::addColumn<QByteArray>("before");
    // Index of the page expected to turn black under Ghostscript, or -1 for none.
    QTest::addColumn<int>("page");
    // White set by `before` outside the group and inherited inside one that names DeviceRGB.
    QTest::newRow("inherited white, group with a colour space")
        << kFilledPage << kGroupWithSpace << QByteArray("1 g") << 0;
    // The stroke colour inherited the same way, for a line rather than a fill.
    QTest::newRow("inherited red, stroked")
        << QByteArray("10 10 m 300 300 l S") << kGroupWithSpace << QByteArray("1 0 0 RG") << 0;
    QTest::newRow("inherited white, text")
        << QByteArray("BT /F1 10 Tf 72 300 Td (Lorem) Tj ET") << kGroupWithSpace
        << QByteArray("1 g") << 0;
    // An 8 by 1 stencil mask of one byte paints in the fill colour, so it inherits the white too.
    QTest::newRow("inherited white, an inline stencil mask")
        << QByteArray("q 400 0 0 400 0 0 cm BI /W 8 /H 1 /IM true ID \xAA EI Q") << kGroupWithSpace
        << QByteArray("1 g") << 0;
    // Render mode 3 paints nothing, so the inherited white never shows.
    QTest::newRow("inherited white, invisible text")
        << QByteArray("BT 3 Tr /F1 10 Tf 72 300 Td (Lorem) Tj ET") << kGroupWithSpace
        << QByteArray("1 g") << -1;
    // Without /CS in the group, nothing is flagged.
    QTest::newRow("group without a colour space")
        << kFilledPage << QByteArray("<< /S /Transparency >>") << QByteArray("1 g") << -1;
    // The content sets white itself inside the group, so nothing rests on what it inherits.
    QTest::newRow("colour of its own") << QByteArray("1 g ") + kFilledPage << kGroupWithSpace
                                       << QByteArray("1 g") << -1;
    // Inherited black shows black anyway.
    QTest::newRow("inherited black") << kFilledPage << kGroupWithSpace << QByteArray("0 g") << -1;
}

void TestResultGuards::blackInGhostscript()
{
    QFETCH(QByteArray, content);
    QFETCH(QByteArray, group);
    QFETCH(QByteArray, before);
    QFETCH(int, page);
    std::unique_ptr<Made> made = makeDocument(content, simpleFont());
    drawThroughGroup(*made, group, before);
    // Read from the in-memory document; no Ghostscript run.
    QCOMPARE(ReadPageContent(made->pdf).blackInGhostscript, page);
}

void TestResultGuards::inputBlackInGhostscript_keepsInput()
{
    TreeMaker files;
    const QString input = files.path(QStringLiteral("group.pdf"));
    std::unique_ptr<Made> made = makeDocument(kFilledPage, simpleFont());
    // Before addUndrawnImage: drawThroughGroup replaces the page's XObject dictionary, and the
    // image then joins /Fm in the new one.
    drawThroughGroup(*made, kGroupWithSpace, "1 g");
    addUndrawnImage(*made);
    write(*made, input);

    // A real Ghostscript run; the guard rejects on the input alone.
    const JobResult result = reduce(input);

    QVERIFY2(result.hasResult() && !result.recipe.startsWith(QLatin1String("Ghostscript")),
             qPrintable(result.recipe));
    // Page index 0, the document's only page.
    QCOMPARE(result.reason, BlackInGhostscriptReason(0));
}

void TestResultGuards::outputBlackInGhostscript_isNotKept()
{
    TreeMaker files;
    const QString input = files.path(QStringLiteral("in.pdf"));
    // The input sets white itself, outside any group, so it is not flagged.
    std::unique_ptr<Made> made = makeDocument("1 g " + kFilledPage, simpleFont());
    addUndrawnImage(*made);
    write(*made, input);
    // Ghostscript's output draws the same, but through such a group.
    const QString output = files.path(QStringLiteral("out.pdf"));
    std::unique_ptr<Made> grouped = makeDocument(kFilledPage, simpleFont());
    // The output inherits white into the group, the case the guard looks for.
    drawThroughGroup(*grouped, kGroupWithSpace, "1 g");
    write(*grouped, output);

    const JobResult result
        = reduce(input, "cp '" + QFile::encodeName(output) + "' \"$output\" && exit 0");

    // The output is judged too: its group makes the engine fall back, with the same reason as for
    // such an input.
    QVERIFY2(result.hasResult() && !result.recipe.startsWith(QLatin1String("Ghostscript")),
             qPrintable(result.recipe));
    QCOMPARE(result.reason, BlackInGhostscriptReason(0));
}

// Runs under a QCoreApplication with no GUI; the moc include is needed because the Q_OBJECT class
// is declared in this .cpp.
QTEST_GUILESS_MAIN(TestResultGuards)
#include "tst_resultguards.moc"
