// SPDX-License-Identifier: GPL-3.0-or-later
// The squeeze helper's rewrite makes embedded font programs smaller and every
// page looks as it did, in poppler and in Ghostscript; a program is left as it
// was where slimming it could change what a reader does with it.
#include "CffProgram.h"
#include "platform/ChildProcess.h"
#include "platform/Confinement.h"
#include "reduce/HelperProtocol.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// The helper and Ghostscript come from the build.
const QString kSqueeze = QStringLiteral(TOLLHAVEN_BUILD_PROGRAM_FOLDER "/tollhaven-squeeze");
const QString kGhostscript = QStringLiteral(TOLLHAVEN_BUILD_PROGRAM_FOLDER "/ps/gs");
// The system fonts below are needed only by rows that check for them with fontsPresent and skip
// when they are absent.
const QString kSans
    = QStringLiteral("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf");
const QString kSerif
    = QStringLiteral("/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf");
const QString kOpenType = QStringLiteral("/usr/share/fonts/opentype/urw-base35/C059-Roman.otf");

// A small CFF program of its own: glyphs g1, g2, ... each drawn by one of the
// local subroutines, the rest of which no glyph calls.
struct Cff
{
    std::vector<int> codes{65, 66, 67}; // one glyph for each
    std::vector<int> fontBBox{0, 0, 600, 700};
    int stdVW = 80;
    // Number of local subroutines; 0 leaves out the Subrs INDEX and draws each glyph in place.
    int subrs = 40;
    std::string name = "g"; // glyph names are this and the glyph's number
    int firstName = 1;      // the first glyph's number
    int outline = 0;        // moves every glyph to another subroutine
    std::vector<std::string> names; // in place of the numbered ones
};

// Takes names[i] where names is given; otherwise name followed by firstName + i. For firstName 2
// the glyphs are g2, g3 and g4.
std::string glyphName(const Cff& font, size_t i)
{
    return font.names.empty() ? font.name + std::to_string(font.firstName + int(i))
                              : font.names[i];
}

// Encodes an integer as a CFF operand, the same in DICTs and Type 2 charstrings. It uses one byte,
// value + 139, for -107 to 107, and two bytes led by 247 to 250 or 251 to 254 up to ±1131.
// Otherwise it uses 28 and a 16-bit value. For 300: 300 - 108 = 192, giving bytes 247 and 192.
std::string number(int value)
{
    std::string out;
    if (value >= -107 && value <= 107) {
        out += char(value + 139);
    } else if (value >= 108 && value <= 1131) {
        out += char((value - 108) / 256 + 247);
        out += char((value - 108) % 256);
    } else if (value >= -1131 && value <= -108) {
        out += char((-value - 108) / 256 + 251);
        out += char((-value - 108) % 256);
    } else {
        out += char(28);
        out += char(value >> 8 & 0xff);
        out += char(value & 0xff);
    }
    return out;
}

// An offset in a DICT, always five bytes so that the layout does not move.
std::string offset(size_t value)
{
    // Operator 29 followed by a 32-bit big-endian value. Because the length never varies,
    // topDict(0) and topDict(dataAt) have the same size.
    std::string out(1, char(29));
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char(value >> shift & 0xff);
    return out;
}

// Builds a CFF INDEX: a 2-byte count, then, for a non-empty list, an offset size, count + 1
// offsets counted from 1, and the items' bytes. For {"Fixture"} the last offset is 8, so one-byte
// offsets 1 and 8. An empty list is just the two zero count bytes.
std::string cffIndex(const std::vector<std::string>& items)
{
    std::string out;
    out += char(items.size() >> 8);
    out += char(items.size() & 0xff);
    if (items.empty())
        return out;
    size_t last = 1;
    for (const std::string& item : items)
        last += item.size();
    int offSize = 1;
    // Grows until the last offset fits: one byte below 256, two below 65536.
    while (last >> (8 * offSize))
        ++offSize;
    out += char(offSize);
    size_t at = 1;
    const auto put = [&out, offSize](size_t value) {
        for (int shift = 8 * (offSize - 1); shift >= 0; shift -= 8)
            out += char(value >> shift & 0xff);
    };
    put(at);
    for (const std::string& item : items)
        put(at += item.size());
    for (const std::string& item : items)
        out += item;
    return out;
}

