// SPDX-License-Identifier: GPL-3.0-or-later
// Measures what Tollhaven adds to the tools it stands on:
//   batch:  a run of "Start Reducing" against the same files reduced by gs
//           from a shell loop, per preset, several times, alternating;
//   memory: peak resident memory of a run over 20 and over 200 jobs;
//   walk:   "Add All PDF File(s) In Folder" on a large tree against find;
//   documents: the real manuals beside the project, sizes and time once.
// Everything runs on the offscreen platform with scripted answers.
#include "joblist/JobList.h"
#include "reduce/ReductionRun.h"
#include "results/Form2.h"
#include "support/MainWindowFixture.h"
#include "support/PdfMaker.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

double secondsOf(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e9;
}

// Processor time of this process and of the children it has waited for.
double cpuSeconds()
{
    double total = 0;
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        getrusage(who, &usage);
        total += usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
                 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return total;
}

// Wall and processor seconds of one piece of work.
struct Timing
{
    double wall;
    double cpu;
    qint64 outputBytes = 0; // all the run's results together
};

Timing timingOf(const std::function<void()>& work)
{
    const double cpuBefore = cpuSeconds();
    const double wall = secondsOf(work);
    return {wall, cpuSeconds() - cpuBefore};
}

QString programFolder()
{
    return QCoreApplication::applicationDirPath();
}

// 20 documents of one or two pages, where Ghostscript's fixed costs show, and
// the bundled samples.
QStringList makeCorpus(const QString& folder)
{
    QStringList files;
    for (int i = 0; i < 20; ++i) {
        const QString path = folder + QStringLiteral("/doc%1.pdf").arg(i, 2, 10, QLatin1Char('0'));
        MakePdf(path, 1 + i % 2);
        files << path;
    }
    const QDir samples(programFolder() + QStringLiteral("/Samples"));
    for (const QString& name : samples.entryList({QStringLiteral("*.pdf")}, QDir::Files)) {
        const QString path = folder + QLatin1Char('/') + name;
        QFile::copy(samples.filePath(name), path);
        files << path;
    }
    return files;
}

// The same files through gs alone, one after another, from a shell loop.
Timing gsLoop(const QStringList& files, const QString& preset, const QString& outFolder)
{
    const QString loop
        = QStringLiteral("gs=\"$1\"; preset=\"$2\"; out=\"$3\"; shift 3\n"
                         "for f in \"$@\"; do\n"
                         "  \"$gs\" -sDEVICE=pdfwrite -dNOPAUSE -dBATCH -dPDFSETTINGS=/$preset "
                         "-sOutputFile=\"$out/${f##*/}\" \"$f\" > /dev/null\n"
                         "done\n");
    QProcess shell;
    shell.setProgram(QStringLiteral("/bin/sh"));
    shell.setArguments(QStringList{QStringLiteral("-c"), loop, QStringLiteral("sh"),
                                   programFolder() + QStringLiteral("/ps/gs"), preset, outFolder}
                       + files);
    Timing timing = timingOf([&] {
        shell.start();
        shell.waitForFinished(-1);
    });
    for (const QString& file : files)
        timing.outputBytes
            += QFileInfo(outFolder + QLatin1Char('/') + QFileInfo(file).fileName()).size();
    return timing;
}

// One "Start Reducing" over the files, then "< Back", which deletes the
// holding copies outside the measured time.
Timing tollhavenRun(MainWindowFixture& window, const QStringList& files, const QString& preset,
                    bool squeeze)
{
    window.form->reductionRun().setLosslessSqueeze(squeeze);
    window.form->jobList().ClearJobs();
    window.form->jobList().AddJobs(files);
    window.control<QComboBox>("Combo1")->setCurrentText(preset);
    Timing timing = timingOf([&] { window.click("PushButton2"); });
    Form2& results = window.form->resultsWindow();
    if (results.resultCount() != files.size())
        std::fprintf(stderr, "warning: %d of %lld files reduced\n", results.resultCount(),
                     static_cast<long long>(files.size()));
    for (int i = 0; i < files.size(); ++i) {
        const qint64 kept = QFileInfo(results.mColFiles.value(i)).size();
        timing.outputBytes += kept;
        if (kept > QFileInfo(files[i]).size())
            std::fprintf(stderr, "warning: %s came back larger\n", qPrintable(files[i]));
    }
    results.findChild<QPushButton*>(QStringLiteral("PushButton8"))->click();
    return timing;
}

qint64 totalSize(const QStringList& files)
{
    qint64 total = 0;
    for (const QString& file : files)
        total += QFileInfo(file).size();
    return total;
}

double megabytes(qint64 bytes)
{
    return bytes / 1e6;
}

