// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliRun.h"

#include "CliInputs.h"
#include "platform/DirectoryReader.h"
#include "platform/FileHelpers.h"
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
}

CliRun::~CliRun() = default;

int CliRun::exec()
{
    m_clock.start();
    m_bar = !m_options.quiet && ::isatty(STDERR_FILENO);
    const QString outputFolder = m_options.inPlace ? QString() : m_options.outputFolder;
    if (!outputFolder.isEmpty()) {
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
    const QList<CliInput> inputs = CollectInputs(
        m_options.paths, m_options.extension, reader, outputFolder,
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

    QList<ReductionJob> jobs;
    for (int i = 0; i < m_planned.size(); ++i) {
        const PlannedFile& file = m_planned[i];
        if (file.refusal.isEmpty()) {
            m_jobFile.append(i);
            jobs.append({file.input, m_options.preset});
            continue;
        }
        FileReport report;
        report.input = file.input;
        report.status = file.refusedAs;
        report.reason = file.refusal;
        report.bytesBefore = StampOf(file.input).size;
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
    drawBar();
    const int status = QCoreApplication::exec();
    m_engine.reset();
    // The loop that would have deleted what the run left to deleteLater
    // (finished processes, the squeeze helpers) has ended.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return status;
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
    m_current = input;
    drawBar();
}

void CliRun::jobFinished(const JobResult& result)
{
    if (result.outcome == JobOutcome::Stopped)
        return;
    const PlannedFile& file = m_planned[m_jobFile[result.index]];
    FileReport report;
    report.input = file.input;
    report.reason = result.reason;
    report.bytesBefore = result.sizeBefore;
    report.bytesAfter = result.sizeAfter;
    if (result.hasResult()) {
        report.status
            = result.outcome == JobOutcome::Reduced ? FileStatus::Reduced : FileStatus::Kept;
        if (m_options.inPlace && result.outcome == JobOutcome::Kept)
            report.output = file.output; // nothing smaller: the file stays as it is
        else
            saveResult(result.holding, file, report);
        RemoveFile(result.holding);
    }
    report.seconds = double(m_running.take(result.index).elapsed()) / 1000.0;
    if (!m_running.isEmpty()) {
        const int oldest = *std::min_element(m_running.keyBegin(), m_running.keyEnd());
        m_current = m_planned[m_jobFile[oldest]].input;
    }
    add(report);
}

// Every result is written here, and only here.
void CliRun::saveResult(const QString& holding, const PlannedFile& file, FileReport& report)
{
    auto fail = [&](FileStatus status, const QString& reason) {
        report.status = status;
        report.reason = reason;
        report.bytesAfter = 0;
    };
    try {
        if (m_options.inPlace) {
            if (!StampOf(file.output).sameContentAs(file.inputStamp)) {
                fail(FileStatus::Failed, QStringLiteral("changed during the run; left as it is"));
                return;
            }
            SaveCopy(holding, file.output, ExistingFile::Replace);
            report.output = file.output;
            return;
        }
        CreateOutputFolder(QFileInfo(file.output).path());
        // A file that appeared there during the run is kept as well.
        const ExistingFile existing
            = m_options.overwrite ? ExistingFile::Replace : ExistingFile::Keep;
        if (SaveCopy(holding, file.output, existing) == SaveOutcome::LeftAlone) {
            fail(FileStatus::Skipped,
                 QStringLiteral("%1 exists; use --overwrite to replace it").arg(file.output));
            return;
        }
        report.output = file.output;
    } catch (const ProgramError& error) {
        fail(FileStatus::Failed, error.description());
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
    put(stderr, (QLatin1Char('\r') + ProgressBarLine(m_tally, m_current, terminalWidth() - 1)
                 + QStringLiteral("\x1b[K"))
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
    put(stderr, QStringLiteral("%1: %2\n").arg(QLatin1String(kCliName), text).toUtf8());
    if (barShown)
        drawBar();
}