// Lays out a whole CFF program. Header, then the Name, Top DICT, String and Global Subr INDEXes,
// then charset, encoding, CharStrings, Private DICT and local Subrs. Every offset in the Top DICT
// points into that tail in this order.
std::string cffProgram(const Cff& font)
{
    const int bias = 107; // for fewer than 1240 subroutines
    std::vector<std::string> subrs;
    // Subroutine k makes three rlinetos (operator 5): right by 200 + 5k, up 300, and back left by
    // the same amount. It then returns (11), so each k draws a width of its own.
    for (int k = 0; k < font.subrs; ++k)
        subrs.push_back(number(200 + 5 * k) + number(0) + char(5) + number(0) + number(300)
                        + char(5) + number(-200 - 5 * k) + number(0) + char(5) + char(11));
    // Glyph 0 is .notdef and holds only endchar (14).
    std::vector<std::string> glyphs{std::string(1, char(14))};
    std::vector<std::string> names;
    for (size_t i = 0; i < font.codes.size(); ++i) {
        // Each glyph starts with an rmoveto (21) to 100, 100; its width comes from defaultWidthX
        // in the Private DICT.
        std::string glyph = number(100) + number(100) + char(21);
        // The glyph calls (10) subroutine ((firstName - 1 + i) * 7 + outline) mod subrs, less the
        // bias. The index follows the glyph's number, not its place, so with 40 subroutines g1, g2
        // and g3 use 0, 7 and 14 in every subset, and outline 1 moves them to 1, 8 and 15. Without
        // subroutines the same kind of path is drawn in place.
        if (font.subrs > 0)
            glyph += number(((font.firstName - 1 + int(i)) * 7 + font.outline) % font.subrs - bias)
                     + char(10);
        else
            glyph += number(300) + number(0) + char(5) + number(0) + number(300) + char(5);
        glyphs.push_back(glyph + char(14));
        names.push_back(glyphName(font, i));
    }
    // One range of names, from the first string on.
    const std::string charset = {1, 391 >> 8, char(391 & 0xff), char(font.codes.size() - 1)};
    // Format 0: the count, then each glyph's code in glyph order, so codes[i] selects glyph i + 1.
    std::string encoding(1, char(0));
    encoding += char(font.codes.size());
    for (size_t i = 0; i < font.codes.size(); ++i) {
        encoding += char(font.codes[i]);
    }
    const std::string subrIndex = font.subrs > 0 ? cffIndex(subrs) : std::string();
    // StdVW (11), defaultWidthX 600 (20) and, when there are subroutines, Subrs (19), whose offset
    // counts from the Private DICT's own start. The size does not depend on that offset, so
    // privateDict(0).size() is also the offset of the Subrs INDEX that follows.
    const auto privateDict = [&](size_t size) {
        std::string dict = number(font.stdVW) + char(11) + number(600) + char(20);
        if (!subrIndex.empty())
            dict += offset(size) + char(19);
        return dict;
    };
    const size_t privateSize = privateDict(0).size();
    // Major 1, minor 0, a 4-byte header and 4-byte absolute offsets.
    const std::string header = {1, 0, 4, 4};
    const std::string names_ = cffIndex({"Fixture"});
    const std::string strings = cffIndex(names);
    const std::string globalSubrs = cffIndex({});
    // FontBBox (5), then charset (15), Encoding (16), CharStrings (17) and Private (18, size then
    // offset). Each item is placed right after the one before, starting at the given position.
    const auto topDict = [&](size_t at) {
        std::string dict;
        for (int value : font.fontBBox)
            dict += number(value);
        dict += char(5);
        const size_t charsetAt = at;
        const size_t encodingAt = charsetAt + charset.size();
        const size_t charStringsAt = encodingAt + encoding.size();
        const size_t privateAt = charStringsAt + cffIndex(glyphs).size();
        dict += offset(charsetAt) + char(15) + offset(encodingAt) + char(16) + offset(charStringsAt)
                + char(17) + number(int(privateSize)) + offset(privateAt) + char(18);
        return dict;
    };
    // The fixed-width offsets keep the Top DICT the same length for any start, so a first pass at
    // 0 gives the size needed to find where the data begins.
    const size_t topSize = cffIndex({topDict(0)}).size();
    const size_t dataAt
        = header.size() + names_.size() + topSize + strings.size() + globalSubrs.size();
    // The order here must match the one topDict assumes when it places each piece.
    return header + names_ + cffIndex({topDict(dataAt)}) + strings + globalSubrs + charset
           + encoding + cffIndex(glyphs) + privateDict(privateSize) + subrIndex;
}

