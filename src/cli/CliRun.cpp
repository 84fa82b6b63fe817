// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliRun.h"

#include "CliInputs.h"
#include "DryRun.h"
#include "PathList.h"
#include "TerminalText.h"
#include "platform/DirectoryReader.h"
#include "platform/ExtendedAttributes.h"
#include "platform/FileHelpers.h"
#include "platform/FileIdentity.h"
#include "platform/ProgramError.h"
#include "reduce/ReductionEngine.h"
#include "results/SaveResults.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>

#include <algorithm>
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
    const QString outputFolder = m_options.inPlace ? QString() : m_options.outputFolder;
    if (!outputFolder.isEmpty() && !m_options.dryRun) {
        try {
            CreateOutputFolder(outputFolder);
        } catch (const ProgramError& error) {
            warn(error.description());
            return 1;
        }
    }

    // The walk lets the event loop run now and then, so a stop signal is
    // seen while it goes on.
    const DirectoryReader reader;
    SkippedEntries skipped;
    QList<PathArgument> paths = m_options.paths;
    if (!m_options.filesFrom.isEmpty()) {
        QString error;
        const QByteArray list = ReadPathList(m_options.filesFrom, error);
        if (!error.isEmpty()) {
            warn(error);
            return 1;
        }
        paths += PathsFromList(list, m_options.nulSeparated);
    }
    const QList<CliInput> inputs = CollectInputs(
        paths, m_options.extension, reader, outputFolder,
        [this](const QString& error) {
            ++m_tally.leftOut;
            warn(error);
        },
        skipped);
    const QString leftOut = LeftOutText(skipped);
    if (!leftOut.isEmpty()) {
        m_tally.leftOut += skipped.tooLong + skipped.unreadable + skipped.invalidNames;
        warn(QStringLiteral("in the folders, ") + leftOut);
    }
    if (m_stopSignal != 0) {
        warn(QStringLiteral("stopped while looking for files"));
        return finish();
    }
    m_planned = PlanOutputs(inputs, m_options);
    m_tally.files = int(m_planned.size());
    if (m_options.dryRun)
        return listPlan();

    QList<ReductionJob> jobs;
    for (int i = 0; i < m_planned.size(); ++i) {
        const PlannedFile& file = m_planned[i];
        if (file.refusal.isEmpty() && file.sameFileAs >= 0) {
            m_sameFile[file.sameFileAs].append(i);
            continue;
        }
        if (file.refusal.isEmpty()) {
            m_jobFile.append(i);
            jobs.append({file.input, m_options.preset});
            m_jobBytes.append(IdentityOf(file.input).size);
            m_bytesTotal += m_jobBytes.last();
            continue;
        }
        FileReport report;
        report.input = file.input;
        report.status = file.refusedAs;
        report.reason = file.refusal;
        report.bytesBefore = IdentityOf(file.input).size;
        add(report);
    }
    if (jobs.isEmpty())
        return finish();

    ReductionEngine::Settings settings;
    settings.programFolder = m_programFolder;
    settings.jobs = m_options.jobs;
    settings.jobTimeLimit = m_options.timeout;
    settings.losslessSqueeze = m_options.squeeze;
    m_engine = std::make_unique<ReductionEngine>(settings);
    connect(m_engine.get(), &ReductionEngine::jobStarted, this, &CliRun::jobStarted);
    connect(m_engine.get(), &ReductionEngine::jobProgress, this, &CliRun::jobProgress);
    connect(m_engine.get(), &ReductionEngine::jobFinished, this, &CliRun::jobFinished);
    connect(m_engine.get(), &ReductionEngine::notice, this, &CliRun::warn);
    connect(m_engine.get(), &ReductionEngine::runFinished, this,
            [this] { QCoreApplication::exit(finish()); });
    const ReductionEngine::Start start = m_engine->start(jobs);
    if (!start.started()) {
        warn(start.refusal);
        return 1;
    }
    for (const QString& failure : start.stagingFailures)
        warn(failure);
    if (m_bar)
        m_tick.start();
    drawBar();
    const int status = QCoreApplication::exec();
    m_engine.reset();
    // The loop that would have deleted what the run left to deleteLater
    // (finished processes, the squeeze helpers) has ended.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return status;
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
    // Ends every process group of the run and the run itself, at once.
    if (m_engine && m_engine->isRunning())
        m_engine->stop();
}

