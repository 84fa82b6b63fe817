// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/ActiveJob.h"

#include "reduce/GhostscriptRun.h"
#include "reduce/JobBound.h"
#include "reduce/JobProcesses.h"
#include "reduce/PdfHelper.h"

#include <QFileInfo>
#include <QStringList>

#include <utility>

namespace {

// The phases of the helper's work, as its answers name them.
const QStringList kHelperPhases{QStringLiteral("read"),    QStringLiteral("inventory"),
                                QStringLiteral("text"),    QStringLiteral("restore"),
                                QStringLiteral("merge"),   QStringLiteral("fonts"),
                                QStringLiteral("deflate"), QStringLiteral("write")};

} // namespace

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

double ActiveJob::progressNow() const
{
    if (phase == JobPhase::Copying)
        return double(copied->load(std::memory_order_relaxed));
    if (phase == JobPhase::Ghostscript)
        return ghostscript ? ghostscript->cpuMilliseconds() : 0.0;
    return helper ? helper->cpuMilliseconds() : 0.0;
}

void ActiveJob::askInputCheck()
{
    const int input = RecipeIndex(Recipe::Step::Input);
    tickets[helper->request(HelperProtocol::Check{JobProcesses::helperName(input), true})]
        = {true, false, input};
}

void ActiveJob::askForCandidates()
{
    const QList<JobCandidates::Next> next = candidates->next();
    for (const JobCandidates::Next& asked : next) {
        if (const std::optional<HelperProtocol::What> what = JobProcesses::request(asked))
            tickets[helper->request(*what)] = {false, asked.make, asked.recipe};
    }
}

std::optional<ActiveJob::Ticket> ActiveJob::answered(const HelperProtocol::Answer& answer)
{
    const auto owner = tickets.find(answer.id);
    if (owner == tickets.end())
        return std::nullopt;
    const Ticket ticket = owner->second;
    tickets.erase(owner);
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
    if (timedOut && answer.helperGone()) {
        // Ended at the bound: it says nothing of the candidate, which is
        // simply not there.
        candidates->gaveUp(ticket.recipe);
    } else if (ticket.make) {
        candidates->made(ticket.recipe, answer, QFileInfo(file).isFile());
    } else {
        candidates->checked(ticket.recipe, answer, QFileInfo(file).size(), input);
    }
}
