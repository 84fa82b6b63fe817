// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliRun.h"

#include "CliInputs.h"
#include "DesktopNotice.h"
#include "DryRun.h"
#include "PathList.h"
#include "TerminalText.h"
#include "platform/DirectoryReader.h"
#include "platform/FileHelpers.h"
#include "platform/ProgramError.h"
#include "reduce/ProgramFiles.h"
#include "reduce/ReductionEngine.h"
#include "results/ResultSummary.h"
#include "results/SaveResults.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>

#include <cstdio>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utility>

namespace {

void put(FILE* stream, const QByteArray& bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

int terminalWidth()
{
    struct winsize size = {};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

} // namespace

CliRun::CliRun(CliOptions options, QString programFolder)
    : m_options(std::move(options))
    , m_programFolder(std::move(programFolder))
{
    connect(&m_signals, &TerminationSignals::terminationRequested, this, &CliRun::stopSignal);
    m_tick.setInterval(1000);
    connect(&m_tick, &QTimer::timeout, this, &CliRun::drawBar);
}

CliRun::~CliRun() = default;

int CliRun::exec()
{
    m_clock.start();
    m_bar = !m_options.quiet && ::isatty(STDERR_FILENO);
    // Without Ghostscript nothing can be reduced: the run, and so the dry
    // run, says so and ends. The program's own text keeps its line breaks.
    if (!GhostscriptFound(m_programFolder)) {
        put(stderr, QStringLiteral("%1: %2\n")
                        .arg(QLatin1String(kCliName), NoGhostscriptMessage())
                        .toUtf8());
        return 1;
    }
    const QString outputFolder = m_options.inPlace ? QString() : m_options.outputFolder;
    if (!outputFolder.isEmpty() && !m_options.dryRun) {
        try {
            CreateOutputFolder(outputFolder);
        } catch (const ProgramError& error) {
            warn(error.description());
            return 1;
        }
    }

    // Reading the list, looking at the files and where their results go
    // reads files and folders: off this thread, so that a stop signal is
    // taken at once.
    m_walker.run<Found>(
        this,
        [options = m_options, outputFolder](const CancelToken& cancel) {
            Found found;
            QList<PathArgument> paths = options.paths;
            if (!options.filesFrom.isEmpty()) {
                const QByteArray list = ReadPathList(options.filesFrom, found.listError);
                if (!found.listError.isEmpty())
                    return found;
                paths += PathsFromList(list, options.nulSeparated);
            }
            const QList<CliInput> inputs = CollectInputs(
                paths, options.extension, DirectoryReader(), outputFolder,
                [&found](const QString& error) { found.errors.append(error); }, found.skipped,
                &cancel);
            found.planned = PlanOutputs(inputs, options);
            return found;
        },
        [this](Found found) { startRun(found); });
    const int status = QCoreApplication::exec();
    m_engine.reset();
    // The loop that would have deleted what the run left to deleteLater
    // (finished processes, the squeeze helpers) has ended.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return status;
}

void CliRun::startRun(const Found& found)
{
    if (m_stopSignal != 0)
        return;
    if (!found.listError.isEmpty()) {
        warn(found.listError);
        QCoreApplication::exit(1);
        return;
    }
    for (const QString& error : found.errors) {
        ++m_tally.leftOut;
        warn(error);
    }
    const QString leftOut = LeftOutText(found.skipped);
    if (!leftOut.isEmpty()) {
        m_tally.leftOut += found.skipped.total();
        warn(QCoreApplication::translate("CliRun", "in the folders, ") + leftOut);
        for (const QString& line : LeftOutLines(found.skipped))
            m_tally.leftOutLines.append(line);
    }
    m_planned = found.planned;
    m_tally.files = int(m_planned.size());
    if (m_options.dryRun) {
        checkPlan();
        return;
    }

    QList<ReductionJob> jobs;
    for (int i = 0; i < m_planned.size(); ++i) {
        const PlannedFile& file = m_planned[i];
        if (file.refusal.isEmpty() && file.sameFileAs >= 0) {
            m_sameFile[file.sameFileAs].append(i);
            continue;
        }
        // As planned, off this thread; a file refused before planning has none.
        const qint64 bytes = file.save.inputIdentity.size;
        if (file.refusal.isEmpty()) {
            m_jobFile.append(i);
            jobs.append({file.input, m_options.preset});
            m_jobBytes.append(bytes);
            continue;
        }
        FileReport report;
        report.input = file.input;
        report.status = file.refusedAs;
        report.reason = file.refusal;
        report.doneEarlier = file.doneEarlier;
        report.bytesBefore = bytes;
        add(report);
    }
    if (jobs.isEmpty()) {
        QCoreApplication::exit(finish());
        return;
    }

    ReductionEngine::Settings settings;
    settings.programFolder = m_programFolder;
    settings.jobs = m_options.jobs;
    settings.jobTimeLimit = m_options.timeout;
    settings.losslessSqueeze = m_options.squeeze;
    settings.minimumSaving = m_options.minSaving;
    settings.images = m_options.images;
    settings.targetSize = m_options.targetSize;
    m_engine = std::make_unique<ReductionEngine>(settings);
    connect(m_engine.get(), &ReductionEngine::jobStarted, this, &CliRun::jobStarted);
    connect(m_engine.get(), &ReductionEngine::jobProgress, this, &CliRun::jobProgress);
    connect(m_engine.get(), &ReductionEngine::jobChecking, this,
            [this](int index) { m_progress.jobChecking(index); });
    connect(m_engine.get(), &ReductionEngine::jobFinished, this, &CliRun::jobFinished);
    connect(m_engine.get(), &ReductionEngine::notice, this, &CliRun::warn);
    connect(m_engine.get(), &ReductionEngine::runFinished, this, &CliRun::runEnded);
    m_progress = RunProgress(m_jobBytes);
    const ReductionEngine::Start start = m_engine->start(jobs);
    if (!start.started()) {
        warn(start.refusal);
        QCoreApplication::exit(1);
        return;
    }
    for (const QString& failure : start.stagingFailures)
        warn(failure);
    if (m_bar)
        m_tick.start();
    drawBar();
}

// The dry run has each file read as the run reads it before Ghostscript,
// confined the same way: its header, whether it needs a password, whether its
// structure can be read. What would fail there is listed as failing.
void CliRun::checkPlan()
{
    QList<ReductionJob> jobs;
    for (int i = 0; i < m_planned.size(); ++i) {
        const PlannedFile& file = m_planned[i];
        if (file.refusal.isEmpty() && file.sameFileAs < 0) {
            m_jobFile.append(i);
            jobs.append({file.input, m_options.preset});
        }
    }
    if (jobs.isEmpty()) {
        QCoreApplication::exit(listPlan());
        return;
    }
    ReductionEngine::Settings settings;
    settings.programFolder = m_programFolder;
    settings.jobs = m_options.jobs;
    settings.checkOnly = true;
    m_engine = std::make_unique<ReductionEngine>(settings);
    connect(m_engine.get(), &ReductionEngine::jobFinished, this, [this](const JobResult& result) {
        if (result.outcome != JobOutcome::Failed)
            return;
        // The file fails under each of its names.
        const int leader = m_jobFile[result.index];
        for (int i = 0; i < m_planned.size(); ++i) {
            PlannedFile& file = m_planned[i];
            if (i == leader || (file.sameFileAs == leader && file.refusal.isEmpty())) {
                file.refusal = result.reason;
                file.refusedAs = JobOutcome::Failed;
            }
        }
    });
    connect(m_engine.get(), &ReductionEngine::notice, this, &CliRun::warn);
    connect(m_engine.get(), &ReductionEngine::runFinished, this, [this] {
        QCoreApplication::exit(m_stopSignal != 0 ? 128 + m_stopSignal : listPlan());
    });
    const ReductionEngine::Start start = m_engine->start(jobs);
    if (!start.started()) {
        warn(start.refusal);
        QCoreApplication::exit(1);
    }
}

int CliRun::listPlan()
{
    bool problem = m_tally.leftOut > 0;
    for (int i = 0; i < m_planned.size(); ++i) {
        put(stdout,
            m_options.json ? DryRunJsonLine(m_planned[i]) : DryRunLine(m_planned, i).toUtf8());
        problem = problem || DryRunFindsAProblem(m_planned[i]);
    }
    return problem ? 1 : 0;
}

void CliRun::stopSignal(int signal)
{
    m_stopSignal = signal;
    m_saver.cancel();
    if (m_walker.isBusy()) {
        m_walker.cancel();
        warn(QCoreApplication::translate("CliRun", "stopped while looking for files"));
        QCoreApplication::exit(finish());
        return;
    }
    // Ends every process group of the run and the run itself, at once.
    if (m_engine && m_engine->isRunning())
        m_engine->stop();
    else
        exitWhenDone();
}

void CliRun::jobStarted(int index, const QString& input)
{
    m_running[index].start();
    m_progress.jobStarted(index, input);
    drawBar();
}

void CliRun::jobProgress(int index, int page, int pageCount)
{
    m_progress.jobProgress(index, page, pageCount);
    drawBar();
}

void CliRun::jobFinished(const JobResult& result)
{
    if (result.outcome == JobOutcome::Stopped)
        return;
    const int leader = m_jobFile[result.index];
    FileReport report;
    report.input = m_planned[leader].input;
    report.reason = result.reason;
    report.bytesBefore = result.sizeBefore;
    report.bytesAfter = result.sizeAfter;
    report.recipe = result.recipe;
    report.restored = result.restored;
    // A job that ended before its Ghostscript started took no time of its own.
    const QElapsedTimer started = m_running.take(result.index);
    report.seconds = started.isValid() ? double(started.elapsed()) / 1000.0 : 0.0;
    // The bar moves on to the newest job still under way.
    m_progress.jobFinished(result.index);
    // The file's own name first, then its other hard links named in the run.
    const QList<int> names = QList<int>{leader} + m_sameFile.value(leader);
    if (!result.hasResult()) {
        for (int name : names)
            add(report.forInput(m_planned[name].input));
        return;
    }
    report.status = result.outcome == JobOutcome::Reduced ? JobOutcome::Reduced : JobOutcome::Kept;
    const int first = int(m_waitingSaves.size());
    for (int name : names) {
        const PlannedFile& file = m_planned[name];
        PlannedOutput save = file.save;
        save.holding = result.holding;
        save.sameFileAs = name == leader ? -1 : first;
        FileReport own = report.forInput(file.input);
        if (m_options.inPlace && result.outcome == JobOutcome::Kept) {
            // Nothing smaller: the file stays as it is, and only the holding
            // copy goes.
            own.output = file.output;
            save.destination.clear();
        }
        m_waitingSaves.append(save);
        m_waitingReports.append(own);
    }
    saveWaiting();
}

// Every result is written by the saver, and only there.
void CliRun::saveWaiting()
{
    if (m_waitingSaves.isEmpty() || m_stopSignal != 0 || m_saver.isBusy())
        return;
    const OutputPlan plan = std::exchange(m_waitingSaves, {});
    const QList<FileReport> reports = std::exchange(m_waitingReports, {});
    m_saver.run<QList<SaveReport>>(
        this,
        [plan](const CancelToken& cancel) {
            const QList<SaveReport> saves = SaveAll(plan, cancel);
            for (const PlannedOutput& item : plan)
                RemoveFile(item.holding);
            return saves;
        },
        [this, plan, reports](QList<SaveReport> saves) { saved(plan, reports, saves); });
}

void CliRun::saved(const OutputPlan& plan, const QList<FileReport>& reports,
                   const QList<SaveReport>& saves)
{
    for (qsizetype i = 0; i < reports.size(); ++i) {
        FileReport report = reports[i];
        const SaveReport& save = saves[i];
        const QString& destination = plan[i].destination;
        const auto fail = [&](JobOutcome status, const QString& reason) {
            report.status = status;
            report.reason = reason;
            report.bytesAfter = 0;
        };
        switch (save.status) {
        case SaveStatus::Saved:
            report.output = destination;
            break;
        case SaveStatus::LeftAlone:
            // A file that appeared there during the run is kept as well.
            fail(JobOutcome::Skipped, ExistingOutputReason(destination, m_options.skipExisting));
            report.doneEarlier = m_options.skipExisting;
            break;
        case SaveStatus::Failed:
            fail(JobOutcome::Failed, save.reason);
            break;
        case SaveStatus::NotSaved:
            if (destination.isEmpty())
                break; // kept in place: nothing to save
            continue;  // stopped before it was saved: not done
        }
        add(report);
    }
    saveWaiting();
    exitWhenDone();
}

void CliRun::runEnded()
{
    m_runEnded = true;
    exitWhenDone();
}

void CliRun::exitWhenDone()
{
    // After a stop only the file being written is waited for: the saver
    // ends within it, and a result already in place is still counted.
    const bool saving = m_saver.isBusy() || (m_stopSignal == 0 && !m_waitingSaves.isEmpty());
    if (m_runEnded && !saving) {
        for (const PlannedOutput& item : std::as_const(m_waitingSaves))
            RemoveFile(item.holding);
        m_waitingSaves.clear();
        QCoreApplication::exit(finish());
    }
}

void CliRun::add(const FileReport& report)
{
    m_tally.add(report);
    if (m_options.json)
        put(stdout, JsonFileLine(report));
    if (m_bar)
        drawBar();
    else if (!m_options.quiet)
        put(stderr, FinishedLine(report, m_tally).toUtf8());
}

int CliRun::finish()
{
    m_tick.stop();
    const int status = ExitStatus(m_tally, m_stopSignal);
    const double seconds = double(m_clock.elapsed()) / 1000.0;
    clearBar();
    put(stderr, SummaryText(m_tally, seconds, m_options.quiet).toUtf8());
    if (m_options.json)
        put(stdout, JsonSummaryLine(m_tally, seconds, status));
    if (m_options.notify
        && !SendDesktopNotice(QStringLiteral("Tollhaven"),
                              SummaryText(m_tally, seconds, false).trimmed()))
        warn(QCoreApplication::translate("CliRun", "no desktop notification could be shown"));
    return status;
}

void CliRun::drawBar()
{
    if (!m_bar)
        return;
    m_barShown = true;
    TerminalProgress progress;
    progress.done = m_tally.done();
    progress.files = m_tally.files;
    progress.elapsedMs = m_clock.elapsed();
    // The pages done of each file under way count as that part of its bytes.
    progress.secondsLeft = m_progress.secondsLeft(progress.elapsedMs);
    const RunProgress::Shown shown = m_progress.shown();
    progress.current = shown.input;
    progress.page = shown.page;
    progress.pageCount = shown.pageCount;
    // One column stays free: a line that fills the last one wraps on some
    // terminals.
    put(stderr,
        (QLatin1Char('\r') + ProgressLine(progress, terminalWidth() - 1) + QStringLiteral("\x1b[K"))
            .toUtf8());
}

void CliRun::clearBar()
{
    if (m_barShown)
        put(stderr, "\r\x1b[K");
    m_barShown = false;
}

void CliRun::warn(const QString& text)
{
    const bool barShown = m_barShown;
    clearBar();
    put(stderr,
        QStringLiteral("%1: %2\n").arg(QLatin1String(kCliName), TerminalSafe(text)).toUtf8());
    if (barShown)
        drawBar();
}
