// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/ReductionRun.h"

#include "app/AppTitle.h"
#include "app/ErrorReport.h"
#include "app/Message.h"
#include "app/MousePointer.h"
#include "joblist/JobList.h"
#include "platform/EventLoop.h"
#include "platform/FileHelpers.h"
#include "platform/FileSize.h"
#include "platform/ProgramError.h"
#include "platform/Shell.h"
#include "reduce/BatchScript.h"
#include "reduce/Candidates.h"
#include "reduce/HoldingCopy.h"
#include "reduce/PdfCheck.h"
#include "reduce/SqueezeHelper.h"
#include "reduce/WorkArea.h"
#include "results/Form2.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QScopeGuard>

#include <cerrno>
#include <cstdio>
#include <unistd.h>
#include <utility>

namespace {

// The work files appear and vanish within moments of the steps that make
// and remove them; a wait this long means they never will.
constexpr std::chrono::seconds kFileWaitLimit{10};

// Waits, with the window kept alive, until an ordinary file at the path
// exists (or no longer does). False when the limit passed.
bool waitForFile(const QString& path, bool present)
{
    // The predicate compares the file's presence with the wanted state, so one wait serves both
    // appearing and vanishing files.
    return BoundedWait(kFileWaitLimit).until([&] { return QFileInfo(path).isFile() == present; });
}

QString progressText(const QString& inputPath)
{
    // The bar reads % signs in its text as placeholders.
    QString name = FileNameOf(inputPath);
    // Each % is doubled; for example, "a%p.pdf" becomes "a%%p.pdf" before the prefix is added.
    name.replace(QLatin1Char('%'), QLatin1String("%%"));
    return QStringLiteral("Processing: ") + name;
}

} // namespace

// One job: the input path from the list and the holding path claimed for it.
struct ReductionRun::Job
{
    QString input;   // the job list row
    QString holding; // its claimed holding copy
};

// A reduced job whose rewrites may still be running. It owns its candidates, so destroying it ends
// the helpers and deletes their files.
struct ReductionRun::PendingJob
{
    Job job;
    std::unique_ptr<JobCandidates> candidates;
};

ReductionRun::ReductionRun(Platform& platform, QString programFolder, ReductionControls controls,
                           std::function<Form2&()> resultsWindow)
    : m_platform(platform)
    , m_programFolder(std::move(programFolder))
    , m_controls(controls)
    , m_resultsWindow(std::move(resultsWindow))
{
}

ReductionRun::~ReductionRun() = default;