// The whole file, or an empty string if it cannot be opened.
std::string readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// Stream bytes as qpdf gives them: raw for qpdf_dl_none, otherwise decoded up to the given level.
std::string streamData(QPDFObjectHandle stream, qpdf_stream_decode_level_e level)
{
    auto buffer = level == qpdf_dl_none ? stream.getRawStreamData() : stream.getStreamData(level);
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

// A document built font by font: each font draws a line of text on a page of
// its own.
class Document
{
public:
    // Starts from an empty document with no pages.
    Document() { m_pdf.emptyPDF(); }

    // A simple font whose program is given; returns the font dictionary.
    QPDFObjectHandle addFont(const std::string& baseFont, const std::string& program,
                             const std::string& fileKey, const std::string& fileSubtype,
                             bool symbolic)
    {
        // The program becomes the font file stream. Subtype is set only when one is given, and
        // /Length1, the program's length, only for FontFile2.
        QPDFObjectHandle file = m_pdf.newStream(program);
        if (!fileSubtype.empty())
            file.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName(fileSubtype));
        if (fileKey == "/FontFile2")
            file.getDict().replaceKey(
                "/Length1", QPDFObjectHandle::newInteger(static_cast<long long>(program.size())));
        // Flags 4 marks the font symbolic and 32 nonsymbolic; the other metrics are the same for
        // every font.
        QPDFObjectHandle descriptor = m_pdf.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /FontDescriptor /FontName /" + baseFont + " /Flags " + (symbolic ? "4" : "32")
            + " /FontBBox [0 -200 1000 900] /ItalicAngle 0 /Ascent 900 /Descent -200 "
              "/CapHeight 700 /StemV 80 >>"));
        descriptor.replaceKey(fileKey, file);
        std::string widths;
        // 95 widths of 600, one for each code from 32 to 126.
        for (int code = 32; code < 127; ++code)
            widths += " 600";
        // FontFile2 makes a TrueType font; any other key makes a Type1 font.
        QPDFObjectHandle font = m_pdf.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /Font /Subtype /"
            + std::string(fileKey == "/FontFile2" ? "TrueType" : "Type1") + " /BaseFont /"
            + baseFont + " /FirstChar 32 /LastChar 126 /Widths [" + widths + "] >>"));
        // Only nonsymbolic fonts get WinAnsiEncoding. Symbolic ones are left to their program's
        // own encoding unless a change sets one.
        if (!symbolic)
            font.replaceKey("/Encoding", QPDFObjectHandle::newName("/WinAnsiEncoding"));
        font.replaceKey("/FontDescriptor", descriptor);
        return font;
    }

    // A 400 by 300 page drawing the text at 60 points through the font as /F1, appended last. The
    // text goes into a literal string unescaped, so it must not contain parentheses or
    // backslashes.
    QPDFObjectHandle addPage(QPDFObjectHandle font, const std::string& text)
    {
        QPDFObjectHandle page = m_pdf.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /Page /MediaBox [0 0 400 300] /Resources << /Font << >> >> >>"));
        page.getKey("/Resources").getKey("/Font").replaceKey("/F1", font);
        page.replaceKey("/Contents",
                        m_pdf.newStream("BT /F1 60 Tf 20 120 Td (" + text + ") Tj ET"));
        QPDFPageDocumentHelper(m_pdf).addPage(page, false);
        return page;
    }

    // A text field on the page whose default appearance uses the font.
    void addField(QPDFObjectHandle page, QPDFObjectHandle font)
    {
        // The widget's appearance asks for /Helv, which the form's /DR maps to the given font, so
        // that font is reached through the form rather than through page text.
        QPDFObjectHandle field = m_pdf.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /Rect [20 20 380 60] "
            "/DA (/Helv 12 Tf 0 g) /F 4 >>"));
        field.replaceKey("/P", page);
        // Replaces any /Annots on the page and any /AcroForm in the document, so each call leaves
        // a single field.
        page.replaceKey("/Annots", QPDFObjectHandle::newArray({field}));
        QPDFObjectHandle form = QPDFObjectHandle::parse(
            "<< /DA (/Helv 0 Tf 0 g) /DR << /Font << >> >> /Fields [] >>");
        form.getKey("/DR").getKey("/Font").replaceKey("/Helv", font);
        form.getKey("/Fields").appendItem(field);
        m_pdf.getRoot().replaceKey("/AcroForm", m_pdf.makeIndirectObject(form));
    }

    void write(const QString& path)
    {
        // qpdf takes the file name as local 8-bit bytes.
        const QByteArray name = QFile::encodeName(path);
        QPDFWriter writer(m_pdf, name.constData());
        writer.write();
    }

private:
    QPDF m_pdf;
};

// Subsets of one CFF font (glyphs g1, g2, ... each drawn the same in every
// subset that has it), each drawing its glyphs on a page of its own, with
// `change` made before the document is written.
using Change = std::function<void(Document&, std::vector<QPDFObjectHandle> fonts,
                                  std::vector<QPDFObjectHandle> pages)>;

// Subset i has codes 65 + i to 67 + i and glyphs g(i+1) to g(i+3). The first draws ABC with g1 to
// g3 and the next BCD with g2 to g4, so neighbours share two glyphs.
std::vector<Cff> overlappingSubsets(int count)
{
    std::vector<Cff> subsets(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        subsets[size_t(i)].codes = {65 + i, 66 + i, 67 + i};
        subsets[size_t(i)].firstName = 1 + i;
    }
    return subsets;
}

