// SPDX-License-Identifier: GPL-3.0-or-later
// tollhaven-squeeze [OPTION ...]  (serves requests on its input, one JSON
//                                  object a line, and answers each with one)
// Options:
//   --no-merge          keep copies of identical objects apart
//
// Everything the program learns from a document's structure is read here, in
// a process of its own that the program confines: a document that crashes
// qpdf, or overflows its stack, or makes it run out of memory, costs its own
// job and nothing else. The requests and their answers are those of
// reduce/HelperProtocol.h, with names relative to the working folder:
//   check    what a file carries: its pages, its inventory (what it carries
//            besides its pages' look), whether it is signed, how it is
//            encrypted; with text, a digest of each page's words and the
//            first page (from 0) that Ghostscript itself would show black
//   rewrite  rewrites a file losslessly with qpdf: copies of the same font,
//            image or other resource merged into one, embedded font programs
//            without the subroutines and tables nothing uses, objects packed
//            into object streams and Flate streams deflated anew where that
//            is smaller; pages draw as they did. With a size to beat, a
//            quick first pass decides whether the rewrite can still come
//            under it; when it cannot, nothing is written and the answer
//            says so
//   restore  writes a rewrite of a file with what the rewrite dropped given
//            back where that is faithful, encrypted as the file is, and says
//            what it gave back
// An output appears only when it is complete.
#include "CpuPhases.h"
#include "FontPrograms.h"
#include "MergeDuplicates.h"
#include "PdfCheck.h"
#include "Protection.h"
#include "Recompress.h"
#include "RestoreFeatures.h"
#include "TakeInventory.h"
#include "TextLayer.h"
#include "reduce/Candidates.h"
#include "reduce/HelperProtocol.h"

#include <QByteArray>
#include <QFile>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <list>
#include <malloc.h>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace {

struct Options
{
    bool merge = true;
};

// A document the helper has read or written, as it stands in memory: what
// the file of its name holds. What is known of it is kept with it.
struct Held
{
    std::shared_ptr<QPDF> pdf;
    // The documents its copied streams read their data from when it is
    // written: the input it was given back from.
    std::vector<std::shared_ptr<QPDF>> sources;
    // The document whose encryption its file has; its own when null.
    std::shared_ptr<QPDF> encryptedAs;
    std::optional<PdfInventory> inventory;
    std::optional<PageContent> content;

    QPDF& encryption() const { return encryptedAs ? *encryptedAs : *pdf; }
};

// The documents of one job, each read once: a check, a restore and a
// rewrite of the same file work from the same objects, and a file the
// helper wrote is answered from the objects it wrote. A request that changes
// a document's objects takes them from the name they were read as, so that
// name is read again from its file if it is asked for again.
class Documents
{
public:
    // The document `name` is, when held.
    Held* find(const std::string& name)
    {
        const auto found = std::find_if(m_held.begin(), m_held.end(),
                                        [&name](const auto& held) { return held.first == name; });
        if (found == m_held.end())
            return nullptr;
        m_held.splice(m_held.begin(), m_held, found);
        return &m_held.front().second;
    }

    // The document `name` is, read from its file when not held.
    Held& hold(const std::string& name, CpuPhases& phases)
    {
        if (Held* held = find(name))
            return *held;
        keep(name, read(name, phases));
        return m_held.front().second;
    }

    // The document `name` is, to be changed: no longer held as that file,
    // and what reads its streams is let go, since it would read the changed
    // data. Read from its file when not held.
    Held take(const std::string& name, CpuPhases& phases)
    {
        Held taken;
        if (find(name)) {
            taken = std::move(m_held.front().second);
            m_held.pop_front();
        } else {
            taken = read(name, phases);
        }
        m_held.remove_if([&taken](const auto& held) {
            const auto& sources = held.second.sources;
            return std::find(sources.begin(), sources.end(), taken.pdf) != sources.end();
        });
        return taken;
    }

    void keep(const std::string& name, Held held)
    {
        drop(name);
        m_held.emplace_front(name, std::move(held));
        // A job asks for a handful; the oldest goes first.
        if (m_held.size() > kMostHeld)
            m_held.pop_back();
    }

    void drop(const std::string& name)
    {
        m_held.remove_if([&name](const auto& held) { return held.first == name; });
    }

    static Held read(const std::string& name, CpuPhases& phases)
    {
        CpuPhases::Phase reading(phases, "read");
        Held held;
        held.pdf = std::make_shared<QPDF>();
        held.pdf->setSuppressWarnings(true);
        ReadPdfFile(*held.pdf, QByteArray::fromStdString(name));
        return held;
    }

private:
    static constexpr size_t kMostHeld = 4;

    std::list<std::pair<std::string, Held>> m_held; // the last used first
};

