// SPDX-License-Identifier: GPL-3.0-or-later
// deflate: what deflating Flate streams anew costs against what it saves, for
// several ways of choosing the level, over the streams the lossless rewrite
// deflates: those of the real manuals beside the project and of the small
// generated documents with the samples, each as it is and as Ghostscript
// makes it at /screen and at /ebook. Bytes are the whole files', as the
// rewrite writes them; processor time is the deflating alone. Rows under a
// PNG predictor are taken with their filters as the helper chooses them.
#include "MergeDuplicates.h"
#include "Recompress.h"
#include "support/PdfMaker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <functional>
#include <libdeflate.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// The first-pass levels tried before level 12 in measure. Each must lie from 0 to 12, because
// measure and report index `deflaters` by level.
constexpr std::array<int, 4> kQuickLevels{1, 3, 4, 6};

// Processor time of the calling thread alone, so other threads' work is not counted. The clock
// starts at an arbitrary point, so only differences between two readings mean anything.
double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// One Flate stream as the rewrite finds it: its stored size and what it
// inflates to.
struct Stream
{
    // The raw size as it sits in the file, still deflated. Every strategy caps its result at this
    // size, which stands for keeping the stream as it is.
    size_t stored = 0;
    // Filled by readFile. filterRowsAnew may already have swapped in re-filtered rows, and every
    // strategy deflates these bytes.
    std::vector<unsigned char> inflated;
};

// A way of choosing: the size it stores a stream in, deflating with
// `deflate(level)`, which gives the deflated size.
struct Strategy
{
    const char* name;
    // Takes the stream and a callback that deflates it at a level from 0 to 12 and returns the
    // deflated size. Returns the bytes the strategy would store.
    std::function<size_t(const Stream&, const std::function<size_t(int)>&)> size;
};

// Deflates at one level but never counts more than the stored size. For example, stored 1,000 and
// level output 1,040 give 1,000, which means the stream is kept as it is.
size_t atLevel(const Stream& s, const std::function<size_t(int)>& deflate, int level)
{
    return std::min(s.stored, deflate(level));
}