bool writeSubsets(const QString& path, const std::vector<Cff>& subsets, const Change& change = {})
{
    Document document;
    std::vector<QPDFObjectHandle> fonts;
    std::vector<QPDFObjectHandle> pages;
    for (size_t i = 0; i < subsets.size(); ++i) {
        // Tags AAAAAA, BBBBBB and so on keep the fonts' names apart while the part after the plus
        // is shared.
        const std::string tag(6, char('A' + i));
        fonts.push_back(document.addFont(tag + "+Fixture", cffProgram(subsets[i]), "/FontFile3",
                                         "/Type1C", true));
        std::string text;
        std::string charSet;
        // The text draws each code once, and /CharSet lists the subset's glyph names, /g1/g2/g3
        // for the first subset.
        for (size_t k = 0; k < subsets[i].codes.size(); ++k) {
            text += char(subsets[i].codes[k]);
            charSet += '/' + glyphName(subsets[i], k);
        }
        fonts.back().getKey("/FontDescriptor").replaceKey("/CharSet",
                                                          QPDFObjectHandle::newString(charSet));
        pages.push_back(document.addPage(fonts.back(), text));
    }
    // The change runs after every font and page is built and before writing. Its vectors are
    // copies, but the handles in them refer to the document's own objects.
    if (change)
        change(document, fonts, pages);
    document.write(path);
    // Always true; only the rows that build from files outside the build can report false.
    return true;
}

// Each embedded font program by its font's name: what a reader decodes, or
// the stored bytes where there is no decoding them.
std::map<std::string, std::string> programs(const QString& path)
{
    std::map<std::string, std::string> found;
    QPDF pdf;
    pdf.processFile(QFile::encodeName(path).constData());
    for (QPDFObjectHandle object : pdf.getAllObjects()) {
        // Only font descriptors are looked at, each for a FontFile2 and a FontFile3 stream.
        if (!object.isDictionary() || !object.getKey("/Type").isNameAndEquals("/FontDescriptor"))
            continue;
        for (const char* key : {"/FontFile2", "/FontFile3"}) {
            QPDFObjectHandle file = object.getKey(key);
            if (!file.isStream())
                continue;
            // Keyed by /FontName with its leading slash, as the leftAsItWas rows name them; a name
            // seen twice keeps the last program.
            std::string& program = found[object.getKey("/FontName").getName()];
            try {
                program = streamData(file, qpdf_dl_specialized);
            } catch (const std::exception&) {
                program = streamData(file, qpdf_dl_none);
            }
        }
    }
    return found;
}

// The programs fonts share counted once.
std::set<std::string> distinct(const std::map<std::string, std::string>& programs)
{
    std::set<std::string> found;
    for (const auto& [name, program] : programs)
        found.insert(program);
    return found;
}

// Adds up the distinct programs' bytes, so a program shared by several fonts counts once.
size_t totalSize(const std::map<std::string, std::string>& programs)
{
    size_t total = 0;
    for (const std::string& program : distinct(programs))
        total += program.size();
    return total;
}

// pdftotext's output on standard output. A failure, or a wait of more than 300 seconds, gives a
// fixed marker text instead.
QByteArray text(const QString& path)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    return process.waitForFinished(300000) && process.exitCode() == 0
               ? process.readAllStandardOutput()
               : QByteArray("pdftotext failed");
}

// Every page as the program renders it, at 100 dpi.
QList<QImage> render(const QString& program, const QStringList& arguments, const QString& folder)
{
    // The folder is made and later listed whole, so it must start empty; slimmed removes it
    // between renderers.
    QDir().mkpath(folder);
    QProcess process;
    process.start(program, arguments);
    // A failure, or a wait of more than 300 seconds, returns no pages, which callers catch as an
    // empty expected list.
    if (!process.waitForFinished(300000) || process.exitCode() != 0)
        return {};
    QList<QImage> pages;
    const QDir dir(folder);
    // Sorted by name, which is page order for Ghostscript's four-digit numbers.
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name))
        pages << QImage(dir.filePath(name));
    return pages;
}

QList<QImage> poppler(const QString& path, const QString& folder)
{
    // pdftoppm at 100 dpi, writing one image per page under the prefix p.
    return render(
        QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("100"), path, folder + QStringLiteral("/p")}, folder);
}

QList<QImage> ghostscript(const QString& path, const QString& folder)
{
    // Ghostscript rendering to 24-bit PNG at 100 dpi, with -dSAFER, one numbered file per page.
    return render(kGhostscript,
                  {QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dNOPAUSE"),
                   QStringLiteral("-dBATCH"), QStringLiteral("-sDEVICE=png16m"),
                   QStringLiteral("-r100"),
                   QStringLiteral("-sOutputFile=") + folder + QStringLiteral("/p%04d.png"), path},
                  folder);
}

