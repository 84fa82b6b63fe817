// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/ReductionEngine.h"

#include "platform/Confinement.h"
#include "platform/ProgramError.h"
#include "reduce/ActiveJob.h"
#include "reduce/DocumentReasons.h"
#include "reduce/GhostscriptEnd.h"
#include "reduce/GhostscriptRun.h"
#include "reduce/JobBound.h"
#include "reduce/JobCandidates.h"
#include "reduce/JobProcesses.h"
#include "reduce/JobTargetSearch.h"
#include "reduce/PdfHelper.h"
#include "reduce/RunStart.h"
#include "reduce/WorkArea.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <utility>

ReductionEngine::ReductionEngine(Settings settings, QObject* parent)
    : QObject(parent)
    , m_settings(std::move(settings))
{
    // Registers JobResult with Qt's meta-type system so that it can be carried through queued
    // signal connections.
    qRegisterMetaType<JobResult>();
}

ReductionEngine::~ReductionEngine()
{
    // Every job's work is cancelled as the job goes and returns at its next
    // read; one stuck in the system (an open() on a hung network mount) is
    // left behind, and its result goes nowhere. What it still writes goes
    // into files whose names have gone with the run's folder.
    stop();
}

QString ReductionEngine::runFolder() const
{
    // Empty before the first run, and after a run whose jobs kept nothing, because endRun then
    // drops the folder.
    return m_runFolder ? m_runFolder->path() : QString();
}

ActiveJob* ReductionEngine::active(int index) const
{
    const auto it = m_active.find(index);
    // Null for any index not in m_active; forJob relies on this so that a signal from an ended job
    // does nothing.
    return it == m_active.end() ? nullptr : it->second.get();
}

int ReductionEngine::jobsAhead() const
{
    // Counts jobs still before Ghostscript; schedule launches new jobs only while this count is
    // below m_slots.
    return int(std::count_if(m_active.begin(), m_active.end(), [](const auto& entry) {
        const Phase phase = entry.second->phase;
        return phase == Phase::Copying || phase == Phase::Checking
               || phase == Phase::WaitingForSlot;
    }));
}

bool ReductionEngine::slotBusy(int slot) const
{
    // A slot is busy while some active job holds its number; moveTo sets the number to -1 on
    // Finishing or Choosing, which frees the slot.
    return std::any_of(m_active.begin(), m_active.end(),
                       [slot](const auto& entry) { return entry.second->slot == slot; });
}

ReductionEngine::Start ReductionEngine::start(const QList<ReductionJob>& jobs)
{
    // RunRefusal is checked before anything is reset, so a refused start leaves the last run's
    // folder and results as they were.
    Start start{RunRefusal(jobs, m_running, m_settings), {}};
    if (!start.started())
        return start;
    // The last run's holding copies go with its folder.
    m_processes.reset();
    m_runFolder.reset();
    m_helperBroken.clear();
    RunStart run = StartRun(jobs, m_settings);
    // The private folder is taken before the refusal check, so it is kept even when StartRun then
    // refuses the run.
    if (run.privateFolder)
        m_private = std::move(run.privateFolder);
    // StartRun's own refusal and staging failures replace the first check's; staging failures are
    // reported either way.
    start = {run.refusal, run.stagingFailures};
    if (!start.started())
        return start;

    // Every deferred callback captures this id; one left over from an earlier run compares unequal
    // and does nothing.
    ++m_runId;
    m_running = true;
    m_jobs = jobs;
    m_results = std::move(run.results);
    m_next = 0;
    m_slots = run.jobsAtOnce;
    m_runFolder = std::move(run.runFolder);
    m_processes = std::move(run.processes);
    const QString unconfined = UnconfinedNotice();
    // Deferred to the event loop, so the caller can connect its slots before any signal; a stop
    // before it fires turns it into nothing.
    QTimer::singleShot(0, this, [this, id = m_runId, unconfined] {
        if (id != m_runId || !m_running)
            return;
        if (!unconfined.isEmpty())
            emit notice(unconfined);
        schedule();
    });
    return start;
}

void ReductionEngine::moveTo(ActiveJob& job, Phase phase)
{
    job.phase = phase;
    // Only Finishing and Choosing give the slot back; a job sent back to WaitingForSlot for a
    // further run already holds none.
    if ((phase == Phase::Finishing || phase == Phase::Choosing) && job.slot >= 0) {
        job.slot = -1;
        // The slot is free for the next job while this one is finished.
        QTimer::singleShot(0, this, [this, id = m_runId] {
            if (id == m_runId && m_running)
                schedule();
        });
    }
}

