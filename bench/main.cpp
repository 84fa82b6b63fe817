// SPDX-License-Identifier: GPL-3.0-or-later
// Measures what Tollhaven adds to the tools it stands on:
//   batch:  the reduction engine, one job at a time and one per core,
//           against the same files reduced by gs from a shell loop, per
//           preset, several times, alternating; and the longest stall of the
//           event loop the engine lives on during a run;
//   memory: peak resident memory of a run over 20 and over 200 jobs;
//   walk:   "Add All PDF File(s) In Folder" on a large tree against find;
//   documents: the generated batch and the real manuals beside the project,
//           per preset: where the processor time goes, phase by phase,
//           against the gs loop's; the wall time of one job at a time and of
//           one per core against the loop; how many results kept
//           Ghostscript's output, and what the checks of a whole result cost.
// The engine is driven directly; only the folder walk uses the main window,
// on the offscreen platform with scripted answers.
#include "PdfCheck.h"
#include "Protection.h"
#include "TextLayer.h"
#include "joblist/JobList.h"
#include "platform/ChildProcess.h"
#include "platform/Confinement.h"
#include "reduce/GhostscriptMessages.h"
#include "reduce/ReductionEngine.h"
#include "support/MainWindowFixture.h"
#include "support/PdfMaker.h"
#include "support/TestFiles.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <qpdf/QPDF.hh>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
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

// Processor time of this process (RUSAGE_SELF) or of the children it has
// waited for (RUSAGE_CHILDREN).
double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double cpuSeconds()
{
    return cpuSeconds(RUSAGE_SELF) + cpuSeconds(RUSAGE_CHILDREN);
}

// Wall and processor seconds of one piece of work.
struct Timing
{
    double wall;
    double cpu;
    qint64 outputBytes = 0; // all the run's results together
    double ownCpu = 0;      // this process's alone: the engine and its worker threads
};

Timing timingOf(const std::function<void()>& work)
{
    const double cpuBefore = cpuSeconds();
    const double ownBefore = cpuSeconds(RUSAGE_SELF);
    const double wall = secondsOf(work);
    Timing timing{wall, cpuSeconds() - cpuBefore};
    timing.ownCpu = cpuSeconds(RUSAGE_SELF) - ownBefore;
    return timing;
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
// With `loops` above 1, the files are dealt out to that many loops side by
// side: what the machine itself gives when it runs several at once.
Timing gsLoop(const QStringList& files, const QString& preset, const QString& outFolder,
              int loops = 1)
{
    const QString loop
        = QStringLiteral("gs=\"$1\"; preset=\"$2\"; out=\"$3\"; shift 3\n"
                         "for f in \"$@\"; do\n"
                         "  \"$gs\" -sDEVICE=pdfwrite -dNOPAUSE -dBATCH -dPDFSETTINGS=/$preset "
                         "-sOutputFile=\"$out/${f##*/}\" \"$f\" > /dev/null\n"
                         "done\n");
    std::vector<std::unique_ptr<QProcess>> shells;
    for (int part = 0; part < loops; ++part) {
        QStringList dealt;
        for (int i = part; i < files.size(); i += loops)
            dealt << files[i];
        auto shell = std::make_unique<QProcess>();
        shell->setProgram(QStringLiteral("/bin/sh"));
        shell->setArguments(QStringList{QStringLiteral("-c"), loop, QStringLiteral("sh"),
                                        programFolder() + QStringLiteral("/ps/gs"), preset,
                                        outFolder}
                            + dealt);
        shells.push_back(std::move(shell));
    }
    Timing timing = timingOf([&] {
        for (auto& shell : shells)
            shell->start();
        for (auto& shell : shells)
            shell->waitForFinished(-1);
    });
    for (const QString& file : files)
        timing.outputBytes
            += QFileInfo(outFolder + QLatin1Char('/') + QFileInfo(file).fileName()).size();
    return timing;
}

// The command line over the same files with its default jobs, into a fresh
// output folder.
Timing cliRun(const QStringList& files, const QString& preset, const QString& outFolder)
{
    QDir(outFolder).removeRecursively();
    QProcess cli;
    cli.setProgram(programFolder() + QStringLiteral("/tollhaven-cli"));
    cli.setArguments(QStringList{QStringLiteral("-q"), QStringLiteral("-p"), preset,
                                 QStringLiteral("-o"), outFolder}
                     + files);
    Timing timing = timingOf([&] {
        cli.start();
        cli.waitForFinished(-1);
    });
    if (cli.exitCode() != 0)
        std::fprintf(stderr, "warning: tollhaven-cli exited %d\n", cli.exitCode());
    for (const QString& file : files)
        timing.outputBytes
            += QFileInfo(outFolder + QLatin1Char('/') + QFileInfo(file).fileName()).size();
    return timing;
}

// How the engine is set for one side of a comparison.
struct EngineSide
{
    int jobs = 1;
    bool squeeze = true;
};

// The longest time the event loop went without turning during a run, as a
// window on the engine's thread would feel it.
struct StallWatch
{
    StallWatch()
    {
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const double now = clock.nsecsElapsed() / 1e6;
            longest = std::max(longest, now - last);
            last = now;
        });
        clock.start();
        timer.start();
    }
    QTimer timer;
    QElapsedTimer clock;
    double last = 0;
    double longest = 0; // ms
};