// The helper as the program runs it: a rewrite request on its input.
// The helper's rewrite of `in` into `out`, beside it, run confined as the
// program runs it: HarfBuzz, which the helper loads only when a font program
// needs it, must be within its reach.
bool runHelper(const QString& in, const QString& out)
{
    // The helper runs in out's folder and is given file names only, so in must lie in that folder
    // too.
    const QString folder = QFileInfo(out).path();
    std::shared_ptr<const Confinement> confinement;
    // When confinement is wanted, the helper may read the system folders and the build folder but
    // write only the output folder.
    if (ConfinementWanted()) {
        ConfinementRules rules;
        rules.readable = SystemReadableFolders() << QStringLiteral(TOLLHAVEN_BUILD_PROGRAM_FOLDER);
        rules.writable = folder;
        confinement = std::make_shared<const Confinement>(rules);
    }
    ChildProcess helper;
    QByteArray answered;
    // Standard output is gathered as it arrives, so the answer is whole when the helper finishes.
    QObject::connect(&helper, &ChildProcess::readyRead,
                     [&] { answered += helper.process()->readAllStandardOutput(); });
    QSignalSpy ended(&helper, &ChildProcess::finished);
    helper.start(kSqueeze, {}, folder, confinement, QString());
    // One rewrite request with id 0. Closing the write channel then ends the helper's input.
    helper.process()->write(HelperProtocol::ToLine(
        {0, HelperProtocol::Rewrite{QFileInfo(in).fileName(), QFileInfo(out).fileName()}}));
    helper.process()->closeWriteChannel();
    // Fails when the helper does not finish within 300 seconds or when the finished signal's
    // second argument is true. Otherwise the answer must parse and report ok.
    if (!ended.wait(300000) || ended.first().at(1).toBool())
        return false;
    const std::optional<HelperProtocol::Answer> answer = HelperProtocol::AnswerFromLine(answered);
    return answer && answer->ok();
}

using Maker = std::function<bool(const QString& path)>;

// True only when every path exists; an empty list gives true.
bool fontsPresent(const QStringList& paths)
{
    for (const QString& path : paths) {
        if (!QFileInfo::exists(path))
            return false;
    }
    return true;
}

} // namespace

// Lets QTest carry a Maker as row data.
Q_DECLARE_METATYPE(Maker)

class TestSqueezeFonts : public QObject
{
    Q_OBJECT

private slots:
    void slimmed_data();
    void slimmed();
    void leftAsItWas_data();
    void leftAsItWas();
    void merged_data();
    void merged();
    void candidate_data();
    void candidate();

private:
    QTemporaryDir m_dir;
};

// Each row writes the input document and returns false when something it is built from is not
// installed.
void TestSqueezeFonts::slimmed_data()
{
    QTest::addColumn<Maker>("make");
    QTest::newRow("subsets of one CFF font") << Maker([](const QString& path) {
        // Four overlapping subsets that the rewrite can merge and slim.
        return writeSubsets(path, overlappingSubsets(4));
    });
    QTest::newRow("subsets with encodings of their own") << Maker([](const QString& path) {
        return writeSubsets(path, overlappingSubsets(3),
                            [](Document&, std::vector<QPDFObjectHandle> fonts,
                               std::vector<QPDFObjectHandle>) {
                                // Code 66 selects g3 where the program's own encoding has g2.
                                fonts[1].replaceKey("/Encoding",
                                                    QPDFObjectHandle::parse(
                                                        "<< /Differences [66 /g3] >>"));
                                // Each code by name over a base encoding, as Ghostscript writes.
                                fonts[2].replaceKey("/Encoding",
                                                    QPDFObjectHandle::parse(
                                                        "<< /BaseEncoding /WinAnsiEncoding "
                                                        "/Differences [67 /g3 /g4 /g5] >>"));
                            });
    });
    QTest::newRow("subsets over WinAnsiEncoding") << Maker([](const QString& path) {
        // Each code by its program's encoding, where the base encoding names the same glyph.
        std::vector<Cff> cffs = overlappingSubsets(3);
        for (Cff& cff : cffs) {
            // Each glyph is named by its code's own character, A for 65, which WinAnsiEncoding
            // names the same way.
            for (int code : cff.codes)
                cff.names.push_back(std::string(1, char(code)));
        }
        return writeSubsets(path, cffs,
                            [](Document&, std::vector<QPDFObjectHandle> fonts,
                               std::vector<QPDFObjectHandle>) {
                                for (QPDFObjectHandle font : fonts)
                                    font.replaceKey("/Encoding",
                                                    QPDFObjectHandle::parse(
                                                        "<< /BaseEncoding /WinAnsiEncoding >>"));
                            });
    });
    QTest::newRow("TrueType") << Maker([](const QString& path) {
        // Skips the row when the Liberation font is not installed.
        if (!fontsPresent({kSans}))
            return false;
        Document document;
        document.addPage(
            document.addFont("LiberationSans", readAll(kSans), "/FontFile2", "", false),
            "Fonts, slimmed");
        document.write(path);
        return true;
    });
    QTest::newRow("OpenType with CFF outlines") << Maker([](const QString& path) {
        if (!fontsPresent({kOpenType}))
            return false;
        Document document;
        document.addPage(
            document.addFont("C059-Roman", readAll(kOpenType), "/FontFile3", "/OpenType", false),
            "Fonts, slimmed");
        document.write(path);
        return true;
    });
    // Ghostscript's /screen output of a real manual, with a limit of 300 seconds; the row skips
    // when the manual is absent.
    QTest::newRow("a score-heavy manual, as Ghostscript's /screen leaves it") << Maker(
        [](const QString& path) {
            const QString manual = QStringLiteral(TOLLHAVEN_REAL_DOCUMENTS "/music-glossary.pdf");
            if (!QFileInfo::exists(manual))
                return false;
            QProcess gs;
            gs.start(kGhostscript,
                     {QStringLiteral("-q"), QStringLiteral("-dSAFER"), QStringLiteral("-dNOPAUSE"),
                      QStringLiteral("-dBATCH"), QStringLiteral("-sDEVICE=pdfwrite"),
                      QStringLiteral("-dPDFSETTINGS=/screen"),
                      QStringLiteral("-sOutputFile=") + path, manual});
            return gs.waitForFinished(300000) && gs.exitCode() == 0;
        });
}