void ReductionEngine::schedule()
{
    // Checked jobs take the free slots in job order.
    for (int slot = 0; slot < m_slots && m_running; ++slot) {
        if (slotBusy(slot))
            continue;
        const auto ready = std::find_if(m_active.begin(), m_active.end(), [](const auto& entry) {
            return entry.second->phase == Phase::WaitingForSlot;
        });
        // With no job waiting, the remaining slots stay free until a check ends.
        if (ready == m_active.end())
            break;
        ActiveJob& job = *ready->second;
        job.slot = slot;
        moveTo(job, Phase::Ghostscript);
        startGhostscript(job);
    }
    // The next jobs are copied and checked while Ghostscript works, so that a
    // slot never waits for them.
    while (m_running && m_next < m_jobs.size() && jobsAhead() < m_slots)
        launch(m_next++);
    // The run ends only once every job has been launched and none is still active.
    if (m_running && m_next >= m_jobs.size() && m_active.empty())
        endRun(false);
}

void ReductionEngine::boundPassed(ActiveJob& job, const QString& reason)
{
    job.cutReason = reason;
    // Set before anything else ends, so that afterGhostscript treats this run's output as not
    // written.
    job.timedOut = true;
    job.task.cancel();
    // Ending the process makes GhostscriptRun emit finished, which reaches afterGhostscript like
    // any other end.
    if (job.phase == Phase::Ghostscript && job.ghostscript) {
        // Its end is handled where Ghostscript's end always is.
        job.ghostscript->end();
        return;
    }
    // Past Ghostscript, the helper is ended and the job goes on to choose among the candidates it
    // already has.
    if (job.phase == Phase::Finishing) {
        // The job keeps what it has: every open request is given up.
        job.candidates->stopAsking();
        job.helper->end();
        return;
    }
    // Copying, checking or waiting jobs have no work worth keeping and fail outright.
    finish(job, JobOutcome::Failed, job.cutReason);
}

void ReductionEngine::launch(int index)
{
    // Each ActiveJob lives on the heap under m_active, so the references the lambdas below capture
    // stay valid while the map changes.
    auto owned = std::make_unique<ActiveJob>(index, m_jobs[index], m_results[index]);
    ActiveJob& job = *owned;
    // The search finds each recipe's candidate path through m_processes at the moment it asks.
    job.search.emplace(job.job.preset, m_settings.images, m_settings.targetSize,
                       m_runFolder->job(index),
                       [this, index](int recipe) { return m_processes->candidate(index, recipe); });
    m_active[index] = std::move(owned);
    // The stall bound samples the job's progress; its passed signal goes through forJob, so it
    // does nothing once the job has ended.
    job.bound = new JobBound(
        m_settings.stallTimeLimit, [&job] { return job.progressNow(); }, this);
    connect(job.bound, &JobBound::passed, this, forJob(index, &ReductionEngine::boundPassed));

    // A ProgramError thrown while the copy is being started ends the job as failed at once.
    try {
        job.startCopy(*m_runFolder, this,
                      [this, &job](const QString& failure) { afterCopy(job, failure); });
    } catch (const ProgramError& error) {
        finish(job, JobOutcome::Failed, error.description());
    }
}

void ReductionEngine::afterCopy(ActiveJob& job, const QString& failure)
{
    if (!failure.isEmpty()) {
        finish(job, JobOutcome::Failed, failure);
        return;
    }
    // Candidates are made only once the copy exists: they start from the original size and learn
    // the copied file's size.
    job.candidates.emplace(job.result.sizeBefore, m_settings.losslessSqueeze);
    job.candidates->inputCopied(QFileInfo(m_runFolder->jobInput(job.index)).size());
    // Once the helper has failed to start in this run, every later job fails without trying it
    // again.
    if (!m_helperBroken.isEmpty()) {
        finish(job, JobOutcome::Failed, NotCheckedReason(m_helperBroken));
        return;
    }
    // When false the job has already been finished and erased, so its reference must not be
    // touched again.
    if (!startHelper(job))
        return;
    moveTo(job, Phase::Checking);
    job.askInputCheck();
    // The read bound covers the helper's reading of the input before Ghostscript.
    job.bound->armRead(m_settings.readTimeLimit);
}

bool ReductionEngine::startHelper(ActiveJob& job)
{
    try {
        job.helper = m_processes->helper(job.index, job.result.sizeBefore, this);
    } catch (const ProgramError& error) {
        finish(job, JobOutcome::Failed, error.description());
        return false;
    }
    connect(job.helper, &PdfHelper::answered, this,
            forJob(job.index, &ReductionEngine::helperAnswered));
    // Not routed through forJob: the failure is kept for the whole run even when its job has
    // already ended.
    connect(job.helper, &PdfHelper::failedToStart, this, [this](const QString& why) {
        // Said once a run; every later job fails at once without trying.
        if (m_helperBroken.isEmpty()) {
            m_helperBroken = why;
            emit notice(why);
        }
    });
    return true;
}