const std::vector<Strategy>& strategies()
{
    // Built on the first call and shared afterwards. Row 0 must stay level 12, because measure
    // reckons loss and worst against streamBytes[0] and report divides by totals.bytes[0].
    static const std::vector<Strategy> all = {
        {"level 12 (before)", [](const Stream& s, auto& d) { return atLevel(s, d, 12); }},
        {"level 11", [](const Stream& s, auto& d) { return atLevel(s, d, 11); }},
        {"level 10", [](const Stream& s, auto& d) { return atLevel(s, d, 10); }},
        {"level 9", [](const Stream& s, auto& d) { return atLevel(s, d, 9); }},
        {"level 6", [](const Stream& s, auto& d) { return atLevel(s, d, 6); }},
        {"12 from 64 KiB, 9 below",
         [](const Stream& s, auto& d) {
             // 64u << 10 is 65,536 bytes. A stream that inflates to exactly 65,536 bytes takes
             // level 12 here.
             return atLevel(s, d, s.inflated.size() >= (64u << 10) ? 12 : 9);
         }},
        {"12 below 64 KiB, 9 from it",
         [](const Stream& s, auto& d) {
             return atLevel(s, d, s.inflated.size() < (64u << 10) ? 12 : 9);
         }},
        {"11 from 64 KiB, 12 below",
         [](const Stream& s, auto& d) {
             return atLevel(s, d, s.inflated.size() >= (64u << 10) ? 11 : 12);
         }},
        {"11 from 256 KiB, 12 below",
         [](const Stream& s, auto& d) {
             return atLevel(s, d, s.inflated.size() >= (256u << 10) ? 11 : 12);
         }},
        {"10 from 256 KiB, 12 below",
         [](const Stream& s, auto& d) {
             return atLevel(s, d, s.inflated.size() >= (256u << 10) ? 10 : 12);
         }},
        {"11 from 1 MiB, 12 below",
         [](const Stream& s, auto& d) {
             return atLevel(s, d, s.inflated.size() >= (1u << 20) ? 11 : 12);
         }},
        {"11 where it inflates over 8 times, else 12",
         [](const Stream& s, auto& d) {
             // Compares the ratio without dividing. With 1,000 stored, 8,001 inflated is over
             // 8,000 and takes 11, while 8,000 inflated stays at 12.
             return atLevel(s, d, s.inflated.size() > 8 * s.stored ? 11 : 12);
         }},
        {"11, 10 from 256 KiB",
         [](const Stream& s, auto& d) {
             return atLevel(s, d, s.inflated.size() >= (256u << 10) ? 10 : 11);
         }},
        {"10 from 64 KiB, 11 over 20 times, else 12",
         [](const Stream& s, auto& d) {
             // The size test comes first, so a 100 KiB stream takes 10 whatever its ratio. Only
             // below 64 KiB does the ratio choose between 11 and 12.
             return atLevel(s, d,
                            s.inflated.size() >= (64u << 10)    ? 10
                            : s.inflated.size() > 20 * s.stored ? 11
                                                                : 12);
         }},
        {"10 from 1 MiB, 11 over 20 times, else 12",
         [](const Stream& s, auto& d) {
             return atLevel(s, d,
                            s.inflated.size() >= (1u << 20)     ? 10
                            : s.inflated.size() > 20 * s.stored ? 11
                                                                : 12);
         }},
        {"9 from 1 MiB, 11 over 20 times, else 12",
         [](const Stream& s, auto& d) {
             return atLevel(s, d,
                            s.inflated.size() >= (1u << 20)     ? 9
                            : s.inflated.size() > 20 * s.stored ? 11
                                                                : 12);
         }},
        {"11 where it inflates over 20 times, else 12",
         [](const Stream& s, auto& d) {
             return atLevel(s, d, s.inflated.size() > 20 * s.stored ? 11 : 12);
         }},
        {"9, then 12 where 9 gains over 2 %",
         [](const Stream& s, auto& d) {
             // The cheap deflate is always paid for. Level 12 runs only where the cheap result is
             // below 98 % of stored. With 1,000 stored, a cheap result of 985 gives 98,500 ≥
             // 98,000 and keeps 985 without level 12; 970 gives 97,000 < 98,000, so level 12 runs.
             const size_t cheap = d(9);
             if (cheap * 100 >= s.stored * 98)
                 return std::min(s.stored, cheap);
             return atLevel(s, d, 12);
         }},
        {"6, then 12 where 6 gains over 2 %",
         [](const Stream& s, auto& d) {
             const size_t cheap = d(6);
             // The same 2 % test as above, with level 6 as the first pass.
             if (cheap * 100 >= s.stored * 98)
                 return std::min(s.stored, cheap);
             return atLevel(s, d, 12);
         }},
        {"11 over 20 times, 9 below 4 KiB, else 12",
         [](const Stream& s, auto& d) {
             // Streams under 4 KiB take 9 whatever their ratio. The ratio rule applies only from 4
             // KiB up.
             if (s.inflated.size() < (4u << 10))
                 return atLevel(s, d, 9);
             return atLevel(s, d, s.inflated.size() > 20 * s.stored ? 11 : 12);
         }},
        {"4 alone where within 3 % of stored, else 11/12",
         [](const Stream& s, auto& d) {
             const size_t cheap = d(4);
             // The test is ≥ 97 % of stored, so a level 4 result within 3 % is kept. With 1,000
             // stored, 975 is kept and 960 goes on to 11 or 12.
             if (cheap * 100 >= s.stored * 97)
                 return std::min(s.stored, cheap);
             return atLevel(s, d, s.inflated.size() > 20 * s.stored ? 11 : 12);
         }},
        {"4 alone where within 1 % of stored, else 11/12",
         [](const Stream& s, auto& d) {
             const size_t cheap = d(4);
             // The test is ≥ 99 % of stored. Only a level 4 result that saves at most 1 % is kept
             // without a second deflate.
             if (cheap * 100 >= s.stored * 99)
                 return std::min(s.stored, cheap);
             return atLevel(s, d, s.inflated.size() > 20 * s.stored ? 11 : 12);
         }},
        {"1 alone where within 5 % of stored, else 11/12",
         [](const Stream& s, auto& d) {
             const size_t cheap = d(1);
             // The test is ≥ 95 % of stored. Level 1 alone is kept where it saves at most 5 %.
             if (cheap * 100 >= s.stored * 95)
                 return std::min(s.stored, cheap);
             return atLevel(s, d, s.inflated.size() > 20 * s.stored ? 11 : 12);
         }},
        {"1, then 12 where 1 gains at all",
         [](const Stream& s, auto& d) {
             const size_t cheap = d(1);
             // If level 1 does not shrink the stream at all, the stream stays as stored. Any gain,
             // however small, sends it on to level 12.
             if (cheap >= s.stored)
                 return s.stored;
             return atLevel(s, d, 12);
         }},
    };
    return all;
}