void TestSqueezeFonts::slimmed()
{
    QFETCH(Maker, make);
    // One folder per row, named by its data tag. The slash in the last row's tag gives nested
    // folders, which mkpath makes.
    const QString folder = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
    QDir().mkpath(folder);
    const QString in = folder + QStringLiteral("/in.pdf");
    const QString out = folder + QStringLiteral("/out.pdf");
    if (!make(in))
        QSKIP("what the document is made from is not installed");
    QVERIFY(runHelper(in, out));

    // Every named program is still there, their distinct bytes shrink, and so does the file.
    const auto before = programs(in);
    const auto after = programs(out);
    QCOMPARE(after.size(), before.size());
    QVERIFY2(totalSize(after) < totalSize(before),
             qPrintable(QStringLiteral("%1 -> %2").arg(totalSize(before)).arg(totalSize(after))));
    QVERIFY(QFileInfo(out).size() < QFileInfo(in).size());
    // A TrueType program's length is given beside it.
    QPDF pdf;
    pdf.processFile(QFile::encodeName(out).constData());
    for (QPDFObjectHandle object : pdf.getAllObjects()) {
        // /Length1 must equal the length of the program decoded by qpdf's generalized filters.
        if (object.isStream() && object.getDict().hasKey("/Length1"))
            QCOMPARE(object.getDict().getKey("/Length1").getIntValue(),
                     static_cast<long long>(streamData(object, qpdf_dl_generalized).size()));
    }

    // Every page must render pixel-equal before and after, in poppler and in Ghostscript. The
    // folders are removed so that the next renderer starts on empty ones.
    for (const auto& renderer : {poppler, ghostscript}) {
        const QList<QImage> expected = renderer(in, folder + QStringLiteral("/expected"));
        const QList<QImage> pages = renderer(out, folder + QStringLiteral("/pages"));
        QVERIFY(!expected.isEmpty());
        QCOMPARE(pages.size(), expected.size());
        for (int i = 0; i < pages.size(); ++i)
            QVERIFY2(pages[i] == expected[i], qPrintable(QStringLiteral("page %1").arg(i + 1)));
        QDir(folder + QStringLiteral("/expected")).removeRecursively();
        QDir(folder + QStringLiteral("/pages")).removeRecursively();
    }
    // The extracted text must be unchanged too.
    QCOMPARE(text(out), text(in));
}

void TestSqueezeFonts::leftAsItWas_data()
{
    QTest::addColumn<Maker>("make");
    QTest::addColumn<QByteArray>("whole");   // the font whose program stays as it was
    QTest::addColumn<QByteArray>("slimmed"); // one beside it that is slimmed, if any
    // The sans font draws the page and the serif font serves only the form field, so the field's
    // font stays whole while the page font is slimmed.
    QTest::newRow("a form field's font") << Maker([](const QString& path) {
        if (!fontsPresent({kSans, kSerif}))
            return false;
        Document document;
        QPDFObjectHandle page = document.addPage(
            document.addFont("LiberationSans", readAll(kSans), "/FontFile2", "", false), "Name:");
        document.addField(
            page, document.addFont("LiberationSerif", readAll(kSerif), "/FontFile2", "", false));
        document.write(path);
        return true;
    }) << QByteArray("/LiberationSerif") << QByteArray("/LiberationSans");
    // No subroutines, so the program must come back byte for byte, and no slimmed font is named.
    QTest::newRow("CFF without subroutines") << Maker([](const QString& path) {
        Cff cff;
        cff.subrs = 0;
        cff.codes = {65, 67, 69};
        Document document;
        document.addPage(
            document.addFont("AAAAAA+Fixture", cffProgram(cff), "/FontFile3", "/Type1C", true),
            "ACE");
        document.write(path);
        return true;
    }) << QByteArray("/AAAAAA+Fixture") << QByteArray();
    QTest::newRow("CFF under a filter the helper cannot undo") << Maker([](const QString& path) {
        Document document;
        QPDFObjectHandle font
            = document.addFont("AAAAAA+Fixture", cffProgram(Cff()), "/FontFile3", "/Type1C", true);
        document.addPage(font, "ABC");
        QPDFObjectHandle file = font.getKey("/FontDescriptor").getKey("/FontFile3");
        // The stream is labelled /JPXDecode although it holds plain CFF bytes, and it has no
        // decode parameters.
        file.replaceStreamData(cffProgram(Cff()), QPDFObjectHandle::newName("/JPXDecode"),
                               QPDFObjectHandle::newNull());
        document.write(path);
        return true;
    }) << QByteArray("/AAAAAA+Fixture") << QByteArray();
}