// One run of the engine over the files, waited for in an event loop of the
// benchmark's own; the holding copies are measured and deleted afterwards.
Timing tollhavenRun(const QStringList& files, const QString& preset, const EngineSide& side,
                    double* stallMs = nullptr, QList<JobResult>* results = nullptr)
{
    ReductionEngine::Settings settings;
    settings.programFolder = programFolder();
    settings.jobs = side.jobs;
    settings.losslessSqueeze = side.squeeze;
    ReductionEngine engine(settings);
    QList<ReductionJob> jobs;
    for (const QString& file : files)
        jobs.append({file, preset});
    QEventLoop loop;
    QObject::connect(&engine, &ReductionEngine::runFinished, &loop, &QEventLoop::quit);
    std::unique_ptr<StallWatch> watch;
    Timing timing = timingOf([&] {
        if (!engine.start(jobs).started())
            return;
        if (stallMs)
            watch = std::make_unique<StallWatch>();
        loop.exec();
    });
    if (watch)
        *stallMs = watch->longest;
    if (results)
        *results = engine.results();
    int reduced = 0;
    for (const JobResult& result : engine.results()) {
        if (!result.hasResult())
            continue;
        ++reduced;
        timing.outputBytes += result.sizeAfter;
        if (result.sizeAfter > result.sizeBefore)
            std::fprintf(stderr, "warning: %s came back larger\n", qPrintable(result.input));
        QFile::remove(result.holding);
    }
    if (!stallMs && reduced != files.size())
        std::fprintf(stderr, "warning: %d of %lld files reduced\n", reduced,
                     static_cast<long long>(files.size()));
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
    const int cores = std::max(1, QThread::idealThreadCount());
    std::printf("Case 1, the batch run: %lld files (20 small documents and the samples), "
                "%d runs each side\n",
                static_cast<long long>(files.size()), repeat);

    struct Side
    {
        const char* name;
        EngineSide engine;
        double target;
    };
    const std::vector<Side> sides = {
        {"1 job, Ghostscript only", {1, false}, 1.05},
        {"1 job, with the squeeze", {1, true}, 1.10},
        {"all cores, Ghostscript only", {cores, false}, cores >= 2 ? 0.60 : 1.05},
        {"all cores, with the squeeze", {cores, true}, cores >= 2 ? 0.60 : 1.10},
    };
    for (const QString& preset : {QStringLiteral("screen"), QStringLiteral("ebook")}) {
        // One untimed pass each warms the caches.
        for (const Side& side : sides)
            tollhavenRun(files, preset, side.engine);
        gsLoop(files, preset, outFolder);
        // The sides run back to back, in turns first, so that a slow spell of
        // the machine weighs on all of them.
        std::vector<std::vector<double>> walls(sides.size());
        std::vector<std::vector<double>> ratios(sides.size());
        std::vector<double> alone;
        std::vector<double> sideBySide;
        std::vector<double> cliRatios;
        const QString cliOut = scratch + QStringLiteral("/cli-out");
        qint64 gsBytes = 0;
        qint64 keptBytes = 0;
        for (int round = 0; round < repeat; ++round) {
            const size_t turns = sides.size() + 1;
            std::vector<Timing> timings(turns);
            for (size_t k = 0; k < turns; ++k) {
                const size_t which = (k + size_t(round)) % turns;
                timings[which] = which == sides.size()
                                     ? gsLoop(files, preset, outFolder)
                                     : tollhavenRun(files, preset, sides[which].engine);
            }
            const Timing& loop = timings.back();
            alone.push_back(loop.wall);
            if (cores > 1)
                sideBySide.push_back(gsLoop(files, preset, outFolder, cores).wall / loop.wall);
            cliRatios.push_back(cliRun(files, preset, cliOut).wall / loop.wall);
            for (size_t k = 0; k < sides.size(); ++k) {
                walls[k].push_back(timings[k].wall);
                ratios[k].push_back(timings[k].wall / loop.wall);
            }
            gsBytes = loop.outputBytes;
            keptBytes = timings[1].outputBytes;
        }
        std::printf("  /%-7s gs loop %7.3f s\n", qPrintable(preset), median(alone));
        if (cores > 1)
            std::printf(
                "           %d gs loops side by side, the machine's own limit:  ratio %.3f\n",
                cores, median(sideBySide));
        for (size_t k = 0; k < sides.size(); ++k)
            std::printf("           Tollhaven, %-28s %7.3f s   ratio %.3f (target <= %.2f)\n",
                        sides[k].name, median(walls[k]), median(ratios[k]), sides[k].target);
        std::printf("           tollhaven-cli, default jobs                       ratio %.3f "
                    "(target <= %.2f)\n",
                    median(cliRatios), cores >= 2 ? 0.60 : 1.10);
        std::printf("           sizes: input %.2f MB, Ghostscript only %.2f MB, kept %.2f MB\n",
                    megabytes(totalSize(files)), megabytes(gsBytes), megabytes(keptBytes));
        std::fflush(stdout);
    }

    // A large file that is no PDF at all costs its own job, never the loop.
    const QString noise = corpusFolder + QStringLiteral("/noise.pdf");
    QFile file(noise);
    file.open(QIODevice::WriteOnly);
    QByteArray block(1 << 20, '\0');
    for (int i = 0; i < 100; ++i) {
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(block.data()),
                                              block.size() / 4);
        file.write(block);
    }
    file.close();
    double stall = 0;
    tollhavenRun(QStringList(files) << noise, QStringLiteral("screen"), {cores, true}, &stall);
    QFile::remove(noise);
    std::printf("  longest stall of the event loop during a run with a 100 MB non-PDF: %.1f ms "
                "(target < 50 ms)\n",
                stall);
    std::fflush(stdout);
}

