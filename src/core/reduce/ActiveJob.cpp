// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/ActiveJob.h"

#include "platform/ProgramError.h"
#include "reduce/GhostscriptRun.h"
#include "reduce/HoldingCopy.h"
#include "reduce/InputCopy.h"
#include "reduce/JobBound.h"
#include "reduce/JobProcesses.h"
#include "reduce/PdfHelper.h"
#include "reduce/WorkArea.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringList>

#include <utility>

namespace {

// The phases of the helper's work, as its answers name them.
const QStringList kHelperPhases{QStringLiteral("read"),    QStringLiteral("inventory"),
                                QStringLiteral("text"),    QStringLiteral("restore"),
                                QStringLiteral("merge"),   QStringLiteral("fonts"),
                                QStringLiteral("deflate"), QStringLiteral("write")};

} // namespace

// Every other member starts as the header sets it: phase Copying, no slot, no processes, no
// candidates and a copy counter at 0.
ActiveJob::ActiveJob(int index, ReductionJob job, JobResult result)
    : index(index)
    , job(std::move(job))
    , result(std::move(result))
{
}

ActiveJob::~ActiveJob()
{
    // It may be telling of its bound passed right now.
    if (bound) {
        // Disarmed and cut off before it goes, so that nothing it tells from here on reaches a job
        // that no longer exists; deleteLater lets a signal it is sending right now return first.
        bound->disarm();
        bound->disconnect();
        bound->deleteLater();
    }
    // Both end with their whole process group; the children are reaped
    // after the job has gone. Either may be the one telling of its end.
    if (ghostscript) {
        ghostscript->disconnect();
        ghostscript->end();
        ghostscript->deleteLater();
    }
    if (helper) {
        helper->disconnect();
        helper->end();
        helper->deleteLater();
    }
}

// The unit depends on the phase: bytes while copying, Ghostscript's processor milliseconds in its
// own phase, and the helper's in every other phase. A process that is not there counts as 0.
double ActiveJob::progressNow() const
{
    // A relaxed load is enough: the figure is only read for progress while the copy off the thread
    // keeps writing it.
    if (phase == JobPhase::Copying)
        return double(copied->load(std::memory_order_relaxed));
    if (phase == JobPhase::Ghostscript)
        return ghostscript ? ghostscript->cpuMilliseconds() : 0.0;
    return helper ? helper->cpuMilliseconds() : 0.0;
}

void ActiveJob::startCopy(const RunFolder& folder, QObject* context,
                          std::function<void(const QString& failure)> done)
{
    // The holding copy is claimed before any work starts; if the job ends keeping nothing, end()
    // removes it.
    holding = ClaimHoldingCopy([] { return QRandomGenerator::global()->generateDouble(); },
                               folder.holding(), job.input);
    if (!QDir().mkpath(folder.jobWork(index)))
        throw ProgramError(
            QCoreApplication::translate("ActiveJob", "its work folder could not be made"));
    // Armed only after the work folder exists, so a throw above leaves the bound unarmed.
    bound->armCopy();
    // The work captures the shared counter rather than `this`, so it can go on writing bytes after
    // the job is gone, since going never waits for it.
    task.run<CopiedInput>(
        context,
        [from = job.input, to = folder.jobInput(index), bytes = copied](const CancelToken& cancel) {
            return CopyInput(from, to, cancel, *bytes);
        },
        [this, done = std::move(done)](const CopiedInput& copy) {
            result.cpu[QStringLiteral("copy")] = copy.cpu;
            result.sizeBefore = copy.size;
            done(copy.failure);
        });
}