// Sets `writer` up to write `pdf` encrypted as `encryption` is: `pdf`
// itself, whose encryption the writer keeps, or the input the document was
// made from. Packed, its objects go into object streams and its streams stay
// as they are.
void setUp(QPDFWriter& writer, QPDF& pdf, QPDF& encryption, bool packed)
{
    if (packed) {
        writer.setObjectStreamMode(qpdf_o_generate);
        writer.setCompressStreams(true);
        // Deflated anew where that won.
        writer.setDecodeLevel(qpdf_dl_none);
    }
    if (&encryption != &pdf && encryption.isEncrypted())
        writer.copyEncryptionParameters(encryption);
    // The same input gives the same file; an encrypted one keeps the
    // random salt its encryption needs.
    writer.setDeterministicID(!encryption.isEncrypted());
}

// Writes `pdf` into `out` (see setUp); the file appears only when it is
// complete.
void write(QPDF& pdf, QPDF& encryption, const std::string& out, bool packed, CpuPhases& phases)
{
    CpuPhases::Phase writing(phases, "write");
    const std::string partial = out + ".part";
    try {
        QPDFWriter writer(pdf, partial.c_str());
        setUp(writer, pdf, encryption, packed);
        writer.write();
    } catch (...) {
        std::remove(partial.c_str());
        throw;
    }
    if (std::rename(partial.c_str(), out.c_str()) != 0)
        throw std::runtime_error("cannot be named " + out);
}

// The size `pdf` would be written in, packed (see setUp).
long long packedSize(QPDF& pdf, QPDF& encryption, CpuPhases& phases)
{
    CpuPhases::Phase writing(phases, "write");
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    setUp(writer, pdf, encryption, true);
    writer.write();
    return static_cast<long long>(writer.getBufferSharedPointer()->getSize());
}

// Rewrites `in` into `out`; false, and no `out`, when the rewrite cannot come
// under `beat` bytes (-1: any size will do).
bool rewrite(Documents& documents, const std::string& in, const std::string& out,
             const Options& options, CpuPhases& phases, long long beat = -1)
{
    Held document = documents.take(in, phases);
    if (options.merge) {
        CpuPhases::Phase merging(phases, "merge");
        MergeDuplicates(*document.pdf);
    }
    {
        CpuPhases::Phase slimming(phases, "fonts");
        SlimFontPrograms(*document.pdf);
    }
    const std::vector<QPDFObjectHandle> objects = ReachableObjects(*document.pdf);
    if (beat >= 0) {
        Recompressed quick;
        {
            CpuPhases::Phase deflating(phases, "deflate");
            quick = RecompressFlate(objects, DeflatePass::Quick);
        }
        if (!RewriteCanWin(packedSize(*document.pdf, document.encryption(), phases),
                           quick.streamBytes, beat))
            return false;
    }
    {
        CpuPhases::Phase deflating(phases, "deflate");
        RecompressFlate(objects);
    }
    write(*document.pdf, document.encryption(), out, true, phases);
    // What the objects tell is read anew from them when asked.
    document.inventory.reset();
    document.content.reset();
    documents.keep(out, std::move(document));
    return true;
}

// Gives `onto`, Ghostscript's rewrite of `from`, back what it dropped where
// that is faithful, and writes it into `out` encrypted as `from` is.
QStringList restore(Documents& documents, const std::string& from, const std::string& onto,
                    const std::string& out, CpuPhases& phases)
{
    Held& heldInput = documents.hold(from, phases);
    if (!heldInput.inventory) {
        CpuPhases::Phase taking(phases, "inventory");
        heldInput.inventory = TakeInventory(*heldInput.pdf);
    }
    // Held apart from the list of documents, which taking `onto` changes.
    const Held input = heldInput;
    Held output = onto == from ? Documents::read(onto, phases) : documents.take(onto, phases);
    RestoreInventories inventories;
    inventories.input = &*input.inventory;
    inventories.take = [&phases](QPDF& pdf) {
        CpuPhases::Phase taking(phases, "inventory");
        return TakeInventory(pdf);
    };
    QStringList dropped;
    QStringList lost;
    {
        CpuPhases::Phase restoring(phases, "restore");
        // The program tells Ghostscript to leave annotations undrawn.
        lost = RestoreFeatures(*input.pdf, *output.pdf, DroppedAnnotations::NotDrawn, &dropped,
                               &inventories);
    }
    // Ghostscript writes without the input's encryption; its owner's
    // restrictions go with every result.
    output.encryptedAs = input.encryptedAs ? input.encryptedAs : input.pdf;
    write(*output.pdf, *output.encryptedAs, out, false, phases);
    output.sources = input.sources;
    output.sources.push_back(input.pdf);
    output.inventory = std::move(inventories.restored);
    output.content.reset();
    documents.keep(out, std::move(output));
    QStringList restored;
    for (const QString& feature : std::as_const(dropped)) {
        if (!lost.contains(feature))
            restored.append(feature);
    }
    return restored;
}