// What the checks of a result that keeps everything cost, measured where the
// engine runs them, on the input and Ghostscript's output of each document:
// the text layer and the colour groups inherit, read in one pass; the
// signature and the encryption; Ghostscript's messages.
struct CheckTimes
{
    double content = 0;
    double protection = 0;
    double messages = 0;
};

CheckTimes checkTimes(const QStringList& files, const QString& outFolder)
{
    CheckTimes times;
    for (const QString& file : files) {
        const QString output = outFolder + QLatin1Char('/') + QFileInfo(file).fileName();
        for (const QString& path : {file, output}) {
            QPDF pdf;
            pdf.setSuppressWarnings(true);
            try {
                // As the helper reads it: whole, from memory.
                ReadPdfFile(pdf, QFile::encodeName(path));
                times.content += secondsOf([&pdf] { (void)ReadPageContent(pdf); });
                times.protection += secondsOf([&pdf] {
                    (void)IsSigned(pdf);
                    (void)EncryptionOf(pdf);
                });
            } catch (const std::exception&) {
                // Not read: nothing to measure.
            }
        }
        // What a long run's messages look like, judged as the engine does.
        QByteArray messages;
        for (int page = 1; page <= 500; ++page)
            messages += "Page " + QByteArray::number(page) + "\n";
        messages += "\tencountered more q than Q\n   **** This file had errors that were "
                    "repaired or ignored.\n";
        times.messages += secondsOf([&messages] {
            QList<QByteArray> problems;
            for (const QByteArray& line : messages.split('\n')) {
                const QByteArray problem = GhostscriptProblemIn(line);
                if (!problem.isEmpty())
                    problems.append(problem);
            }
            (void)GhostscriptProblem(problems, true);
        });
    }
    return times;
}

// Where the processor time of one run went, summed over its jobs, in
// seconds: what each job's result tells, and what the benchmark itself
// measured of the engine's own process.
struct PhaseRow
{
    QString preset;
    double loopCpu = 0;
    std::vector<double> phases; // kPhases in order
    double helperOther = 0;     // the helper's time in none of its phases
    double engineOther = 0;     // the engine's own process, but for the copies
    double total = 0;
    double oneJobWall = 0; // against the gs loop
    double allJobsWall = 0;
    double keptOfLoop = 0; // bytes kept against the gs loop's
};

