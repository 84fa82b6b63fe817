// SPDX-License-Identifier: GPL-3.0-or-later
// tollhaven-squeeze [OPTION ...] IN OUT [IN OUT ...]
// tollhaven-squeeze [OPTION ...]  (serves requests on its input, one JSON
//                                  object a line, and answers each with one)
// Options:
//   --no-merge          keep copies of identical objects apart
//   --merge-seconds=N   time the merging may take per file (default 30)
//
// Everything the program learns from a document's structure is read here, in
// a process of its own that the program confines: a document that crashes
// qpdf, or overflows its stack, or makes it run out of memory, costs its own
// job and nothing else. Requests, with names relative to the working folder:
//   {"do":"check","file":F[,"text":true]}
//       -> {"ok":true,"pages":N,"inventory":{...},"signed":B,"encryption":E
//           [,"text":[digest of each page's words][,"blackPage":P]]} or
//          {"ok":false,"password":B,"reason":R}
//       the inventory lists what F carries besides its pages' look; E says
//       how it is encrypted, empty when it is not; P is the first page
//       (from 0) that Ghostscript itself would show black
//   {"do":"rewrite","in":I,"out":O}
//       rewrites I losslessly into O with qpdf: copies of the same font,
//       image or other resource merged into one, objects packed into object
//       streams and Flate streams deflated anew where that is smaller; pages
//       draw as they did.
//       -> {"ok":B}
//   {"do":"restore","from":I,"onto":G,"out":O}
//       writes G, a rewrite of I, into O with what the rewrite dropped given
//       back where that is faithful, encrypted as I is
//       -> {"ok":B,"restored":[what it was given back]}
// An output appears only when it is complete.
#include "FontPrograms.h"
#include "MergeDuplicates.h"
#include "Recompress.h"
#include "reduce/Inventory.h"
#include "reduce/PdfCheck.h"
#include "reduce/Protection.h"
#include "reduce/RestoreFeatures.h"
#include "reduce/TextLayer.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>

namespace {

struct Options
{
    bool merge = true;
    // Well inside the time the program waits for a rewrite, so that a huge
    // file is still written with what was merged by then.
    std::chrono::seconds mergeTime{30};
};

bool rewrite(const std::string& in, const std::string& out, const Options& options)
{
    const std::string partial = out + ".part";
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processFile(in.c_str());
        const auto deadline = std::chrono::steady_clock::now() + options.mergeTime;
        if (options.merge)
            MergeDuplicates(pdf, deadline);
        SlimFontPrograms(pdf);
        RecompressFlate(ReachableObjects(pdf), deadline);
        QPDFWriter writer(pdf, partial.c_str());
        writer.setObjectStreamMode(qpdf_o_generate);
        writer.setCompressStreams(true);
        // Streams stay as they are: deflated anew above where that won.
        writer.setDecodeLevel(qpdf_dl_none);
        // The same input gives the same file; an encrypted one keeps the
        // random salt its encryption needs.
        writer.setDeterministicID(!pdf.isEncrypted());
        writer.write();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", in.c_str(), error.what());
        std::remove(partial.c_str());
        return false;
    }
    return std::rename(partial.c_str(), out.c_str()) == 0;
}

bool restore(const std::string& from, const std::string& onto, const std::string& out,
             QStringList* restored)
{
    const std::string partial = out + ".part";
    try {
        QPDF input;
        input.setSuppressWarnings(true);
        input.processFile(from.c_str());
        QPDF output;
        output.setSuppressWarnings(true);
        output.processFile(onto.c_str());
        QStringList dropped;
        // The program tells Ghostscript to leave annotations undrawn.
        const QStringList lost
            = RestoreFeatures(input, output, DroppedAnnotations::NotDrawn, &dropped);
        for (const QString& feature : std::as_const(dropped)) {
            if (!lost.contains(feature))
                restored->append(feature);
        }
        QPDFWriter writer(output, partial.c_str());
        // Ghostscript writes without the input's encryption; its owner's
        // restrictions go with every result.
        if (input.isEncrypted())
            writer.copyEncryptionParameters(input);
        else
            writer.setDeterministicID(true);
        writer.write();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", onto.c_str(), error.what());
        std::remove(partial.c_str());
        return false;
    }
    return std::rename(partial.c_str(), out.c_str()) == 0;
}