// Rows under a PNG predictor with their filters chosen anew where they then
// deflate smaller at the quick level, as the helper chooses them.
void filterRowsAnew(QPDFObjectHandle stream, std::vector<unsigned char>& inflated)
{
    // The stream's /DecodeParms decides whether there are rows to re-filter. Without rows, or when
    // RefilterPngRows reports failure, `inflated` is left untouched.
    const std::optional<PngRows> rows = PngRowsOf(stream.getDict().getKey("/DecodeParms"));
    std::vector<unsigned char> refiltered;
    if (!rows || !RefilterPngRows(*rows, inflated, refiltered))
        return;
    // A level 1 compressor made for this call only. The unique_ptr's deleter frees it on every
    // return path.
    std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> quick(
        libdeflate_alloc_compressor(1), &libdeflate_free_compressor);
    auto size = [&](const std::vector<unsigned char>& data) {
        // The buffer is sized by libdeflate's bound for this input, so the returned size is the
        // deflated length.
        std::vector<unsigned char> out(libdeflate_zlib_compress_bound(quick.get(), data.size()));
        return libdeflate_zlib_compress(quick.get(), data.data(), data.size(), out.data(),
                                        out.size());
    };
    // Only a strictly smaller result wins, so on a tie the stored filters stay. Swapping hands the
    // re-filtered rows to the caller.
    if (size(refiltered) < size(inflated))
        inflated.swap(refiltered);
}

// One file: its Flate streams as the rewrite finds them, after merging
// copies, and what the helper's own rule makes of them.
struct File
{
    std::vector<Stream> streams;
    double helperSeconds = 0; // with inflating and reading
    // The raw sizes of the same streams after RecompressFlate has rewritten them, that is, what
    // the helper's own rule stores.
    long long helperStreamBytes = 0;
    long long bytes = 0; // as the helper writes it; 0 when it cannot be read
};