void ReductionRun::run()
{
    // A second call while a run is going returns at once. This can happen because the yields below
    // handle events such as button clicks.
    if (m_running)
        return;
    m_running = true;
    m_stopping = false;
    // The guard drops the helper and clears m_running on every return, including the early ones
    // below.
    const auto finished = qScopeGuard([this] {
        m_squeezer.reset();
        m_running = false;
    });

    GuardedProcedure run(m_platform, m_controls.window,
                         QStringLiteral("in Ferncliffe2021/08/31.Form1.PushButton2_Click "));
    JobList& jobs = m_controls.jobs;

    if (run.test(100, [&] { return jobs.JobCount() == 0; })) {
        run.step(102, [&] {
            ShowMessage(m_platform, m_controls.window, QStringLiteral("No files added."));
        });
        return;
    }
    Form2* results = nullptr;
    run.step(104, [&] {
        results = &m_resultsWindow();
        results->clearResults();
    });
    // If the step did not set results, the run stops here.
    if (!results)
        return;
    run.step(106, [&] { results->mColFiles.clear(); });

    try {
        // A refused work area is reported as a warning and ends the run before any job is touched.
        PrepareWorkArea();
    } catch (const ProgramError& refused) {
        m_platform.messageBox(m_controls.window, refused.description(), AppTitle(),
                              Platform::Buttons::Ok, Platform::Icon::Warning);
        return;
    }
    run.step(108, [&] { CopyPSFiles(m_platform, m_controls.window, m_programFolder); });
    const QString helper = m_programFolder + kPathSeparator + QStringLiteral("tollhaven-squeeze");
    // Rewrites run only when enabled and the helper program is present and executable in the
    // program folder. Otherwise m_squeezer stays null, and each job chooses between its input copy
    // and Ghostscript's output.
    if (m_losslessSqueeze && QFileInfo(helper).isExecutable())
        m_squeezer = std::make_unique<SqueezeHelper>(helper);

    int count = 0;
    run.step(110, [&] { count = jobs.JobCount(); });
    // A reduced job's lossless rewrites run beside the next job's Ghostscript;
    // it is finished, in job order, once that Ghostscript is done.
    std::unique_ptr<PendingJob> pending;
    // Jobs are numbered from 1. A stop ends the loop before the next job starts, and the pending
    // job is still finished below.
    for (int i = 1; i <= count && !m_stopping; ++i) {
        Job job;
        run.step(112, [&] { job.input = jobs.JobText(i); });
        run.step(114, [&] {
            // For example, job 3 of 8 sets the bar to 37, since 37.5 is truncated.
            m_controls.progress->setValue(static_cast<int>(100.0 * i / count));
            m_controls.progress->setFormat(progressText(job.input));
            YieldToEventLoop();
            m_controls.pointer.set(MousePointer::Busy);
        });
        run.step(116, [&] {
            job.holding = ClaimHoldingCopy(m_platform, ProgramTempFolder(), job.input);
        });
        // Appended for every job, whether or not the job is later reduced.
        results->mColFiles.append(job.holding);
        std::unique_ptr<PendingJob> reduced;
        // A job with no input text or no claimed holding copy is skipped, but the previous job is
        // still finished.
        if (!job.input.isEmpty() && !job.holding.isEmpty())
            reduced = reduceJob(run, job);
        // The previous job is finished only after this job's Ghostscript has run, so its rewrites
        // overlapped that work.
        if (pending)
            finishJob(run, *results, *pending);
        pending = std::move(reduced);
    }
    if (pending)
        finishJob(run, *results, *pending);

    run.step(140, [&] {
        m_controls.pointer.set(MousePointer::Default);
        m_controls.progress->setValue(0);
        m_controls.progress->setFormat(QStringLiteral("Progress Bar"));
    });
    // A stopped run shows neither the results window nor the failure message.
    if (m_stopping)
        return;
    run.step(142, [&] {
        if (results->resultCount() > 0) {
            results->show();
            m_controls.window->hide();
        } else {
            ShowMessage(m_platform, m_controls.window,
                        QStringLiteral("Failed to convert pdf files."));
        }
    });
}