const QStringList kPhases{QStringLiteral("ghostscript"), QStringLiteral("copy"),
                          QStringLiteral("read"),        QStringLiteral("inventory"),
                          QStringLiteral("text"),        QStringLiteral("restore"),
                          QStringLiteral("merge"),       QStringLiteral("fonts"),
                          QStringLiteral("deflate"),     QStringLiteral("write")};

PhaseRow phaseRow(const QString& preset, const Timing& loop, const Timing& oneJob,
                  const Timing& allJobs, const QList<JobResult>& results)
{
    PhaseRow row;
    row.preset = preset;
    row.loopCpu = loop.cpu;
    row.phases.assign(size_t(kPhases.size()), 0.0);
    double helper = 0;
    double helperPhases = 0;
    for (const JobResult& result : results) {
        for (int i = 0; i < kPhases.size(); ++i)
            row.phases[size_t(i)] += result.cpu.value(kPhases[i]) / 1e3;
        helper += result.cpu.value(QStringLiteral("helper")) / 1e3;
        for (int i = 2; i < kPhases.size(); ++i)
            helperPhases += result.cpu.value(kPhases[i]) / 1e3;
    }
    row.helperOther = std::max(0.0, helper - helperPhases);
    row.engineOther = std::max(0.0, oneJob.ownCpu - row.phases[1]);
    // Ghostscript and the helper counted by the engine, which sees each end,
    // and the engine's own process as the benchmark measured it.
    row.total = row.phases[0] + helper + oneJob.ownCpu;
    row.oneJobWall = oneJob.wall / loop.wall;
    row.allJobsWall = allJobs.wall / loop.wall;
    row.keptOfLoop = double(oneJob.outputBytes) / double(std::max<qint64>(1, loop.outputBytes));
    return row;
}

void printPhaseTable(const char* what, const std::vector<PhaseRow>& rows)
{
    std::printf("  Processor seconds by phase, %s, one job at a time:\n", what);
    std::printf("    %-9s %7s |", "preset", "gs loop");
    for (const QString& phase : kPhases)
        std::printf(" %*s", std::max(7, int(phase.size())), qPrintable(phase));
    std::printf(" %7s %7s | %7s %6s | %-22s | %6s\n", "helper+", "engine+", "total", "/loop",
                "wall/loop 1 job, all", "bytes/loop");
    for (const PhaseRow& row : rows) {
        std::printf("    %-9s %7.2f |", qPrintable(row.preset), row.loopCpu);
        for (int i = 0; i < kPhases.size(); ++i)
            std::printf(" %*.2f", std::max(7, int(kPhases[i].size())), row.phases[size_t(i)]);
        std::printf(" %7.2f %7.2f | %7.2f %6.3f | %9.3f %12.3f | %6.3f\n", row.helperOther,
                    row.engineOther, row.total, row.total / row.loopCpu, row.oneJobWall,
                    row.allJobsWall, row.keptOfLoop);
    }
    std::printf("    (helper+: the helper's time outside the phases it names; engine+: the "
                "engine's own process but for the copies; targets: total/loop <= 1.25, wall 1 "
                "job <= 1.05, all jobs <= 0.62)\n");
    std::fflush(stdout);
}