void batchCase(const QString& scratch, int repeat)
{
    const QString corpusFolder = scratch + QStringLiteral("/corpus");
    const QString outFolder = scratch + QStringLiteral("/gs-out");
    QDir().mkpath(corpusFolder);
    QDir().mkpath(outFolder);
    const QStringList files = makeCorpus(corpusFolder);
    std::printf("Case 1, the batch run: %lld files (20 small documents and the samples), "
                "%d runs each side\n",
                static_cast<long long>(files.size()), repeat);

    MainWindowFixture window(programFolder());
    for (const QString& preset : {QStringLiteral("Screen"), QStringLiteral("eBook")}) {
        const QString word = preset.toLower();
        // One untimed pass each warms the caches.
        tollhavenRun(window, files, preset, false);
        tollhavenRun(window, files, preset, true);
        gsLoop(files, word, outFolder);
        // The three sides run back to back, in turns first, so that a slow
        // spell of the machine weighs on all of them.
        std::vector<double> plain;
        std::vector<double> squeezed;
        std::vector<double> alone;
        std::vector<double> plainRatios;
        std::vector<double> squeezeRatios;
        qint64 gsBytes = 0;
        qint64 keptBytes = 0;
        for (int i = 0; i < repeat; ++i) {
            Timing a;
            Timing b;
            Timing c;
            switch (i % 3) {
            case 0:
                a = tollhavenRun(window, files, preset, false);
                b = tollhavenRun(window, files, preset, true);
                c = gsLoop(files, word, outFolder);
                break;
            case 1:
                c = gsLoop(files, word, outFolder);
                a = tollhavenRun(window, files, preset, false);
                b = tollhavenRun(window, files, preset, true);
                break;
            default:
                b = tollhavenRun(window, files, preset, true);
                c = gsLoop(files, word, outFolder);
                a = tollhavenRun(window, files, preset, false);
                break;
            }
            plain.push_back(a.wall);
            squeezed.push_back(b.wall);
            alone.push_back(c.wall);
            plainRatios.push_back(a.wall / c.wall);
            squeezeRatios.push_back(b.wall / c.wall);
            gsBytes = c.outputBytes;
            keptBytes = b.outputBytes;
        }
        std::printf(
            "  /%-7s gs loop %7.3f s\n"
            "           Tollhaven, Ghostscript only %7.3f s   ratio %.3f (target <= 1.05)\n"
            "           Tollhaven, with the squeeze  %7.3f s   ratio %.3f (target <= 1.10)\n"
            "           sizes: input %.2f MB, Ghostscript only %.2f MB, kept %.2f MB\n",
            qPrintable(word), median(alone), median(plain), median(plainRatios), median(squeezed),
            median(squeezeRatios), megabytes(totalSize(files)), megabytes(gsBytes),
            megabytes(keptBytes));
        std::fflush(stdout);
    }
}

// The real documents beside the project: what each side leaves, and what it
// costs, once per preset.
void documentsCase(const QString& scratch)
{
    const QDir documents(QStringLiteral(TOLLHAVEN_REAL_DOCUMENTS));
    QStringList files;
    for (const QString& name : documents.entryList({QStringLiteral("*.pdf")}, QDir::Files))
        files << documents.filePath(name);
    if (files.isEmpty()) {
        std::printf("Case 4, real documents: none found in %s\n", TOLLHAVEN_REAL_DOCUMENTS);
        return;
    }
    std::printf("Case 4, real documents: %lld files, %.2f MB\n",
                static_cast<long long>(files.size()), megabytes(totalSize(files)));
    const QString outFolder = scratch + QStringLiteral("/gs-documents");
    QDir().mkpath(outFolder);
    MainWindowFixture window(programFolder());
    for (const QString& preset : {QStringLiteral("Screen"), QStringLiteral("eBook")}) {
        const QString word = preset.toLower();
        const Timing alone = gsLoop(files, word, outFolder);
        int larger = 0;
        for (const QString& file : files) {
            if (QFileInfo(outFolder + QLatin1Char('/') + QFileInfo(file).fileName()).size()
                > QFileInfo(file).size())
                ++larger;
        }
        const Timing kept = tollhavenRun(window, files, preset, true);
        std::printf("  /%-7s Ghostscript only %.2f MB (%d files larger than their input)   "
                    "kept %.2f MB (%.2f of the input)   time ratio %.3f\n",
                    qPrintable(word), megabytes(alone.outputBytes), larger,
                    megabytes(kept.outputBytes),
                    double(kept.outputBytes) / double(totalSize(files)), kept.wall / alone.wall);
        std::fflush(stdout);
    }
}

long peakResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Runs in a process of its own, so that each peak is that run's alone.
int memoryChild(const QString& scratch, int jobs)
{
    const QString corpusFolder = scratch + QStringLiteral("/corpus");
    QDir().mkpath(corpusFolder);
    QStringList corpus;
    for (int i = 0; i < 20; ++i) {
        const QString path = corpusFolder + QStringLiteral("/doc%1.pdf").arg(i);
        MakePdf(path, 1);
        corpus << path;
    }
    QStringList files;
    for (int i = 0; i < jobs; ++i)
        files << corpus.at(i % corpus.size());
    MainWindowFixture window(programFolder());
    tollhavenRun(window, files, QStringLiteral("Screen"), true);
    std::printf("%ld\n", peakResidentKb());
    return 0;
}