void TestSqueezeFonts::leftAsItWas()
{
    QFETCH(Maker, make);
    QFETCH(QByteArray, whole);
    QFETCH(QByteArray, slimmed);
    const QString folder = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
    QDir().mkpath(folder);
    const QString in = folder + QStringLiteral("/in.pdf");
    const QString out = folder + QStringLiteral("/out.pdf");
    if (!make(in))
        QSKIP("what the document is made from is not installed");
    QVERIFY(runHelper(in, out));

    const auto before = programs(in);
    const auto after = programs(out);
    // The whole font must be present and byte-equal; the slimmed font, when one is named, must be
    // smaller.
    QVERIFY(after.count(whole.toStdString()));
    QVERIFY(after.at(whole.toStdString()) == before.at(whole.toStdString()));
    if (!slimmed.isEmpty())
        QVERIFY(after.at(slimmed.toStdString()).size() < before.at(slimmed.toStdString()).size());
}

void TestSqueezeFonts::merged_data()
{
    QTest::addColumn<Maker>("make");
    QTest::addColumn<int>("programs"); // how many the fonts have after
    // Builds a row from three overlapping subsets, with changeCff applied to their programs and
    // change applied to the document. Both are copied into the Maker.
    const auto subsets = [](const std::function<void(std::vector<Cff>&)>& changeCff,
                            const Change& change = {}) {
        return Maker([changeCff, change](const QString& path) {
            std::vector<Cff> cffs = overlappingSubsets(3);
            changeCff(cffs);
            return writeSubsets(path, cffs, change);
        });
    };
    const auto same = [](std::vector<Cff>&) {};
    // Three subsets of one font merge into a single program.
    QTest::newRow("subsets of one font") << subsets(same) << 1;
    // Each row from here changes the third subset in one respect, so the first two still merge and
    // the third keeps its own program, giving 2. Here outline 1 makes its g3 call subroutine 15
    // instead of 14.
    QTest::newRow("two outlines under one name")
        << subsets([](std::vector<Cff>& cffs) { cffs[2].outline = 1; }) << 2;
    QTest::newRow("another Private dict")
        << subsets([](std::vector<Cff>& cffs) { cffs[2].stdVW = 81; }) << 2;
    QTest::newRow("another FontBBox")
        << subsets([](std::vector<Cff>& cffs) { cffs[2].fontBBox = {0, 0, 600, 701}; }) << 2;
    QTest::newRow("another base font")
        << subsets(same,
                   [](Document&, std::vector<QPDFObjectHandle> fonts,
                      std::vector<QPDFObjectHandle>) {
                       fonts[2].replaceKey("/BaseFont", QPDFObjectHandle::newName("/CCCCCC+Other"));
                   })
        << 2;
    QTest::newRow("a base encoding naming other glyphs")
        << subsets(same,
                   [](Document&, std::vector<QPDFObjectHandle> fonts,
                      std::vector<QPDFObjectHandle>) {
                       // WinAnsiEncoding maps the third font's codes to C, D and E, names its
                       // program lacks.
                       fonts[2].replaceKey("/Encoding", QPDFObjectHandle::newName("/WinAnsiEncoding"));
                   })
        << 2;
    QTest::newRow("an encoding of no known kind")
        << subsets(same,
                   [](Document&, std::vector<QPDFObjectHandle> fonts,
                      std::vector<QPDFObjectHandle>) {
                       // The base encoding is given as a number instead of a name.
                       fonts[2].replaceKey("/Encoding",
                                           QPDFObjectHandle::parse(
                                               "<< /BaseEncoding 5 /Differences [67 /g3 /g4 /g5] >>"));
                   })
        << 2;
    QTest::newRow("the last font naming a glyph only the first has")
        << subsets(same,
                   [](Document&, std::vector<QPDFObjectHandle> fonts,
                      std::vector<QPDFObjectHandle>) {
                       // The third subset has g3, g4 and g5: here g1 is drawn as nothing.
                       fonts[2].replaceKey("/Encoding",
                                           QPDFObjectHandle::parse("<< /Differences [90 /g1] >>"));
                   })
        << 2;
    QTest::newRow("the first font naming a glyph only the last has")
        << subsets(same,
                   [](Document&, std::vector<QPDFObjectHandle> fonts,
                      std::vector<QPDFObjectHandle>) {
                       // Code 90 in the first font names g5, which only the third subset has.
                       fonts[0].replaceKey("/Encoding",
                                           QPDFObjectHandle::parse("<< /Differences [90 /g5] >>"));
                   })
        << 2;
    QTest::newRow("a CID font's program")
        << subsets(same,
                   [](Document&, std::vector<QPDFObjectHandle> fonts,
                      std::vector<QPDFObjectHandle>) {
                       // The third font is marked CIDFontType0 while its program stays the same.
                       fonts[2].replaceKey("/Subtype", QPDFObjectHandle::newName("/CIDFontType0"));
                   })
        << 2;
    QTest::newRow("a form field's font")
        << subsets(same,
                   [](Document& document, std::vector<QPDFObjectHandle> fonts,
                      std::vector<QPDFObjectHandle> pages) {
                       // The third font also serves a form field.
                       document.addField(pages[2], fonts[2]);
                   })
        << 2;
    QTest::newRow("a program cut short")
        << subsets(same,
                   [](Document&, std::vector<QPDFObjectHandle> fonts,
                      std::vector<QPDFObjectHandle>) {
                       QPDFObjectHandle file = fonts[2].getKey("/FontDescriptor").getKey(
                           "/FontFile3");
                       // Drops the last 20 bytes of the decoded program and stores the rest
                       // unfiltered.
                       const std::string program = streamData(file, qpdf_dl_generalized);
                       file.replaceStreamData(program.substr(0, program.size() - 20),
                                              QPDFObjectHandle::newNull(),
                                              QPDFObjectHandle::newNull());
                   })
        << 2;
}