// The real documents beside the project, and the generated batch: what each
// side leaves, and what it costs, once per preset.
void documentsCase(const QString& scratch)
{
    const QString outFolder = scratch + QStringLiteral("/gs-documents");
    QDir().mkpath(outFolder);
    const int cores = std::max(1, QThread::idealThreadCount());
    const QStringList presets{QStringLiteral("default"), QStringLiteral("screen"),
                              QStringLiteral("ebook"), QStringLiteral("printer"),
                              QStringLiteral("prepress")};

    const QString corpusFolder = scratch + QStringLiteral("/corpus");
    QDir().mkpath(corpusFolder);
    const QStringList generated = makeCorpus(corpusFolder);
    std::vector<PhaseRow> generatedRows;
    for (const QString& preset : presets) {
        const Timing loop = gsLoop(generated, preset, outFolder);
        QList<JobResult> results;
        const Timing oneJob = tollhavenRun(generated, preset, {1, true}, nullptr, &results);
        const Timing allJobs = tollhavenRun(generated, preset, {cores, true});
        generatedRows.push_back(phaseRow(preset, loop, oneJob, allJobs, results));
    }
    std::printf("Case 4, documents: the generated batch, %lld files, %.2f MB\n",
                static_cast<long long>(generated.size()), megabytes(totalSize(generated)));
    printPhaseTable("the generated batch", generatedRows);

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
    std::vector<PhaseRow> rows;
    for (const QString& preset : presets) {
        const Timing alone = gsLoop(files, preset, outFolder);
        int larger = 0;
        for (const QString& file : files) {
            if (QFileInfo(outFolder + QLatin1Char('/') + QFileInfo(file).fileName()).size()
                > QFileInfo(file).size())
                ++larger;
        }
        QList<JobResult> results;
        const Timing kept = tollhavenRun(files, preset, {1, true}, nullptr, &results);
        const Timing allJobs = tollhavenRun(files, preset, {cores, true});
        rows.push_back(phaseRow(preset, alone, kept, allJobs, results));
        // Ghostscript's output made whole again; or a lossless rewrite, since
        // Ghostscript's output could not be.
        int restored = 0;
        int lossless = 0;
        int keptGhostscript = 0;
        int fellBack = 0;
        for (const JobResult& result : std::as_const(results)) {
            const bool ghostscript = result.recipe.startsWith(QLatin1String("Ghostscript"));
            if (ghostscript && !result.restored.isEmpty())
                ++restored;
            if (result.hasResult() && result.recipe == QLatin1String("input rewritten"))
                ++lossless;
            if (result.hasResult())
                ++(ghostscript ? keptGhostscript : fellBack);
        }
        const CheckTimes checks = checkTimes(files, outFolder);
        std::printf("  /%-8s Ghostscript only %.3f MB (%d files larger than their input, features "
                    "not checked)\n"
                    "            kept, every feature whole: %.3f MB (%.3f of the input); "
                    "Ghostscript's output given back what it dropped: %d, a lossless rewrite "
                    "instead: %d; time ratio, one job at a time, %.3f (target <= 1.05)\n",
                    qPrintable(preset), megabytes(alone.outputBytes), larger,
                    megabytes(kept.outputBytes),
                    double(kept.outputBytes) / double(totalSize(files)), restored, lossless,
                    kept.wall / alone.wall);
        std::printf("            kept Ghostscript's output: %d, fell back to the input or its "
                    "lossless rewrite: %d\n"
                    "            checks, against Ghostscript's %.3f s: text layer and colour "
                    "groups %.3f s (%.1f %%), signature and encryption %.4f s (%.2f %%), "
                    "Ghostscript's messages %.4f s (%.2f %%); together %.1f %% (target < 10 %%)\n",
                    keptGhostscript, fellBack, alone.wall, checks.content,
                    100 * checks.content / alone.wall, checks.protection,
                    100 * checks.protection / alone.wall, checks.messages,
                    100 * checks.messages / alone.wall,
                    100 * (checks.content + checks.protection + checks.messages) / alone.wall);
        for (const JobResult& result : std::as_const(results))
            std::printf("            %-16s %-22s %s %s\n",
                        qPrintable(QFileInfo(result.input).fileName()), qPrintable(result.recipe),
                        qPrintable(result.reason),
                        qPrintable(result.restored.isEmpty()
                                       ? QString()
                                       : QStringLiteral("(given back: %1)")
                                             .arg(result.restored.join(QStringLiteral(", ")))));
        std::fflush(stdout);
    }
    printPhaseTable("the real documents", rows);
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
    tollhavenRun(files, QStringLiteral("screen"), {std::max(1, QThread::idealThreadCount()), true});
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
    std::vector<double> stalls;
    auto ours = [&] {
        window.form->jobList().ClearJobs();
        window.platform.inputAnswers.enqueue(QStringLiteral("pdf"));
        window.platform.chosenFolders.enqueue(root);
        // The walk runs off the window's thread; the event loop keeps turning
        // until the rows come back.
        const double seconds = secondsOf([&] {
            StallWatch watch;
            QSignalSpy added(window.form.get(), &Form1::addingFinished);
            window.click("PushButton4");
            added.wait(600000);
            stalls.push_back(watch.longest);
        });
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
    std::printf("  longest event-loop stall during a walk: %.1f ms (target < 50)\n",
                *std::max_element(stalls.begin(), stalls.end()));
    std::fflush(stdout);
}

// What confining the processes that read documents costs: setting it up for
// one process (the system-call filter, the namespaces, the capabilities, the
// descriptors and the keyring included), the fresh folder each job's
// Ghostscript gets, and a whole batch run with and without it.
void confinementCase(const QString& scratch, int repeat)
{
    std::printf("Case 5, confinement (Landlock %d)\n", LandlockVersion());
    if (!ConfinementWanted()) {
        std::printf("  documents run unconfined here: %s\n", qPrintable(UnconfinedNotice()));
        return;
    }
    const QString folder = scratch + QStringLiteral("/confined");
    QDir().mkpath(folder);
    // The set-up alone: rules prepared in the parent, applied in the child.
    constexpr int kStarts = 50;
    std::vector<double> plain;
    std::vector<double> confined;
    for (int i = 0; i < kStarts; ++i) {
        for (const bool confine : {false, true}) {
            QEventLoop loop;
            ChildProcess child;
            QObject::connect(&child, &ChildProcess::finished, &loop, &QEventLoop::quit);
            const double seconds = secondsOf([&] {
                std::shared_ptr<const Confinement> rules;
                if (confine) {
                    ConfinementRules wanted;
                    wanted.readable = SystemReadableFolders() << programFolder();
                    wanted.writable = folder;
                    wanted.addressSpace = qint64(2) << 30;
                    wanted.fileSize = qint64(64) << 20;
                    wanted.cpuSeconds = 60;
                    rules = std::make_shared<const Confinement>(wanted);
                }
                child.start(QStringLiteral("/bin/true"), {}, folder, rules, QString());
                loop.exec();
            });
            (confine ? confined : plain).push_back(seconds * 1000);
        }
    }
    // The fresh folder of a job's Ghostscript: made with its links to the
    // staged Ghostscript and the input, removed when it ends.
    std::vector<double> fresh;
    WriteFile(folder + QStringLiteral("/gs"), "staged");
    for (int i = 0; i < kStarts; ++i) {
        fresh.push_back(1000 * secondsOf([&] {
            const QString own = folder + QStringLiteral("/gs-%1").arg(i);
            QDir().mkdir(own);
            QFile::link(QStringLiteral("../gs"), own + QStringLiteral("/gs"));
            QFile::link(QStringLiteral("../job-0/input.pdf"), own + QStringLiteral("/current.pdf"));
            QDir(own).removeRecursively();
        }));
    }
    const double perProcess = median(confined) - median(plain);
    std::printf("  starting /bin/true: %.2f ms plain, %.2f ms confined: %.2f ms a process\n",
                median(plain), median(confined), perProcess);
    std::printf("  a fresh folder for Ghostscript: %.2f ms\n", median(fresh));
    std::printf("  a job (Ghostscript and its helper confined, one fresh folder): %.2f ms "
                "(target < 5 ms)\n",
                2 * perProcess + median(fresh));

    const QString corpusFolder = scratch + QStringLiteral("/corpus");
    QDir().mkpath(corpusFolder);
    const QStringList files = makeCorpus(corpusFolder);
    const int cores = std::max(1, QThread::idealThreadCount());
    for (const EngineSide& side : {EngineSide{1, true}, EngineSide{cores, true}}) {
        std::vector<double> ratios;
        for (int round = 0; round < repeat; ++round) {
            double wall[2] = {0, 0};
            for (int k = 0; k < 2; ++k) {
                const bool unconfined = (k + round) % 2 == 0;
                if (unconfined)
                    qputenv("TOLLHAVEN_UNCONFINED", "1");
                wall[unconfined ? 1 : 0] = tollhavenRun(files, QStringLiteral("screen"), side).wall;
                qunsetenv("TOLLHAVEN_UNCONFINED");
            }
            ratios.push_back(wall[0] / wall[1]);
        }
        std::printf("  batch run, /screen, %d job(s) at once: confined / unconfined %.3f "
                    "(target <= 1.02)\n",
                    side.jobs, median(ratios));
    }
    std::fflush(stdout);
}

} // namespace

void deflateCase(const QString& scratch, const QString& realDocuments); // DeflateCase.cpp
void targetCase(const QString& scratch, const QString& realDocuments);  // TargetCase.cpp

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("case"),
                      QStringLiteral("batch, memory, walk, confinement, documents or all."),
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
    if (which == QLatin1String("all") || which == QLatin1String("confinement"))
        confinementCase(scratch.path(), repeat);
    if (which == QLatin1String("all") || which == QLatin1String("documents"))
        documentsCase(scratch.path());
    if (which == QLatin1String("deflate"))
        deflateCase(scratch.path(), QStringLiteral(TOLLHAVEN_REAL_DOCUMENTS));
    if (which == QLatin1String("target"))
        targetCase(scratch.path(), QStringLiteral(TOLLHAVEN_REAL_DOCUMENTS));
    return 0;
}
