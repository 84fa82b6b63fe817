// SPDX-License-Identifier: GPL-3.0-or-later
// Deflating anew keeps what every stream decodes to, keeps its filters and
// predictor, and never makes a stream larger; a stream stored without filters
// is deflated.
#include "Recompress.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <qpdf/Buffer.hh>
#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cstdlib>
#include <libdeflate.h>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Deflates at zlib level 1 through qpdf's Flate pipeline, so each test stream starts out weakly
// compressed and leaves room for a stronger deflate to win.
std::string deflateFast(const std::string& data)
{
    Pl_Buffer out("out");
    Pl_Flate::setCompressionLevel(1);
    Pl_Flate flate("flate", &out, Pl_Flate::a_deflate);
    flate.write(reinterpret_cast<const unsigned char*>(data.data()), data.size());
    // finish() flushes the deflater's last block into `out`; without it the buffer would hold a
    // truncated zlib stream.
    flate.finish();
    Pl_Flate::setCompressionLevel(-1);
    auto buffer = out.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

// 64 by 64 smooth colours, each row with the PNG "Up" predictor before it.
std::string predictedPicture()
{
    // Each row is 1 filter byte plus 64 × 3 channel bytes, i.e. 193 bytes. Row 0 holds the ramp
    // x·(channel+1). Every later row stores just the channel number, so after the Up filter is
    // undone each channel climbs by 0, 1 or 2 per row.
    std::string rows;
    for (int y = 0; y < 64; ++y) {
        rows += '\x02';
        for (int x = 0; x < 64; ++x)
            for (int channel = 0; channel < 3; ++channel)
                rows += char(y == 0 ? (x * (channel + 1)) & 0xff : channel);
    }
    return rows;
}

// `width` by 48 pixels of `bytesPerPixel` bytes, a pattern that repeats from
// row to row but not along it, every row stored with the PNG filter `filter`
// (5: each row another), so that rows filtered "Up" deflate far smaller.
std::string picture(int width, int bytesPerPixel, int filter, int height = 48)
{
    // The unfiltered pixel bytes come first, so every filter can look at the true neighbouring
    // bytes rather than already filtered ones.
    std::vector<std::string> plain;
    for (int y = 0; y < height; ++y) {
        std::string row;
        for (int x = 0; x < width * bytesPerPixel; ++x)
            row += char((x * x * 7 + x * y / 16) & 0xff);
        plain.push_back(row);
    }
    const int pixel = bytesPerPixel;
    std::string rows;
    for (int y = 0; y < height; ++y) {
        // Filter 5 cycles through 0..4 by row: row 7, for instance, gets 7 % 5 = 2, which is Up.
        const int f = filter == 5 ? y % 5 : filter;
        rows += char(f);
        const std::string& row = plain[size_t(y)];
        // As in PNG, the row above the first one counts as all zeros.
        const std::string above = y > 0 ? plain[size_t(y - 1)] : std::string(row.size(), '\0');
        for (size_t x = 0; x < row.size(); ++x) {
            // "Left" is the byte one whole pixel back, not one byte back. It is zero within the
            // first pixel of the row.
            const int left = x >= size_t(pixel) ? (unsigned char)row[x - size_t(pixel)] : 0;
            const int up = (unsigned char)above[x];
            const int upLeft = x >= size_t(pixel) ? (unsigned char)above[x - size_t(pixel)] : 0;
            const int estimate = left + up - upLeft;
            // Paeth picks whichever of left, up and upLeft lies nearest to left + up − upLeft,
            // with ties going to left and then to up, as PNG prescribes.
            const int paeth = std::abs(estimate - left) <= std::abs(estimate - up)
                                      && std::abs(estimate - left) <= std::abs(estimate - upLeft)
                                  ? left
                                  : std::abs(estimate - up) <= std::abs(estimate - upLeft) ? up
                                                                                           : upLeft;
            // Indexed by the filter number 0..4. Average uses the floor of (left + up) / 2, which
            // integer division gives here because both values are non-negative.
            const int predictions[] = {0, left, up, (left + up) / 2, paeth};
            // The subtraction is taken modulo 256 by the char conversion; for example a raw byte
            // of 3 against a prediction of 10 stores 249.
            rows += char((unsigned char)row[x] - predictions[f]);
        }
    }
    return rows;
}

// Builds 200 stroke commands that differ only in their numbers, for example "0 0 1 RG 0 10 m 40 90
// l S\n" when i is 0. Such text deflates very well.
std::string drawing()
{
    std::string content;
    for (int i = 0; i < 200; ++i)
        content
            += "0 0 1 RG " + std::to_string(i) + " 10 m " + std::to_string(i + 40) + " 90 l S\n";
    return content;
}

// With qpdf_dl_none the bytes come back still encoded, as stored; any other level returns the
// stream decoded through the filters qpdf handles at that level.
std::string bytesOf(QPDFObjectHandle stream, qpdf_stream_decode_level_e level)
{
    auto buffer = level == qpdf_dl_none ? stream.getRawStreamData() : stream.getStreamData(level);
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

// Follows the path that makeDocument builds: the first page, then /Resources, /XObject, /X.
QPDFObjectHandle drawn(QPDF& pdf)
{
    QPDFObjectHandle page = pdf.getAllPages().front();
    return page.getKey("/Resources").getKey("/XObject").getKey("/X");
}

} // namespace

// Each test builds a one-page PDF around a single XObject, runs RecompressFlate over every object,
// and checks the stream's stored size, its decode parameters and its decoded bytes against the
// untouched copy or against libdeflate's own output.
class TestSqueezeRecompress : public QObject
{
    Q_OBJECT

private slots:
    void streams_data();
    void streams();
    void level_data();
    void level();
    void rows_areFilteredAnewWhereThatPays_data();
    void rows_areFilteredAnewWhereThatPays();

private:
    // A page that draws the form XObject /X, whose dictionary and data are given.
    void makeDocument(const QString& path, const std::string& dict, const std::string& data);

    // Every row writes its files here, named after the row's data tag, so rows do not overwrite
    // one another.
    QTemporaryDir m_dir;
};

void TestSqueezeRecompress::makeDocument(const QString& path, const std::string& dict,
                                         const std::string& data)
{
    QPDF pdf;
    pdf.emptyPDF();
    QPDFObjectHandle x = pdf.newStream();
    x.replaceDict(QPDFObjectHandle::parse(dict));
    // The data is stored as already encoded under the dictionary's /Filter and /DecodeParms, so
    // the caller must pass bytes that really are encoded that way.
    x.replaceStreamData(data, x.getDict().getKey("/Filter"), x.getDict().getKey("/DecodeParms"));
    QPDFObjectHandle page = pdf.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 100 100] /Resources << /XObject << "
                                ">> >> >>"));
    page.getKey("/Resources").getKey("/XObject").replaceKey("/X", x);
    page.replaceKey("/Contents", pdf.newStream("q 100 0 0 100 0 0 cm /X Do Q"));
    // false appends the page after any existing pages; the document is empty here, so it becomes
    // the only page.
    QPDFPageDocumentHelper(pdf).addPage(page, false);
    const QByteArray name = QFile::encodeName(path);
    QPDFWriter writer(pdf, name.constData());
    writer.setCompressStreams(false); // keeps the filters as given
    writer.setDecodeLevel(qpdf_dl_none);
    writer.write();
}