void ReductionEngine::helperAnswered(ActiveJob& job, const HelperProtocol::Answer& answer)
{
    const std::optional<ActiveJob::Ticket> what = job.answered(answer);
    // An answer that matches no open request of this job is ignored.
    if (!what)
        return;
    // An answer that was too long fails the job, whatever was asked.
    if (answer.failure == HelperProtocol::Failure::TooLong) {
        finish(job, JobOutcome::Failed, answer.reason);
        return;
    }
    if (what->inputCheck) {
        afterInputCheck(job, answer);
        return;
    }
    // The answer about a candidate goes to the candidates with that candidate's path; a Finishing
    // job may then need further requests.
    job.tellCandidates(*what, answer, m_processes->candidate(job.index, what->recipe));
    if (job.phase == Phase::Finishing)
        askForCandidates(job);
}

void ReductionEngine::afterInputCheck(ActiveJob& job, const HelperProtocol::Answer& answer)
{
    job.bound->disarm();
    // (At the bound the job ends without waiting for this answer.)
    if (!answer.ok()) {
        finish(job, JobOutcome::Failed, InputCheckFailure(answer, m_helperBroken));
        return;
    }
    if (m_settings.checkOnly) {
        finish(job, JobOutcome::Skipped, QStringLiteral("checked"));
        return;
    }
    // The input facts give the page count used by ghostscriptPage and the black-page flag used by
    // WhenGhostscriptEnds.
    job.input = InputFactsFrom(answer);
    if (answer.isSigned) {
        // Any rewrite moves what the signature covers: the input is kept
        // as it is, without Ghostscript.
        job.keptAsIs = SignedReason();
        // A signed input needs no slot: its only candidate is itself, and it goes straight to
        // finishing.
        job.candidates->onlyTheInput();
        moveTo(job, Phase::Finishing);
        askForCandidates(job);
        return;
    }
    moveTo(job, Phase::WaitingForSlot);
    // If a slot is free, schedule may start Ghostscript for this job at once.
    schedule();
}

void ReductionEngine::startGhostscript(ActiveJob& job)
{
    std::shared_ptr<const Confinement> confinement;
    // Staging failures end the job before any GhostscriptRun exists.
    try {
        confinement
            = m_processes->stageGhostscript(job.index, job.result.sizeBefore, job.job.preset);
    } catch (const ProgramError& error) {
        finish(job, JobOutcome::Failed, error.description());
        return;
    }

    job.ghostscript = new GhostscriptRun(this);
    connect(job.ghostscript, &GhostscriptRun::pageStarted, this,
            forJob(job.index, &ReductionEngine::ghostscriptPage));
    connect(job.ghostscript, &GhostscriptRun::finished, this,
            forJob(job.index, &ReductionEngine::afterGhostscript));
    connect(job.ghostscript, &GhostscriptRun::failedToStart, this,
            forJob(job.index, &ReductionEngine::ghostscriptNotStarted));
    // The bound is armed before the process starts, so the start itself counts against the time
    // limit.
    job.bound->armGhostscript(m_settings.jobTimeLimit);
    m_processes->startGhostscript(*job.ghostscript, job.index, std::move(confinement),
                                  job.job.preset, job.search->images());
    emit jobStarted(job.index, job.job.input);
}

void ReductionEngine::ghostscriptPage(ActiveJob& job, int page)
{
    // Pages past the checked page count are not reported; e.g. page 12 of 10 is dropped, so
    // progress never passes the total.
    if (page <= job.input.pageCount)
        emit jobProgress(job.index, page, job.input.pageCount);
}

void ReductionEngine::ghostscriptNotStarted(ActiveJob& job)
{
    finish(job, JobOutcome::Failed,
           QCoreApplication::translate("ReductionEngine", "Ghostscript could not be started"));
}

