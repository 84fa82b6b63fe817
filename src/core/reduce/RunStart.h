// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reduce/Job.h"
#include "reduce/ReductionEngine.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class JobProcesses;
class PrivateFolder;
class RunFolder;

// Why a run over `jobs` may not start: one is under way (`running`), a job's
// preset is not one of the five words, or Ghostscript, which every run but a
// check-only one needs, is not there. Empty when it may.
QString RunRefusal(const QList<ReductionJob>& jobs, bool running,
                   const ReductionEngine::Settings& settings);

// What a run starts with: a fresh run folder in the checked private folder
// (the stale ones of runs that ended without clearing theirs removed), with
// Ghostscript's runtime staged in it unless the run only checks, how its jobs
// start their processes there, and an empty result for each job.
struct RunStart
{
    RunStart();
    ~RunStart();
    RunStart(RunStart&&) noexcept;
    RunStart& operator=(RunStart&&) noexcept;
    Q_DISABLE_COPY(RunStart)

    QString refusal;             // why the folders could not be made; empty when they were
    QStringList stagingFailures; // Ghostscript runtime files that could not be staged
    // Made before the run folder, so set even when that refused.
    std::unique_ptr<PrivateFolder> privateFolder;
    std::unique_ptr<RunFolder> runFolder;
    std::unique_ptr<JobProcesses> processes;
    QList<JobResult> results;
    int jobsAtOnce = 0; // jobs at once in the run
};
RunStart StartRun(const QList<ReductionJob>& jobs, const ReductionEngine::Settings& settings);
