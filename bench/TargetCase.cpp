// SPDX-License-Identifier: GPL-3.0-or-later
// target: "Fit under … MB" on the generated batch (documents with large
// photos and the bundled samples) and on the real manuals beside the project.
// Each file is reduced once with /ebook alone, then with a target of half
// that result: how close to the target the results land, how many
// Ghostscript runs it took, and the time per file against the one preset run.
#include "reduce/ReductionEngine.h"
#include "reduce/TargetSearch.h"
#include "support/PdfMaker.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Reduced
{
    // Stays -1 unless the engine reports a result.
    qint64 size = -1; // the kept result's; -1 without one
    int runs = 0;     // Ghostscript runs
    // Wall time from the start of the run to runFinished.
    double seconds = 0;
};

// Runs the engine over one file at /ebook with the given target; measure passes 0 for the preset
// run alone. Every jobStarted signal counts one Ghostscript run. Only the kept result's size is
// kept, and its holding file is deleted.
Reduced reduce(const QString& file, qint64 target)
{
    ReductionEngine::Settings settings;
    settings.programFolder = QCoreApplication::applicationDirPath();
    settings.targetSize = target;
    ReductionEngine engine(settings);
    Reduced reduced;
    QObject::connect(&engine, &ReductionEngine::jobStarted, [&reduced] { ++reduced.runs; });
    QEventLoop loop;
    QObject::connect(&engine, &ReductionEngine::runFinished, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    // Returns before loop.exec, so a run that never starts does not wait forever and keeps size
    // -1.
    if (!engine.start({{file, QStringLiteral("ebook")}}).started())
        return reduced;
    loop.exec();
    reduced.seconds = double(timer.nsecsElapsed()) / 1e9;
    const JobResult result = engine.results().value(0);
    if (result.hasResult()) {
        reduced.size = result.sizeAfter;
        QFile::remove(result.holding);
    }
    return reduced;
}

// Works on a copy, and an empty list gives 0. An even count averages the middle pair, so {1, 2, 3,
// 4} gives 2.5.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

void measure(const char* what, const QStringList& files)
{
    std::printf("Case target, %s: %lld files, target half of each /ebook result\n", what,
                static_cast<long long>(files.size()));
    std::printf("  %-22s %10s %10s %10s %6s %5s %8s\n", "file", "ebook", "target", "result",
                "share", "runs", "time x");
    int fitted = 0;
    int runs = 0;
    std::vector<double> shares;
    std::vector<double> times;
    double plainSeconds = 0;
    double targetSeconds = 0;
    for (const QString& file : files) {
        const Reduced plain = reduce(file, 0);
        if (plain.size < 0)
            continue;
        // Half of the /ebook result: 2,000,000 bytes gives a target of 1,000,000. A file where
        // either run yields no result is skipped and counted nowhere.
        const qint64 target = plain.size / 2;
        const Reduced fit = reduce(file, target);
        if (fit.size < 0)
            continue;
        // Above 1 means the result missed the target. For example, 1.05 is 5 % over.
        const double share = double(fit.size) / double(target);
        fitted += fit.size <= target ? 1 : 0;
        runs += fit.runs;
        shares.push_back(share);
        // The target run's wall time against the single /ebook run's.
        times.push_back(fit.seconds / plain.seconds);
        plainSeconds += plain.seconds;
        targetSeconds += fit.seconds;
        std::printf("  %-22s %10lld %10lld %10lld %6.2f %5d %8.2f\n",
                    qPrintable(QFileInfo(file).fileName().left(22)),
                    static_cast<long long>(plain.size), static_cast<long long>(target),
                    static_cast<long long>(fit.size), share, fit.runs, fit.seconds / plain.seconds);
        std::fflush(stdout);
    }
    // Ends without a summary when no file was measured, which keeps the division by count and the
    // min and max searches off an empty list.
    if (shares.empty())
        return;
    const auto count = static_cast<double>(shares.size());
    std::printf(
        "  fit: %d of %zu; result / target: median %.2f, %.2f to %.2f; Ghostscript "
        "runs a file %.1f; time a file %.2f s against %.2f s (%.2f x), median %.2f x\n",
        fitted, shares.size(), median(shares), *std::min_element(shares.begin(), shares.end()),
        *std::max_element(shares.begin(), shares.end()), runs / count, targetSeconds / count,
        plainSeconds / count, targetSeconds / plainSeconds, median(times));
}

} // namespace

void targetCase(const QString& scratch, const QString& realDocuments)
{
    const QString folder = scratch + QStringLiteral("/target");
    QDir().mkpath(folder);
    QStringList generated;
    for (int i = 0; i < 6; ++i) {
        const QString path = folder + QStringLiteral("/photos%1.pdf").arg(i);
        // Six documents with photos, of 2 to 7 pages.
        MakePdf(path, 2 + i, true);
        generated << path;
    }
    const QDir samples(QCoreApplication::applicationDirPath() + QStringLiteral("/Samples"));
    for (const QString& name : samples.entryList({QStringLiteral("*.pdf")}, QDir::Files))
        generated << samples.filePath(name);
    measure("the generated batch", generated);

    const QDir documents(realDocuments);
    QStringList real;
    for (const QString& name : documents.entryList({QStringLiteral("*.pdf")}, QDir::Files))
        real << documents.filePath(name);
    // When no real documents are found, the folder is named and the set is skipped.
    if (real.isEmpty())
        std::printf("Case target, real documents: none found in %s\n", qPrintable(realDocuments));
    else
        measure("the real documents", real);
}