void memoryCase()
{
    std::printf("Case 2, memory: peak resident memory of one run\n");
    long peaks[2] = {0, 0};
    const int jobs[2] = {20, 200};
    for (int i = 0; i < 2; ++i) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--memory-child"), QString::number(jobs[i])});
        child.waitForFinished(-1);
        peaks[i] = child.readAllStandardOutput().trimmed().split('\n').last().toLong();
        std::printf("  %3d jobs: %8.1f MB\n", jobs[i], peaks[i] / 1024.0);
    }
    std::printf("  difference %.1f MB (target < 20 MB)\n", (peaks[1] - peaks[0]) / 1024.0);
    std::fflush(stdout);
}

// 20 folders of 9 folders of 10: 2,000 folders, 10 files in each, a tenth of
// them PDFs.
QString makeTree(const QString& scratch)
{
    const QString root = scratch + QStringLiteral("/tree");
    QStringList folders;
    for (int a = 0; a < 20; ++a) {
        const QString top = root + QStringLiteral("/top%1").arg(a);
        folders << top;
        for (int b = 0; b < 9; ++b) {
            const QString middle = top + QStringLiteral("/mid%1").arg(b);
            folders << middle;
            for (int c = 0; c < 10; ++c)
                folders << middle + QStringLiteral("/leaf%1").arg(c);
        }
    }
    int file = 0;
    for (const QString& folder : std::as_const(folders)) {
        QDir().mkpath(folder);
        for (int i = 0; i < 10; ++i, ++file) {
            QFile f(folder
                    + QStringLiteral("/file%1.%2").arg(i).arg(file % 10 == 0 ? "pdf" : "txt"));
            f.open(QIODevice::WriteOnly);
        }
    }
    std::printf("Case 3, the folder walk: %lld folders, %d files\n",
                static_cast<long long>(folders.size()), file);
    return root;
}

void walkCase(const QString& scratch, int repeat)
{
    const QString root = makeTree(scratch);
    MainWindowFixture window(programFolder());
    auto ours = [&] {
        window.form->jobList().ClearJobs();
        window.platform.inputAnswers.enqueue(QStringLiteral("pdf"));
        window.platform.chosenFolders.enqueue(root);
        const double seconds = secondsOf([&] { window.click("PushButton4"); });
        if (window.form->jobList().JobCount() != 2000)
            std::fprintf(stderr, "warning: %d rows\n", window.form->jobList().JobCount());
        return seconds;
    };
    auto find = [&] {
        QProcess process;
        process.setStandardOutputFile(QProcess::nullDevice());
        return secondsOf([&] {
            process.start(QStringLiteral("find"),
                          {root, QStringLiteral("-type"), QStringLiteral("f"),
                           QStringLiteral("-iname"), QStringLiteral("*.pdf")});
            process.waitForFinished(-1);
        });
    };
    ours();
    find();
    std::vector<double> a;
    std::vector<double> b;
    for (int i = 0; i < repeat * 3; ++i) {
        a.push_back(ours());
        b.push_back(find());
    }
    std::printf("  Tollhaven %7.3f s   find %7.3f s   ratio %.2f (target <= 3)\n", median(a),
                median(b), median(a) / median(b));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("case"),
                      QStringLiteral("batch, memory, walk, documents or all."),
                      QStringLiteral("name"), QStringLiteral("all")});
    parser.addOption({QStringLiteral("repeat"), QStringLiteral("Timed runs of each side."),
                      QStringLiteral("n"), QStringLiteral("9")});
    parser.addOption(
        {QStringLiteral("memory-child"), QStringLiteral("Internal."), QStringLiteral("jobs")});
    parser.process(app);

    // Everything the program writes stays in a scratch folder.
    QTemporaryDir scratch;
    qputenv("TEMP", scratch.path().toLocal8Bit());

    if (parser.isSet(QStringLiteral("memory-child")))
        return memoryChild(scratch.path(), parser.value(QStringLiteral("memory-child")).toInt());

    const QString which = parser.value(QStringLiteral("case"));
    const int repeat = std::max(1, parser.value(QStringLiteral("repeat")).toInt());
    std::printf("Tollhaven benchmark on %d cores\n", QThread::idealThreadCount());
    if (which == QLatin1String("all") || which == QLatin1String("batch"))
        batchCase(scratch.path(), repeat);
    if (which == QLatin1String("all") || which == QLatin1String("memory"))
        memoryCase();
    if (which == QLatin1String("all") || which == QLatin1String("walk"))
        walkCase(scratch.path(), repeat);
    if (which == QLatin1String("all") || which == QLatin1String("documents"))
        documentsCase(scratch.path());
    return 0;
}