void TestSqueezeRecompress::streams_data()
{
    // Predictor 15 means PNG rows, each led by its own filter byte. With /Columns 64 and 3 colours
    // of 8 bits a row is 193 bytes, which matches predictedPicture.
    const std::string image = "<< /Type /XObject /Subtype /Image /Width 64 /Height 64 "
                              "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode "
                              "/DecodeParms << /Predictor 15 /Colors 3 /Columns 64 "
                              "/BitsPerComponent 8 >> >>";
    const std::string form = "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] ";
    QTest::addColumn<QByteArray>("dict");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("smaller");
    QTest::newRow("image with PNG predictor")
        << QByteArray::fromStdString(image)
        << QByteArray::fromStdString(deflateFast(predictedPicture())) << true;
    // Rows whose filters are chosen anew must decode to the same pixels
    // whatever filter each row had, whatever the pixel's width.
    for (const auto& [name, filter] :
         {std::pair{"none", 0}, std::pair{"Sub", 1}, std::pair{"Up", 2},
          std::pair{"Average", 3}, std::pair{"Paeth", 4}, std::pair{"each row another", 5}}) {
        // The bytes per pixel are colours × bits / 8, giving 3, 2 and 4. With /Columns 40, rows
        // are 121, 81 and 161 bytes long including the filter byte.
        for (const auto& [colors, bits, bytesPerPixel] :
             {std::tuple{3, 8, 3}, std::tuple{1, 16, 2}, std::tuple{4, 8, 4}}) {
            const std::string parameters = "/DecodeParms << /Predictor 15 /Colors "
                                           + std::to_string(colors) + " /BitsPerComponent "
                                           + std::to_string(bits) + " /Columns 40 >>";
            QTest::addRow("%s rows, %d colours of %d bits", name, colors, bits)
                << QByteArray::fromStdString(
                       "<< /Type /XObject /Subtype /Image /Width 40 /Height 48 /ColorSpace "
                       + std::string(colors == 1   ? "/DeviceGray"
                                     : colors == 3 ? "/DeviceRGB"
                                                   : "/DeviceCMYK")
                       + " /BitsPerComponent " + std::to_string(bits) + " /Filter /FlateDecode "
                       + parameters + " >>")
                << QByteArray::fromStdString(deflateFast(picture(40, bytesPerPixel, filter)))
                << true;
        }
    }
    // Not whole rows, or a filter PNG does not have: deflated anew as they are.
    std::string cut = picture(40, 3, 1);
    // Dropping 5 bytes leaves the last 121-byte row incomplete.
    cut.resize(cut.size() - 5);
    std::string unknown = picture(40, 3, 1);
    // The first row's filter byte becomes 7, beyond PNG's range of 0 to 4.
    unknown[0] = 7;
    const std::string rgb = "<< /Type /XObject /Subtype /Image /Width 40 /Height 48 /ColorSpace "
                            "/DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode /DecodeParms << "
                            "/Predictor 15 /Colors 3 /Columns 40 >> >>";
    // Bytes that would pass for PNG rows, under the TIFF predictor.
    QTest::newRow("TIFF predictor")
        << QByteArray::fromStdString(
               "<< /Type /XObject /Subtype /Image /Width 40 /Height 48 /ColorSpace /DeviceRGB "
               "/BitsPerComponent 8 /Filter /FlateDecode /DecodeParms << /Predictor 2 /Colors 3 "
               "/Columns 40 >> >>")
        << QByteArray::fromStdString(deflateFast(picture(40, 3, 1))) << true;
    QTest::newRow("rows cut short") << QByteArray::fromStdString(rgb)
                                    << QByteArray::fromStdString(deflateFast(cut)) << true;
    QTest::newRow("a filter PNG does not have")
        << QByteArray::fromStdString(rgb) << QByteArray::fromStdString(deflateFast(unknown))
        << true;
    QTest::newRow("drawing") << QByteArray::fromStdString(form + "/Filter /FlateDecode >>")
                             << QByteArray::fromStdString(deflateFast(drawing())) << true;
    QTest::newRow("Flate alone in an array")
        << QByteArray::fromStdString(form + "/Filter [/FlateDecode] >>")
        << QByteArray::fromStdString(deflateFast(drawing())) << true;
    // The deflated bytes are hex-encoded with '>' as the hex end marker, so Flate is the inner
    // filter. The row expects nothing saved and the stream kept byte for byte.
    QTest::newRow("Flate under another filter")
        << QByteArray::fromStdString(form + "/Filter [/ASCIIHexDecode /FlateDecode] >>")
        << QByteArray::fromStdString(
               QByteArray::fromStdString(deflateFast(drawing())).toHex().append('>').toStdString())
        << false;
    // An unfiltered content stream is expected to shrink, since it gets deflated.
    QTest::newRow("no filter") << QByteArray::fromStdString(form + ">>")
                               << QByteArray::fromStdString(drawing()) << true;
    // Unfiltered XMP metadata is expected to stay exactly as stored.
    QTest::newRow("XMP metadata, no filter") << QByteArray("<< /Type /Metadata /Subtype /XML >>")
                                             << QByteArray::fromStdString(drawing()) << false;
    // The data opens with a zlib header but does not inflate, so the stream is expected to stay as
    // it is.
    QTest::newRow("broken Flate") << QByteArray::fromStdString(form + "/Filter /FlateDecode >>")
                                  << QByteArray("x\x9c not really deflated") << false;
}