std::string fileName(const QJsonObject& request, const char* key)
{
    return QFile::encodeName(request.value(QLatin1String(key)).toString()).toStdString();
}

QJsonObject serve(const QJsonObject& request, const Options& options)
{
    const QString verb = request.value(QLatin1String("do")).toString();
    if (verb == QLatin1String("check")) {
        QJsonObject answer{{QStringLiteral("ok"), true}};
        const bool text = request.value(QLatin1String("text")).toBool();
        const PdfCheck check = CheckPdf(
            request.value(QLatin1String("file")).toString(), [&answer, text](QPDF& pdf) {
                answer.insert(QStringLiteral("inventory"), InventoryToJson(TakeInventory(pdf)));
                answer.insert(QStringLiteral("signed"), IsSigned(pdf));
                answer.insert(QStringLiteral("encryption"), EncryptionOf(pdf));
                if (!text)
                    return;
                const PageContent content = ReadPageContent(pdf);
                answer.insert(QStringLiteral("text"),
                              QJsonArray::fromStringList(content.textDigests));
                if (content.blackInGhostscript >= 0)
                    answer.insert(QStringLiteral("blackPage"), content.blackInGhostscript);
            });
        if (check.outcome == PdfCheck::Outcome::Readable) {
            answer.insert(QStringLiteral("pages"), check.pageCount);
            return answer;
        }
        return {{QStringLiteral("ok"), false},
                {QStringLiteral("password"), check.outcome == PdfCheck::Outcome::NeedsPassword},
                {QStringLiteral("reason"), check.reason}};
    }
    if (verb == QLatin1String("rewrite"))
        return {{QStringLiteral("ok"),
                 rewrite(fileName(request, "in"), fileName(request, "out"), options)}};
    if (verb == QLatin1String("restore")) {
        QStringList restored;
        const bool ok = restore(fileName(request, "from"), fileName(request, "onto"),
                                fileName(request, "out"), &restored);
        return {{QStringLiteral("ok"), ok},
                {QStringLiteral("restored"), QJsonArray::fromStringList(restored)}};
    }
    return {{QStringLiteral("ok"), false},
            {QStringLiteral("reason"), QStringLiteral("unknown request")}};
}

// Reads the options before the names; returns the index of the first name,
// or 0 when an option is not known.
int readOptions(int argc, char** argv, Options& options)
{
    constexpr const char* kSeconds = "--merge-seconds=";
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        if (std::strcmp(argv[i], "--no-merge") == 0) {
            options.merge = false;
        } else if (std::strncmp(argv[i], kSeconds, std::strlen(kSeconds)) == 0) {
            char* end = nullptr;
            const long seconds = std::strtol(argv[i] + std::strlen(kSeconds), &end, 10);
            if (*end != '\0' || seconds < 0)
                return 0;
            options.mergeTime = std::chrono::seconds(seconds);
        } else {
            return 0;
        }
    }
    return i;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    const int first = readOptions(argc, argv, options);
    if (first == 0 || (argc - first) % 2 != 0) {
        std::fprintf(stderr, "usage: tollhaven-squeeze [--no-merge] [--merge-seconds=N] "
                             "[IN OUT ...]\n");
        return 2;
    }
    if (first == argc) {
        // One process serves a whole job, so that no request waits for a
        // process to start.
        std::string line;
        while (std::getline(std::cin, line)) {
            const QJsonObject request
                = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
            const QByteArray answer
                = QJsonDocument(serve(request, options)).toJson(QJsonDocument::Compact);
            std::cout << answer.toStdString() << std::endl;
        }
        return 0;
    }
    bool allDone = true;
    for (int i = first; i + 1 < argc; i += 2)
        allDone = rewrite(argv[i], argv[i + 1], options) && allDone;
    return allDone ? 0 : 1;
}