HelperProtocol::Answer check(Documents& documents, const std::string& name, bool text,
                             CpuPhases& phases)
{
    HelperProtocol::Answer answer;
    Held* held = documents.find(name);
    Held read;
    Held& document = held ? *held : read;
    auto alsoRead = [&](QPDF& pdf) {
        if (!document.inventory) {
            CpuPhases::Phase taking(phases, "inventory");
            document.inventory = TakeInventory(pdf);
        }
        answer.inventory = InventoryToJson(*document.inventory);
        answer.isSigned = IsSigned(pdf);
        answer.encryption = EncryptionOf(document.encryption());
        if (!text)
            return;
        if (!document.content) {
            CpuPhases::Phase reading(phases, "text");
            document.content = ReadPageContent(pdf);
        }
        answer.text = document.content->textDigests;
        answer.blackPage = document.content->blackInGhostscript;
    };
    PdfCheck checked;
    if (held) {
        checked = CheckOpenPdf(*held->pdf, alsoRead);
    } else {
        CpuPhases::Phase reading(phases, "read");
        read.pdf = std::make_shared<QPDF>();
        checked = CheckPdf(QFile::decodeName(name.c_str()), *read.pdf, alsoRead);
    }
    if (checked.outcome == PdfCheck::Outcome::Readable) {
        if (!held)
            documents.keep(name, std::move(read));
        answer.pages = checked.pageCount;
        return answer;
    }
    documents.drop(name);
    return HelperProtocol::Failed(-1,
                                  checked.outcome == PdfCheck::Outcome::NeedsPassword
                                      ? HelperProtocol::Failure::NeedsPassword
                                      : HelperProtocol::Failure::Unreadable,
                                  checked.reason);
}

std::string fileName(const QString& name)
{
    return QFile::encodeName(name).toStdString();
}

// What a rewrite or a restore could not do: the document could not be read
// or written.
HelperProtocol::Answer failed(const std::string& name, const std::exception& error)
{
    std::fprintf(stderr, "%s: %s\n", name.c_str(), error.what());
    return HelperProtocol::Failed(-1, HelperProtocol::Failure::Unreadable,
                                  QString::fromStdString(error.what()));
}

HelperProtocol::Answer serve(Documents& documents, const HelperProtocol::What& what,
                             const Options& options, CpuPhases& phases)
{
    if (const auto* asked = std::get_if<HelperProtocol::Check>(&what))
        return check(documents, fileName(asked->file), asked->text, phases);
    if (const auto* asked = std::get_if<HelperProtocol::Rewrite>(&what)) {
        const std::string in = fileName(asked->in);
        try {
            if (!rewrite(documents, in, fileName(asked->out), options, phases, asked->beat))
                return HelperProtocol::Failed(-1, HelperProtocol::Failure::CannotWin, QString());
        } catch (const std::exception& error) {
            return failed(in, error);
        }
        return {};
    }
    const auto& asked = std::get<HelperProtocol::Restore>(what);
    const std::string onto = fileName(asked.onto);
    HelperProtocol::Answer answer;
    try {
        answer.restored = restore(documents, fileName(asked.from), onto, fileName(asked.out),
                                  phases);
    } catch (const std::exception& error) {
        return failed(onto, error);
    }
    return answer;
}

// Reads the options; returns the index of the first argument that is not
// one of them.
int readOptions(int argc, char** argv, Options& options)
{
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        if (std::strcmp(argv[i], "--no-merge") != 0)
            return 0;
        options.merge = false;
    }
    return i;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (readOptions(argc, argv, options) != argc) {
        std::fprintf(stderr, "usage: tollhaven-squeeze [--no-merge]\n");
        return 2;
    }
    // A job's documents pass through large buffers again and again: a
    // stream's data as it is written, inflated, deflated anew. Kept by the
    // allocator once freed, not handed back to the system and asked for
    // afresh, their pages are not faulted in again each time (close to half
    // of a job's processor time where a large image is written three times).
    // The process ends with its job, and the largest blocks are still mapped
    // apart (32 MiB is the most glibc takes).
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    // What the writer deflates itself (object streams, cross-reference
    // streams) it deflates as tightly as zlib can: they are small.
    Pl_Flate::setCompressionLevel(9);
    Documents documents;
    // One process serves a whole job, so that no request waits for a
    // process to start, and no document is read twice.
    std::string line;
    while (std::getline(std::cin, line)) {
        const std::optional<HelperProtocol::Request> request
            = HelperProtocol::RequestFromLine(QByteArray::fromStdString(line));
        CpuPhases spent;
        HelperProtocol::Answer answer
            = request ? serve(documents, request->what, options, spent)
                      : HelperProtocol::Failed(-1, HelperProtocol::Failure::Unreadable,
                                               QStringLiteral("unknown request"));
        answer.id = request ? request->id : -1;
        answer.cpu = spent.milliseconds();
        std::cout << HelperProtocol::ToLine(answer).toStdString() << std::flush;
    }
    return 0;
}