// Streams are gathered before RecompressFlate runs, so `streams` holds the file's stored state.
// The helper's result is then written whole to memory. Any exception prints the file's name and
// sets bytes to 0, and measure then drops the file.
File readFile(const QString& path)
{
    File file;
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    try {
        pdf.processFile(QFile::encodeName(path).constData());
        MergeDuplicates(pdf);
        // A single list serves both gathering and RecompressFlate, so the helper works on the same
        // objects that are measured here.
        const std::vector<QPDFObjectHandle> objects = ReachableObjects(pdf);
        std::vector<QPDFObjectHandle> flate;
        std::unique_ptr<libdeflate_decompressor, decltype(&libdeflate_free_decompressor)> inflater(
            libdeflate_alloc_decompressor(), &libdeflate_free_decompressor);
        for (QPDFObjectHandle object : objects) {
            if (!object.isStream())
                continue;
            QPDFObjectHandle filter = object.getDict().getKey("/Filter");
            // A one-element /Filter array counts as that filter alone. Longer chains fail the name
            // test below and are skipped.
            if (filter.isArray() && filter.getArrayNItems() == 1)
                filter = filter.getArrayItem(0);
            if (!filter.isNameAndEquals("/FlateDecode"))
                continue;
            const std::shared_ptr<Buffer> raw = object.getRawStreamData();
            Stream stream;
            stream.stored = raw->getSize();
            // Guesses the room, at least 4,096 bytes or four times stored, and doubles it while
            // libdeflate reports too little space. With 10,000 stored, the tries run 40,000,
            // 80,000 and so on up to 163,840,000. The next, 327,680,000, passes 256 MiB, so a
            // stream that needs more is left out.
            for (size_t room = std::max<size_t>(4096, stream.stored * 4); room < (256u << 20);
                 room *= 2) {
                stream.inflated.resize(room);
                size_t length = 0;
                const libdeflate_result result
                    = libdeflate_zlib_decompress(inflater.get(), raw->getBuffer(), raw->getSize(),
                                                 stream.inflated.data(), room, &length);
                // The Stream and its object are pushed together, so helperStreamBytes later covers
                // exactly the streams the strategies see.
                if (result == LIBDEFLATE_SUCCESS) {
                    stream.inflated.resize(length);
                    filterRowsAnew(object, stream.inflated);
                    file.streams.push_back(std::move(stream));
                    flate.push_back(object);
                    break;
                }
                // Any other failure ends the tries. The stream is left out of both lists.
                if (result != LIBDEFLATE_INSUFFICIENT_SPACE)
                    break;
            }
        }
        // Only RecompressFlate is timed here, on this thread's clock.
        const double start = threadSeconds();
        RecompressFlate(objects);
        file.helperSeconds = threadSeconds() - start;
        // Read after the rewrite, over the objects that were gathered above.
        for (QPDFObjectHandle object : flate)
            file.helperStreamBytes += static_cast<long long>(object.getRawStreamData()->getSize());
        QPDFWriter writer(pdf);
        writer.setOutputMemory();
        // These are the writer settings the rewrite uses. The file bytes therefore differ from a
        // strategy's only by the Flate streams.
        writer.setObjectStreamMode(qpdf_o_generate);
        writer.setCompressStreams(true);
        writer.setDecodeLevel(qpdf_dl_none);
        writer.setDeterministicID(!pdf.isEncrypted());
        writer.write();
        file.bytes = static_cast<long long>(writer.getBufferSharedPointer()->getSize());
    } catch (const std::exception& error) {
        std::printf("    %s: %s\n", qPrintable(QFileInfo(path).fileName()), error.what());
        file.bytes = 0;
    }
    return file;
}

struct Totals
{
    std::vector<double> seconds;
    std::vector<long long> bytes;
    // The vectors here hold one entry per strategy plus a last one for the helper. report sizes
    // them.
    std::vector<double> worst; // the largest loss of one file against level 12, in %
    // A first pass at a quick level, which bounds what the tight one can
    // still reach: its time, and the most the tight level took off the
    // bytes of one file's streams as that pass left them, in %.
    std::vector<double> quickSeconds = std::vector<double>(kQuickLevels.size(), 0);
    // The largest share over all files, not an average.
    std::vector<double> quickGain = std::vector<double>(kQuickLevels.size(), 0);
};

using Deflater = std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)>;