void ReductionEngine::afterGhostscript(ActiveJob& job, int exitCode, bool crashed)
{
    job.bound->disarm();
    // Added rather than set, so that further runs for a target size add up in the same entry.
    job.result.cpu[QStringLiteral("ghostscript")] += job.ghostscript->cpuMilliseconds();
    const GhostscriptLog log = job.ghostscript->log();
    // deleteLater, since this runs from that object's own finished signal.
    job.ghostscript->deleteLater();
    job.ghostscript = nullptr;
    const int gs = RecipeIndex(Recipe::Step::Ghostscript);
    // Only a clean exit with code 0, not cut short, counts; takeGhostscriptOutput is then called
    // last and is skipped when any earlier condition fails.
    const bool written = !job.timedOut && !crashed && exitCode == 0
                         && m_processes->takeGhostscriptOutput(job.index);
    // Every process of it has ended: its folder goes with whatever it left.
    m_runFolder->removeGhostscript(job.index);

    const GhostscriptEnd end
        = WhenGhostscriptEnds(written, crashed, job.timedOut, job.cutReason,
                              job.search->furtherRun(), job.input.blackPage, log);
    if (end.next == GhostscriptEnd::Next::Fail) {
        finish(job, JobOutcome::Failed, end.reason);
        return;
    }
    // No new candidate from this run; a cut-short job also stops asking the helper, and keeps what
    // earlier runs made.
    if (end.next == GhostscriptEnd::Next::KeepEarlierRuns) {
        job.candidates->noGhostscriptRun();
        if (job.timedOut)
            job.candidates->stopAsking();
        moveTo(job, Phase::Finishing);
        askForCandidates(job);
        return;
    }
    // A written output becomes the Ghostscript candidate with its size; otherwise the size is 0
    // and the end's reason goes with it.
    job.candidates->madeOutside(
        gs, written ? QFileInfo(m_processes->candidate(job.index, gs)).size() : 0, end.reason);
    moveTo(job, Phase::Finishing);
    emit jobChecking(job.index);
    // Past the bound the helper is ended; the job keeps what it has.
    job.bound->armSqueeze(m_settings.squeezeTimeLimit);
    askForCandidates(job);
}

void ReductionEngine::askForCandidates(ActiveJob& job)
{
    job.askForCandidates();
    // With requests still open, helperAnswered calls this again once the answers come.
    if (!job.candidates->settled())
        return;
    // With a target size, a run judged may call for a further one.
    if (job.keptAsIs.isEmpty()
        && job.search->judged(*job.candidates, job.result.sizeBefore, job.timedOut)) {
        job.bound->disarm();
        moveTo(job, Phase::WaitingForSlot);
        schedule();
        return;
    }
    chooseCandidate(job);
}

void ReductionEngine::chooseCandidate(ActiveJob& job)
{
    job.bound->disarm();
    moveTo(job, Phase::Choosing);
    job.choose(m_settings.minimumSaving, m_settings.targetSize, *m_processes, *m_runFolder, this,
               [this, &job](const JobEnd& end, qint64 size) {
                   finish(job, end.outcome, end.reason, size);
               });
}

void ReductionEngine::finish(ActiveJob& job, JobOutcome outcome, const QString& reason,
                             qint64 sizeAfter)
{
    const JobResult result = job.end(outcome, reason, sizeAfter);
    const int index = job.index;
    // Read before the erase below, which destroys the job and leaves the reference dangling.
    const bool ranGhostscript = job.phase == Phase::Ghostscript;
    m_results[index] = result;
    m_active.erase(index);
    // The job's own folder goes whatever the outcome; the Ghostscript folder is removed here only
    // when the job ended in that phase.
    QDir(m_runFolder->job(index)).removeRecursively();
    if (ranGhostscript)
        m_runFolder->removeGhostscript(index);
    emit jobFinished(result);
    // Deferred, so that the caller's stack has unwound before another job starts.
    if (m_running)
        QTimer::singleShot(0, this, [this, id = m_runId] {
            if (id == m_runId && m_running)
                schedule();
        });
}

void ReductionEngine::stop()
{
    if (!m_running)
        return;
    m_running = false;
    // Their processes are ended as the jobs go.
    std::map<int, std::unique_ptr<ActiveJob>> active;
    // Swapped out first, so m_active is already empty while the jobs are destroyed and forJob
    // finds none of them.
    active.swap(m_active);
    for (auto& [index, job] : active) {
        // A job's holding copy is removed together with its folder.
        if (!job->holding.isEmpty())
            QFile::remove(job->holding);
        QDir(m_runFolder->job(index)).removeRecursively();
    }
    active.clear();
    for (JobResult& result : m_results) {
        // Only jobs still pending become stopped; finished jobs keep their own outcome and are not
        // reported again.
        if (result.outcome == JobOutcome::Pending) {
            result.outcome = JobOutcome::Stopped;
            result.reason = QStringLiteral("stopped");
            emit jobFinished(result);
        }
    }
    endRun(true);
}

void ReductionEngine::endRun(bool stopped)
{
    m_running = false;
    // Bumping the id makes every deferred schedule still queued for this run do nothing.
    ++m_runId;
    // The holding copies stay in the run folder, which stays held until the
    // next run; what the slots and jobs used goes now. (What a stopped job's
    // work may still write there has lost its name already.)
    m_processes.reset();
    if (m_runFolder)
        m_runFolder->clear();
    // A run that kept nothing leaves nothing behind.
    const bool kept = std::any_of(m_results.begin(), m_results.end(),
                                  [](const JobResult& result) { return result.hasResult(); });
    if (!kept)
        m_runFolder.reset();
    emit runFinished(stopped);
}