void TestSqueezeRecompress::streams()
{
    QFETCH(QByteArray, dict);
    QFETCH(QByteArray, data);
    QFETCH(bool, smaller);
    // The file is named after the data tag so each row gets its own file.
    const QString in = m_dir.filePath(QStringLiteral("%1.pdf").arg(QTest::currentDataTag()));
    makeDocument(in, dict.toStdString(), data.toStdString());
    // The same file is opened twice: `before` stays untouched as the reference, and only `pdf` is
    // recompressed.
    QPDF before;
    before.processFile(QFile::encodeName(in).constData());
    QPDFObjectHandle original = drawn(before);
    QPDF pdf;
    pdf.processFile(QFile::encodeName(in).constData());

    const long long saved = RecompressFlate(pdf.getAllObjects()).saved;

    QCOMPARE(saved > 0, smaller);
    const std::string changed = bytesOf(drawn(pdf), qpdf_dl_none);
    const std::string unchanged = bytesOf(original, qpdf_dl_none);
    // The reported saving must equal exactly the drop in the stream's stored size.
    QCOMPARE(static_cast<long long>(unchanged.size() - changed.size()), saved);
    if (!smaller) {
        // When nothing was saved, the stored bytes must be identical, not just equivalent.
        QVERIFY(changed == unchanged);
        return;
    }
    // Written as the squeeze helper writes, streams as they are, a reader
    // decodes the same, predictor and all.
    const QString out = in + QStringLiteral(".out.pdf");
    const QByteArray name = QFile::encodeName(out);
    QPDFWriter writer(pdf, name.constData());
    // The file is written with decode level none, so streams pass through as stored; the checks
    // below then see what RecompressFlate left.
    writer.setDecodeLevel(qpdf_dl_none);
    writer.write();
    QPDF after;
    after.processFile(name.constData());
    QPDFObjectHandle rewritten = drawn(after);
    // The stored size survives the write and re-read, so the saving is real in the written file.
    QCOMPARE(bytesOf(rewritten, qpdf_dl_none).size(), changed.size());
    // The decode parameters, and with them the predictor, must read the same after recompression.
    QCOMPARE(rewritten.getDict().getKey("/DecodeParms").unparseResolved(),
             original.getDict().getKey("/DecodeParms").unparseResolved());
    // Generalized decoding runs the filters and the predictor, so equal output here means the
    // pixels or content decode unchanged.
    QVERIFY(bytesOf(rewritten, qpdf_dl_generalized) == bytesOf(original, qpdf_dl_generalized));
}

