// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/RunStart.h"

#include "platform/ProgramError.h"
#include "reduce/BatchScript.h"
#include "reduce/JobProcesses.h"
#include "reduce/ProgramFiles.h"
#include "reduce/TargetSearch.h"
#include "reduce/WorkArea.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>

// Defaulted here rather than in the header, which only forward-declares the folder and process
// types, so each unique_ptr member's type is complete where it is destroyed or moved.
RunStart::RunStart() = default;
RunStart::~RunStart() = default;
RunStart::RunStart(RunStart&&) noexcept = default;
RunStart& RunStart::operator=(RunStart&&) noexcept = default;

QString RunRefusal(const QList<ReductionJob>& jobs, bool running,
                   const ReductionEngine::Settings& settings)
{
    // Checks run in this order and the first failing one wins: a run under way, then the first job
    // whose preset is not a known word, then Ghostscript.
    if (running)
        return QCoreApplication::translate("RunStart", "A run is already under way.");
    for (const ReductionJob& job : jobs) {
        if (!IsPresetWord(job.preset))
            return QCoreApplication::translate("RunStart", "\"%1\" is not a compression method.")
                .arg(job.preset);
    }
    if (!settings.checkOnly && !GhostscriptFound(settings.programFolder))
        return NoGhostscriptMessage();
    return {};
}

// On a folder failure only `refusal`, and possibly `privateFolder`, are set; `results` stays empty
// and `processes` null.
RunStart StartRun(const QList<ReductionJob>& jobs, const ReductionEngine::Settings& settings)
{
    RunStart start;
    try {
        start.privateFolder = std::make_unique<PrivateFolder>();
        // Runs before the new run folder exists, so only earlier runs' folders are there to
        // remove.
        RemoveStaleRunFolders(start.privateFolder->path());
        start.runFolder = std::make_unique<RunFolder>(start.privateFolder->path());
    } catch (const ProgramError& refused) {
        start.refusal = refused.description();
        return start;
    }
    const QString run = start.runFolder->path();
    // Ghostscript is staged once per run, and each job's Ghostscript sees it
    // under its own name through a link.
    if (!settings.checkOnly)
        start.stagingFailures = CopyPSFiles(settings.programFolder, run);
    // In a check-only run nothing is copied, so this lists only what the fresh run folder already
    // held.
    const QStringList staged = QDir(run).entryList(QDir::Files | QDir::Hidden);

    start.results.reserve(jobs.size());
    for (int i = 0; i < jobs.size(); ++i) {
        JobResult empty;
        empty.index = i;
        empty.input = jobs[i].input;
        start.results.append(empty);
    }
    // Never more than the job count, and at least 1: settings.jobs 4 with 2 jobs gives 2;
    // settings.jobs 0 gives 1.
    start.jobsAtOnce = std::max(1, std::min<int>(settings.jobs, int(jobs.size())));
    // With a target size the helper finishes each of a job's Ghostscript runs.
    start.processes = std::make_unique<JobProcesses>(
        *start.runFolder, staged,
        JobProcesses::Limits{
            settings.programFolder, start.jobsAtOnce, settings.memoryLimit, settings.jobTimeLimit,
            settings.readTimeLimit
                + settings.squeezeTimeLimit * (settings.targetSize > 0 ? kTargetRuns : 1)});
    // With a target size, each job's time limit covers one read plus kTargetRuns squeezes rather
    // than one.
    return start;
}