void TestSqueezeFonts::merged()
{
    QFETCH(Maker, make);
    QFETCH(int, programs);
    const QString folder = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
    QDir().mkpath(folder);
    const QString in = folder + QStringLiteral("/in.pdf");
    const QString out = folder + QStringLiteral("/out.pdf");
    QVERIFY(make(in));
    QVERIFY(runHelper(in, out));

    // The distinct programs after the rewrite must number as the row says.
    QCOMPARE(int(distinct(::programs(out)).size()), programs);
    // The glyphs a subset had are no longer those of a program it shares.
    QPDF pdf;
    pdf.processFile(QFile::encodeName(out).constData());
    // Counts the font descriptors that point at each FontFile3 object. Wherever more than one
    // descriptor shares an object, none of them may keep a /CharSet.
    std::map<QPDFObjGen, int> users;
    for (QPDFObjectHandle object : pdf.getAllObjects()) {
        if (object.isDictionary() && object.getKey("/Type").isNameAndEquals("/FontDescriptor"))
            ++users[object.getKey("/FontFile3").getObjGen()];
    }
    for (QPDFObjectHandle object : pdf.getAllObjects()) {
        if (object.isDictionary() && object.getKey("/Type").isNameAndEquals("/FontDescriptor")
            && users[object.getKey("/FontFile3").getObjGen()] > 1)
            QVERIFY(!object.hasKey("/CharSet"));
    }
}

void TestSqueezeFonts::candidate_data()
{
    QTest::addColumn<QByteArray>("candidate");
    QTest::addColumn<bool>("better");
    // The default program: three glyphs and 40 subroutines.
    const Cff base;
    // Fewer subroutines make a candidate smaller than the program itself.
    const auto smaller = [&base](const std::function<void(Cff&)>& change) {
        Cff cff = base;
        // Each changed row keeps 10 subroutines and alters one thing more, so the rows differ from
        // the plain smaller candidate in a single respect.
        cff.subrs = 10;
        change(cff);
        return QByteArray::fromStdString(cffProgram(cff));
    };
    QTest::newRow("the program pruned")
        << QByteArray::fromStdString(PruneCff(cffProgram(base)).value_or(std::string())) << true;
    QTest::newRow("fewer subroutines") << smaller([](Cff&) {}) << true;
    QTest::newRow("the same program") << QByteArray::fromStdString(cffProgram(base)) << false;
    QTest::newRow("more subroutines") << smaller([](Cff& cff) { cff.subrs = 50; }) << false;
    QTest::newRow("other glyph names") << smaller([](Cff& cff) { cff.name = "h"; }) << false;
    QTest::newRow("another encoding") << smaller([](Cff& cff) {
        cff.codes = {65, 66, 68};
    }) << false;
    QTest::newRow("another FontBBox") << smaller([](Cff& cff) {
        cff.fontBBox = {0, 0, 600, 701};
    }) << false;
    QTest::newRow("another Private dict") << smaller([](Cff& cff) { cff.stdVW = 81; }) << false;
    QTest::newRow("one glyph more") << smaller([](Cff& cff) { cff.codes.push_back(68); }) << false;
    QTest::newRow("not a CFF program") << QByteArray("not a font") << false;
}

void TestSqueezeFonts::candidate()
{
    QFETCH(QByteArray, candidate);
    QFETCH(bool, better);
    // Every candidate is weighed against the default program.
    QCOMPARE(BetterCff(cffProgram(Cff()), candidate.toStdString()), better);
}

QTEST_MAIN(TestSqueezeFonts)

#include "tst_squeezefonts.moc"