void CliRun::jobStarted(int index, const QString& input)
{
    m_running[index].start();
    m_shownJob = index;
    m_current = input;
    m_page = 0;
    m_pageCount = 0;
    drawBar();
}

void CliRun::jobProgress(int index, int page, int pageCount)
{
    if (index != m_shownJob)
        return;
    m_page = page;
    m_pageCount = pageCount;
    drawBar();
}

void CliRun::jobFinished(const JobResult& result)
{
    if (result.outcome == JobOutcome::Stopped)
        return;
    const int leader = m_jobFile[result.index];
    const FileReport first = reportOf(result, m_planned[leader]);
    // A result below --min-saving is the input itself, as when nothing smaller
    // was possible.
    const QString source = result.outcome == JobOutcome::Reduced && first.status == FileStatus::Kept
                               ? m_planned[leader].input
                               : result.holding;
    // The file's own name first, then its other hard links named in the run.
    const QList<int> names = QList<int>{leader} + m_sameFile.value(leader);
    QList<FileReport> reports;
    if (!result.hasResult()) {
        for (int name : names)
            reports << first.forInput(m_planned[name].input);
    } else if (m_options.inPlace) {
        reports = replaceInPlace(source, names, first);
    } else {
        for (int name : names) {
            FileReport report = first.forInput(m_planned[name].input);
            saveResult(source, m_planned[name], report);
            reports << report;
        }
    }
    if (result.hasResult())
        RemoveFile(result.holding);

    const QElapsedTimer started = m_running.take(result.index);
    const double seconds = started.isValid() ? double(started.elapsed()) / 1000.0 : 0.0;
    m_bytesDone += m_jobBytes[result.index];
    if (result.index == m_shownJob) {
        // The bar moves on to the newest job still under way.
        m_shownJob = m_running.isEmpty()
                         ? -1
                         : *std::max_element(m_running.keyBegin(), m_running.keyEnd());
        m_current = m_shownJob < 0 ? QString() : m_planned[m_jobFile[m_shownJob]].input;
        m_page = 0;
        m_pageCount = 0;
    }
    for (FileReport& report : reports) {
        report.seconds = seconds;
        add(report);
    }
}

FileReport CliRun::reportOf(const JobResult& result, const PlannedFile& file) const
{
    FileReport report;
    report.input = file.input;
    report.reason = result.reason;
    report.bytesBefore = result.sizeBefore;
    report.bytesAfter = result.sizeAfter;
    if (!result.hasResult())
        return report;
    report.status = result.outcome == JobOutcome::Reduced ? FileStatus::Reduced : FileStatus::Kept;
    const double saved
        = result.sizeBefore > 0
              ? 100.0 * double(result.sizeBefore - result.sizeAfter) / double(result.sizeBefore)
              : 0.0;
    if (report.status == FileStatus::Reduced && saved < m_options.minSaving) {
        report.status = FileStatus::Kept;
        report.reason
            = QStringLiteral("saves only %1%, less than --min-saving %2%")
                  .arg(QString::number(saved, 'f', 1), QString::number(m_options.minSaving));
        report.bytesAfter = report.bytesBefore;
    }
    return report;
}

// Every result is written here or in replaceInPlace, and only there.
void CliRun::saveResult(const QString& source, const PlannedFile& file, FileReport& report)
{
    try {
        CreateOutputFolder(QFileInfo(file.output).path());
        // A file that appeared there during the run is kept as well.
        const ExistingFile existing
            = m_options.overwrite ? ExistingFile::Replace : ExistingFile::Keep;
        if (SaveCopy(source, file.output, existing) == SaveOutcome::LeftAlone) {
            report.fail(m_options.skipExisting ? FileStatus::Existing : FileStatus::Skipped,
                        ExistingOutputReason(file.output, m_options.skipExisting));
            return;
        }
        report.output = file.output;
        keepTime(file, IdentityOf(file.input));
    } catch (const ProgramError& error) {
        report.fail(FileStatus::Failed, error.description());
    }
}