std::unique_ptr<ReductionRun::PendingJob> ReductionRun::reduceJob(GuardedProcedure& run,
                                                                  const Job& job)
{
    const QString workArea = WorkAreaFolder();
    const QString workInput = workArea + kPathSeparator + QStringLiteral("current.pdf");
    const QString workOutput = workArea + kPathSeparator + QStringLiteral("reduced.pdf");
    const QString batch = ProgramTempFolder() + kPathSeparator + BatchScriptName();
    auto pending = std::make_unique<PendingJob>();
    pending->job = job;
    bool reduced = false;
    // Whatever happens below, a job that failed leaves no file behind.
    const auto cleanUp = qScopeGuard([&] {
        RemoveFile(workInput);
        RemoveFile(workOutput);
        if (!reduced) {
            if (pending->candidates)
                pending->candidates->waitForSqueeze(m_squeezeTimeLimit,
                                                    [this] { return m_stopping; });
            pending->candidates.reset();
            RemoveFile(job.holding);
        }
    });

    run.step(118, [&] {
        // Clears leftovers from an earlier job before the new copy is made.
        RemoveFile(workInput);
        RemoveFile(workOutput);
        m_controls.pointer.set(MousePointer::Busy);
    });
    // The job works on a private copy of the input: the input itself is only
    // read, once.
    bool copied = false;
    QString inputCopy;
    run.step(120, [&] {
        // Candidates exist before the copy is made, so the cleanup guard deletes the input copy if
        // any later step fails.
        pending->candidates = std::make_unique<JobCandidates>(job.holding);
        inputCopy = pending->candidates->inputCopy();
        QFile input(job.input);
        if (!input.copy(inputCopy))
            throw ProgramError(
                QStringLiteral("%1 could not be copied: %2").arg(job.input, input.errorString()));
        // Ghostscript only reads its input: the work input can be the same
        // file as the private copy, under a second name.
        QFile::remove(workInput);
        QFile copy(inputCopy);
        // A hard link avoids a second copy of the data. When linking fails, for example across
        // file systems, a plain copy is made instead.
        if (::link(QFile::encodeName(inputCopy).constData(),
                   QFile::encodeName(workInput).constData())
                != 0
            && !copy.copy(workInput))
            throw ProgramError(
                QStringLiteral("%1 could not be copied: %2").arg(workInput, copy.errorString()));
        copied = true;
    });
    // The job fails if the copy step did not finish or the work input does not appear within ten
    // seconds.
    if (!copied || !waitForFile(workInput, true))
        return nullptr;

    // Ghostscript turns a file it cannot read, or one that needs a password,
    // into a blank page and still succeeds: such a file is never given to it.
    PdfCheck before;
    // The private copy is checked, so the original input is read only once, by the copy.
    run.step(122, [&] { before = CheckPdf(inputCopy); });
    if (before.outcome != PdfCheck::Outcome::Readable)
        return nullptr;
    // Every candidate must keep this page count. The input rewrite starts only now, once the copy
    // is known to be readable.
    pending->candidates->setPageCount(before.pageCount);
    if (m_squeezer)
        pending->candidates->squeezeInput(*m_squeezer);

    run.step(124, [&] {
        RemoveFile(batch);
        // The script is rewritten for each job, so a method chosen in the combo box during the run
        // applies from the next job on.
        WriteTextFile(batch, BatchScriptText(PresetWord(m_controls.method->currentText())));
    });
    int exitCode = ShellAndWaitTimedOut;
    run.step(126, [&] {
        // The script path is quoted to allow spaces. The run is bounded by m_jobTimeLimit and
        // asked to end early on a stop.
        exitCode = ShellAndWait(QLatin1Char('"') + batch + QLatin1Char('"'), kShowHidden,
                                workArea + kPathSeparator, m_jobTimeLimit,
                                [this] { return m_stopping; });
        m_controls.pointer.set(MousePointer::Busy);
    });
    // A timed-out run fails the job without its output being examined.
    if (exitCode == ShellAndWaitTimedOut)
        return nullptr;
    // The result is ignored: the job goes on after at most ten seconds, whether or not the work
    // input vanished.
    waitForFile(workInput, false);

    run.step(128, [&] {
        // A non-zero exit, missing output, unreadable output or changed page count each leave
        // reduced false, and the guard then discards the job.
        if (exitCode != 0 || !PathExists(workOutput))
            return;
        const PdfCheck after = CheckPdf(workOutput);
        if (after.outcome != PdfCheck::Outcome::Readable || after.pageCount != before.pageCount)
            return;
        const QString kept = pending->candidates->ghostscriptOutput();
        // The output is moved rather than copied, so the guard's later removal of workOutput finds
        // nothing.
        if (std::rename(QFile::encodeName(workOutput).constData(),
                        QFile::encodeName(kept).constData())
            != 0)
            throw ProgramError(
                QStringLiteral("%1 could not be kept: %2").arg(kept, qt_error_string(errno)));
        reduced = true;
    });
    if (!reduced)
        return nullptr;
    if (m_squeezer)
        pending->candidates->squeezeOutput(*m_squeezer);
    // Returned still pending, so its output rewrite runs while the next job's Ghostscript works.
    return pending;
}

void ReductionRun::finishJob(GuardedProcedure& run, Form2& results, PendingJob& pending)
{
    bool kept = false;
    run.step(130, [&] {
        pending.candidates->waitForSqueeze(m_squeezeTimeLimit, [this] { return m_stopping; });
        // On a stop, keepSmallest is not called and nothing is kept, so the holding copy is
        // removed below.
        kept = !m_stopping && pending.candidates->keepSmallest();
    });
    // Resetting ends any helper and deletes the remaining candidates. After keepSmallest, the
    // chosen file already sits under the holding path and survives.
    pending.candidates.reset();
    if (!kept) {
        RemoveFile(pending.job.holding);
        return;
    }
    run.step(132, [&] {
        // Compares the original input's size with the holding copy's. Since the input copy is
        // itself a candidate, the holding copy is at most the input's size.
        results.addResult(pending.job.input, FormatFileSize(FileSize2(pending.job.input)),
                          FormatFileSize(FileSize2(pending.job.holding)));
        m_controls.pointer.set(MousePointer::Busy);
    });
}