// What each strategy makes of one file, added to `totals`. The files'
// bytes differ by their streams' alone; the last strategy is the helper's.
void measure(const QString& path, const std::vector<Deflater>& deflaters, Totals& totals)
{
    const File file = readFile(path);
    // 0 marks a file readFile could not read. It adds nothing to any total.
    if (file.bytes == 0)
        return;
    const auto& all = strategies();
    // The extra last slot is the helper's.
    std::vector<long long> streamBytes(all.size() + 1, 0);
    std::vector<unsigned char> out;
    for (size_t i = 0; i < all.size(); ++i) {
        const double start = threadSeconds();
        for (const Stream& stream : file.streams) {
            auto deflate = [&](int level) {
                // Assumes `level` is from 0 to 12. The shared `out` buffer is resized to the bound
                // for each call.
                libdeflate_compressor* deflater = deflaters[size_t(level)].get();
                out.resize(libdeflate_zlib_compress_bound(deflater, stream.inflated.size()));
                return libdeflate_zlib_compress(deflater, stream.inflated.data(),
                                                stream.inflated.size(), out.data(), out.size());
            };
            streamBytes[i] += static_cast<long long>(all[i].size(stream, deflate));
        }
        // Each strategy's time covers all of the deflates it chooses over the file's streams,
        // second passes included.
        totals.seconds[i] += threadSeconds() - start;
    }
    for (size_t q = 0; q < kQuickLevels.size(); ++q) {
        long long quick = 0;
        long long tight = 0;
        for (const Stream& stream : file.streams) {
            // Only the quick pass is timed. The following level 12 run is there to measure the
            // size alone.
            const double start = threadSeconds();
            libdeflate_compressor* deflater = deflaters[size_t(kQuickLevels[q])].get();
            out.resize(libdeflate_zlib_compress_bound(deflater, stream.inflated.size()));
            const size_t first = std::min(
                stream.stored, libdeflate_zlib_compress(deflater, stream.inflated.data(),
                                                        stream.inflated.size(), out.data(),
                                                        out.size()));
            totals.quickSeconds[q] += threadSeconds() - start;
            deflater = deflaters[12].get();
            out.resize(libdeflate_zlib_compress_bound(deflater, stream.inflated.size()));
            quick += static_cast<long long>(first);
            // Level 12 is capped at the first pass. For example, stored 1,000, quick 900 and level
            // 12 880 add 900 and 880, a gain of about 2.2 %.
            tight += static_cast<long long>(
                std::min(first, libdeflate_zlib_compress(deflater, stream.inflated.data(),
                                                         stream.inflated.size(), out.data(),
                                                         out.size())));
        }
        // A file without Flate streams leaves `quick` at 0 and is skipped, so nothing is divided
        // by zero.
        if (quick > 0)
            totals.quickGain[q]
                = std::max(totals.quickGain[q], 100.0 * double(quick - tight) / double(quick));
    }
    totals.seconds[all.size()] += file.helperSeconds;
    streamBytes[all.size()] = file.helperStreamBytes;
    // The non-stream bytes are the file's bytes minus the helper's streams, and each strategy's
    // streams are added back to them. For example, file 500,000, helper streams 300,000 and level
    // 12 streams 290,000 give 490,000. A strategy at 294,900 gives 494,900, a loss of 1 %.
    const long long at12 = file.bytes - file.helperStreamBytes + streamBytes[0];
    for (size_t i = 0; i <= all.size(); ++i) {
        const long long bytes = file.bytes - file.helperStreamBytes + streamBytes[i];
        totals.bytes[i] += bytes;
        // The value is positive where a strategy is larger than level 12. Since worst starts at 0,
        // it never records a gain.
        totals.worst[i] = std::max(totals.worst[i], 100.0 * double(bytes - at12) / double(at12));
    }
}

// Runs the bundled gs at a preset on each file and writes the output under the same name in
// `folder`. Only runs that exit with 0 and leave a file are listed, so the result may hold fewer
// files.
QStringList ghostscriptOutputs(const QStringList& files, const QString& preset,
                               const QString& folder)
{
    QDir().mkpath(folder);
    QStringList outputs;
    for (const QString& file : files) {
        const QString out = folder + QLatin1Char('/') + QFileInfo(file).fileName();
        QProcess gs;
        gs.start(QCoreApplication::applicationDirPath() + QStringLiteral("/ps/gs"),
                 {QStringLiteral("-q"), QStringLiteral("-sDEVICE=pdfwrite"),
                  QStringLiteral("-dNOPAUSE"), QStringLiteral("-dBATCH"),
                  QStringLiteral("-dPDFSETTINGS=/") + preset, QStringLiteral("-sOutputFile=") + out,
                  file});
        // Waits for each gs run without a time limit.
        if (gs.waitForFinished(-1) && gs.exitCode() == 0 && QFileInfo::exists(out))
            outputs << out;
    }
    return outputs;
}