void ActiveJob::choose(double minimumSaving, qint64 target, const JobProcesses& processes,
                       const RunFolder& folder, QObject* context,
                       std::function<void(const JobEnd& end, qint64 size)> done)
{
    const CandidateChoice choice
        = ChooseCandidate(candidates->reports(), result.sizeBefore, minimumSaving);
    if (choice.best >= 0) {
        // choice.best is a position in the reports and also indexes JobRecipes(), so the reports
        // come one per recipe in recipe order.
        result.recipe = JobRecipes().at(choice.best).name;
        // Given back, when it is made from what was given back.
        result.restored = candidates->restoredIn(choice.best);
    }
    // With no whole candidate, `from` is empty; KeepCandidate still runs, and its ok and size go
    // to EndOfChoice.
    const QString from = choice.best >= 0 ? processes.candidate(index, choice.best) : QString();
    task.run<KeptCandidate>(
        context,
        [from, to = holding, jobFolder = folder.job(index)](const CancelToken&) {
            return KeepCandidate(from, to, jobFolder);
        },
        [this, choice, target, done = std::move(done)](const KeptCandidate& kept) {
            done(EndOfChoice(choice, kept.ok, kept.size, keptAsIs, candidates->cutShort(),
                             cutReason, target),
                 kept.size);
        });
}

JobResult ActiveJob::end(JobOutcome outcome, const QString& reason, qint64 sizeAfter) const
{
    // Works on a copy, so the job's own result stays as it was and end() can stay const.
    JobResult ended = result;
    // Assigned, not added: the helper's total so far stands for all the time it took.
    if (helper)
        ended.cpu[QStringLiteral("helper")] = helper->cpuMilliseconds();
    ended.outcome = outcome;
    ended.reason = reason;
    // Only a result that keeps something takes the holding path and `sizeAfter`; otherwise
    // `sizeAfter` is dropped and the claimed file is removed.
    if (ended.hasResult()) {
        ended.holding = holding;
        ended.sizeAfter = sizeAfter;
    } else if (!holding.isEmpty()) {
        QFile::remove(holding);
    }
    return ended;
}

void ActiveJob::askInputCheck()
{
    const int input = RecipeIndex(Recipe::Step::Input);
    // The helper's request id keys the ticket, marked as the input's check under the Input
    // recipe's index.
    tickets[helper->request(HelperProtocol::Check{JobProcesses::helperName(input), true})]
        = {true, false, input};
}

void ActiveJob::askForCandidates()
{
    const QList<JobCandidates::Next> next = candidates->next();
    for (const JobCandidates::Next& asked : next) {
        // A step that JobProcesses turns into no request gets no ticket, so no answer is waited
        // for on its behalf.
        if (const std::optional<HelperProtocol::What> what = JobProcesses::request(asked))
            tickets[helper->request(*what)] = {false, asked.make, asked.recipe};
    }
}

std::optional<ActiveJob::Ticket> ActiveJob::answered(const HelperProtocol::Answer& answer)
{
    const auto owner = tickets.find(answer.id);
    // An id with no open ticket is ignored, including a second answer to an id already taken off.
    if (owner == tickets.end())
        return std::nullopt;
    const Ticket ticket = owner->second;
    tickets.erase(owner);
    // Only the named phases with a positive time are added; any other entry in the answer's
    // account is left out.
    for (const QString& phase : kHelperPhases) {
        const double ms = answer.cpu.value(phase);
        if (ms > 0)
            result.cpu[phase] += ms;
    }
    return ticket;
}

void ActiveJob::tellCandidates(const Ticket& ticket, const HelperProtocol::Answer& answer,
                               const QString& file)
{
    // Without a timeout, a gone helper's answer still goes to made() or checked().
    if (timedOut && answer.helperGone()) {
        // Ended at the bound: it says nothing of the candidate, which is
        // simply not there.
        candidates->gaveUp(ticket.recipe);
    } else if (ticket.make) {
        // A missing file reads as not made; checked() gets its size (0 when missing) and the
        // input's facts to compare against.
        candidates->made(ticket.recipe, answer, QFileInfo(file).isFile());
    } else {
        candidates->checked(ticket.recipe, answer, QFileInfo(file).size(), input);
    }
}