QList<FileReport> CliRun::replaceInPlace(const QString& source, const QList<int>& names,
                                         const FileReport& first)
{
    QList<FileReport> reports;
    for (int name : names) {
        reports << first.forInput(m_planned[name].input);
        // Nothing smaller: the file stays as it is.
        if (first.status == FileStatus::Kept)
            reports.last().output = m_planned[name].output;
    }
    if (first.status == FileStatus::Kept)
        return reports;
    // Every name is checked before one is replaced: replacing one changes
    // the others' link count, and so their change time.
    for (int name : names) {
        const PlannedFile& file = m_planned[name];
        if (!IdentityOf(file.output).unchangedSince(file.inputIdentity)) {
            for (FileReport& report : reports)
                report.fail(FileStatus::Failed,
                            QStringLiteral("changed during the run; left as it is"));
            return reports;
        }
    }
    const PlannedFile& leader = m_planned[names.first()];
    try {
        // Its access control list among them.
        const ExtendedAttributes attributes = ReadExtendedAttributes(leader.output);
        SaveCopy(source, leader.output, ExistingFile::Replace);
        const QStringList lost = WriteExtendedAttributes(leader.output, attributes);
        if (!lost.isEmpty())
            warn(QStringLiteral("%1: extended attributes not kept: %2")
                     .arg(leader.output, lost.join(QStringLiteral(", "))));
        keepTime(leader, leader.inputIdentity);
    } catch (const ProgramError& error) {
        for (FileReport& report : reports)
            report.fail(FileStatus::Failed, error.description());
        return reports;
    }
    reports.first().output = leader.output;
    // The other names become links to the new file again; a symbolic link
    // that now leads to it is left as it is.
    const FileIdentity replaced = IdentityOf(leader.output);
    for (qsizetype i = 1; i < names.size(); ++i) {
        const PlannedFile& file = m_planned[names[i]];
        const FileIdentity now = IdentityOf(file.output);
        try {
            if (now.device != replaced.device || now.inode != replaced.inode) {
                if (file.inputIdentity.isLink)
                    throw ProgramError(QStringLiteral("a symbolic link to another name of %1; "
                                                      "left as it is")
                                           .arg(leader.output));
                ReplaceWithHardLink(leader.output, file.output);
            }
            reports[i].output = file.output;
        } catch (const ProgramError& error) {
            reports[i].fail(FileStatus::Failed, error.description());
        }
    }
    return reports;
}

void CliRun::keepTime(const PlannedFile& file, const FileIdentity& input)
{
    if (m_options.keepTimes && !SetFileTimes(file.output, input))
        warn(QStringLiteral("%1: could not give it the time of its input").arg(file.output));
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
    const int status = ExitStatus(m_tally, m_stopSignal);
    const double seconds = double(m_clock.elapsed()) / 1000.0;
    clearBar();
    put(stderr, SummaryText(m_tally, seconds, m_options.quiet).toUtf8());
    if (m_options.json)
        put(stdout, JsonSummaryLine(m_tally, seconds, status));
    return status;
}

void CliRun::drawBar()
{
    if (!m_bar)
        return;
    m_barShown = true;
    RunProgress progress;
    progress.done = m_tally.done();
    progress.files = m_tally.files;
    // The pages done of the file shown count as that part of its bytes.
    progress.bytesDone = m_bytesDone;
    if (m_shownJob >= 0 && m_pageCount > 0)
        progress.bytesDone += m_jobBytes[m_shownJob] * std::max(m_page - 1, 0) / m_pageCount;
    progress.bytesTotal = m_bytesTotal;
    progress.elapsedMs = m_clock.elapsed();
    progress.current = m_current;
    progress.page = m_page;
    progress.pageCount = m_pageCount;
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