// libdeflate's own size for `data` at `level`.
size_t deflatedSize(const std::string& data, int level)
{
    // The unique_ptr frees the compressor on every return path.
    std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> deflater(
        libdeflate_alloc_compressor(level), &libdeflate_free_compressor);
    // A buffer of the bound's size is always large enough, so the compress call cannot fail for
    // lack of room and return 0.
    std::string out(libdeflate_zlib_compress_bound(deflater.get(), data.size()), '\0');
    // Zlib format is used, i.e. a 2-byte header and a 4-byte Adler-32 around raw deflate, the same
    // framing FlateDecode streams use.
    return libdeflate_zlib_compress(deflater.get(), data.data(), data.size(), out.data(),
                                    out.size());
}

void TestSqueezeRecompress::level_data()
{
    const std::string form = "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] ";
    // Lines to points that do not repeat, below and from 256 KiB inflated.
    std::string small;
    std::string large;
    // A fixed-seed linear congruential step, so the data is the same on every run.
    unsigned point = 1;
    while (large.size() < (300u << 10)) {
        point = point * 1103515245u + 12345u;
        // Coordinates taken modulo 997 and 991 give lines like "412 87 l" that rarely repeat.
        const std::string line
            = std::to_string(point % 997) + ' ' + std::to_string(point / 997 % 991) + " l\n";
        // `small` stops growing after about 40 KiB. `large` runs past 300 KiB (307200 bytes),
        // above the 256 KiB threshold at which the expected level drops from 11 to 10.
        if (small.size() < (40u << 10))
            small += line;
        large += line;
    }
    QTest::addColumn<QByteArray>("dict");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("decoded");
    QTest::addColumn<int>("level");
    QTest::newRow("small") << QByteArray::fromStdString(form + "/Filter /FlateDecode >>")
                           << QByteArray::fromStdString(deflateFast(small))
                           << QByteArray::fromStdString(small) << 11;
    QTest::newRow("small, stored without a filter")
        << QByteArray::fromStdString(form + ">>") << QByteArray::fromStdString(small)
        << QByteArray::fromStdString(small) << 11;
    // The time goes to large streams: a level lower there.
    QTest::newRow("large") << QByteArray::fromStdString(form + "/Filter /FlateDecode >>")
                           << QByteArray::fromStdString(deflateFast(large))
                           << QByteArray::fromStdString(large) << 10;
}