void report(const std::string& set, const QStringList& files)
{
    std::vector<Deflater> deflaters;
    // Compressors for levels 0 to 12, each at the index equal to its level. measure's lookups rely
    // on this order.
    for (int level = 0; level <= 12; ++level)
        deflaters.emplace_back(libdeflate_alloc_compressor(level), &libdeflate_free_compressor);
    const size_t rows = strategies().size() + 1;
    // Only the three per-row vectors are given here. The quick vectors take their defaults from
    // Totals.
    Totals totals{std::vector<double>(rows, 0), std::vector<long long>(rows, 0),
                  std::vector<double>(rows, 0)};
    for (const QString& file : files)
        measure(file, deflaters, totals);
    // Counts the files given, including any that measure skipped.
    std::printf("  %s, %lld files\n", set.c_str(), static_cast<long long>(files.size()));
    std::printf("    %-36s %8s %12s %8s %11s\n", "strategy", "CPU s", "bytes", "loss %",
                "worst file");
    const double base = double(totals.bytes[0]);
    for (size_t i = 0; i < rows; ++i)
        std::printf("    %-36s %8.3f %12lld %8.3f %11.3f\n",
                    i < strategies().size() ? strategies()[i].name
                                            : "the helper's own, inflating too",
                    totals.seconds[i], totals.bytes[i],
                    100.0 * (double(totals.bytes[i]) - base) / base, totals.worst[i]);
    for (size_t q = 0; q < kQuickLevels.size(); ++q)
        std::printf("    first pass at level %d: %.3f CPU s; level 12 then takes off at most "
                    "%.2f %% of one file's streams\n",
                    kQuickLevels[q], totals.quickSeconds[q], totals.quickGain[q]);
    std::fflush(stdout);
}

} // namespace

void deflateCase(const QString& scratch, const QString& realDocuments)
{
    std::printf("Case deflate: deflating anew, processor seconds against the files' bytes\n");
    const QString generated = scratch + QStringLiteral("/deflate");
    QDir().mkpath(generated);
    QStringList small;
    // 20 documents alternating one and two pages, named doc00 to doc19.
    for (int i = 0; i < 20; ++i) {
        const QString path
            = generated + QStringLiteral("/doc%1.pdf").arg(i, 2, 10, QLatin1Char('0'));
        MakePdf(path, 1 + i % 2);
        small << path;
    }
    const QDir samples(QCoreApplication::applicationDirPath() + QStringLiteral("/Samples"));
    for (const QString& name : samples.entryList({QStringLiteral("*.pdf")}, QDir::Files))
        small << samples.filePath(name);
    QStringList real;
    const QDir documents(realDocuments);
    for (const QString& name : documents.entryList({QStringLiteral("*.pdf")}, QDir::Files))
        real << documents.filePath(name);

    // The real set comes first, then the generated set. Each is reported as it is and then through
    // gs at screen and at ebook, each preset into its own scratch folder.
    for (const auto& [set, files] : {std::pair{"real", real}, std::pair{"generated", small}}) {
        report(std::string(set) + " documents as they are", files);
        for (const QString& preset : {QStringLiteral("screen"), QStringLiteral("ebook")}) {
            const QStringList outputs = ghostscriptOutputs(
                files, preset, scratch + QStringLiteral("/deflate-%1-%2").arg(set, preset));
            report(std::string(set) + " documents through Ghostscript at /" + preset.toStdString(),
                   outputs);
        }
    }
}