void TestSqueezeRecompress::level()
{
    QFETCH(QByteArray, dict);
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, decoded);
    QFETCH(int, level);
    // The row tells its level from those around it.
    const size_t size = deflatedSize(decoded.toStdString(), level);
    // If a neighbouring level gave the same size, a matching size could not prove which level was
    // used, so the row would prove nothing.
    QVERIFY(size != deflatedSize(decoded.toStdString(), level - 1));
    QVERIFY(size != deflatedSize(decoded.toStdString(), level + 1));
    const QString in = m_dir.filePath(QStringLiteral("level %1.pdf").arg(QTest::currentDataTag()));
    makeDocument(in, dict.toStdString(), data.toStdString());
    QPDF pdf;
    pdf.processFile(QFile::encodeName(in).constData());

    RecompressFlate(pdf.getAllObjects());

    // The recompressed stream must be exactly as large as libdeflate's zlib output at the row's
    // level.
    QCOMPARE(bytesOf(drawn(pdf), qpdf_dl_none).size(), size);
}

// Random rows that repeat every fourth row, as they are: filters chosen row
// by row from nearly equal sums would break the repeat, so the rows stay.
std::string repeatingNoise()
{
    std::string rows;
    unsigned seed = 7;
    std::string block;
    // 480 noise bytes taken from bits 16 and up of each step, filling four 120-byte blocks.
    for (int i = 0; i < 4 * 120; ++i) {
        seed = seed * 1103515245u + 12345u;
        block += char(seed >> 16);
    }
    for (int y = 0; y < 48; ++y)
        rows += '\0' + block.substr(size_t(y % 4) * 120, 120);
    return rows;
}

void TestSqueezeRecompress::rows_areFilteredAnewWhereThatPays_data()
{
    QTest::addColumn<QByteArray>("rows");
    QTest::addColumn<bool>("smallerThanAsTheyAre");
    // Sub-filtered rows of a pattern that repeats down the columns; filtered anew they must come
    // out below three quarters of the plain redeflate.
    QTest::newRow("rows that repeat, filtered \"Sub\"")
        << QByteArray::fromStdString(picture(40, 3, 1)) << true;
    // Filtered anew, over 64 MiB would take more memory than the helper has.
    QTest::newRow("over 64 MiB") << QByteArray::fromStdString(
        picture(40, 3, 1, int((64u << 20) / 121) + 1)) << false;
    QTest::newRow("noise that repeats every fourth row")
        << QByteArray::fromStdString(repeatingNoise()) << false;
    // Readers differ on such rows: they are left as they are.
    std::string unknown = picture(40, 3, 1);
    // For 48 rows of 121 bytes: 5808 / 2 = 2904, and 2904 / 121 × 121 = 2904, which is the filter
    // byte of row 24.
    unknown[unknown.size() / 2 / 121 * 121] = 7;
    QTest::newRow("a filter PNG does not have") << QByteArray::fromStdString(unknown) << false;
}

void TestSqueezeRecompress::rows_areFilteredAnewWhereThatPays()
{
    QFETCH(QByteArray, rows);
    QFETCH(bool, smallerThanAsTheyAre);
    const QString in = m_dir.filePath(QStringLiteral("rows %1.pdf").arg(QTest::currentDataTag()));
    makeDocument(in,
                 "<< /Type /XObject /Subtype /Image /Width 40 /Height 48 /ColorSpace /DeviceRGB "
                 "/BitsPerComponent 8 /Filter /FlateDecode /DecodeParms << /Predictor 15 "
                 "/Colors 3 /Columns 40 >> >>",
                 deflateFast(rows.toStdString()));
    QPDF pdf;
    pdf.processFile(QFile::encodeName(in).constData());

    RecompressFlate(pdf.getAllObjects());

    // The reference is the rows deflated unchanged, at the same level rule the level test checks:
    // 10 from 256 KiB on, 11 below.
    const size_t asTheyAre = deflatedSize(rows.toStdString(), rows.size() >= (256 << 10) ? 10 : 11);
    const size_t now = bytesOf(drawn(pdf), qpdf_dl_none).size();
    // Where refiltering pays, the result must beat the reference by more than a quarter. Otherwise
    // it must match the reference exactly, which shows the rows were only redeflated.
    if (smallerThanAsTheyAre)
        QVERIFY2(now < asTheyAre * 3 / 4, qPrintable(QStringLiteral("%1 against %2").arg(now).arg(asTheyAre)));
    else
        QCOMPARE(now, asTheyAre);
}

// Runs the test slots without creating a GUI application object.
QTEST_GUILESS_MAIN(TestSqueezeRecompress)
#include "tst_squeezerecompress.moc"
