// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CliInputs.h"
#include "CliOptions.h"
#include "reduce/Job.h"
#include "results/OutputPlan.h"

#include <QList>
#include <QString>

struct PlannedFile
{
    QString input;
    QString output;  // where the result goes; with --in-place the input itself
    QString refusal; // why nothing runs for it; empty when it runs
    JobOutcome refusedAs = JobOutcome::Failed;
    // Refused because its result exists, which --skip-existing counts as done.
    bool doneEarlier = false;
    // An earlier planned file that is the same file under another name (a
    // hard link) and runs for both; -1 when none.
    int sameFileAs = -1;
    PlannedOutput save; // what the saver does with its result
};

// Each input's destination, planned by the saver's planner with the command
// line's policy (subfolders kept, clashes skipped), and the inputs that must
// not run: refused ones fail; with an output folder, a file whose output
// would be the input itself, would also be another input's output, or exists
// already (without --overwrite) is skipped, or with --skip-existing counts
// as done; with --in-place a file with hard links outside the run is skipped
// unless --break-links. A file named again through another hard link runs
// once, under the first of its names that runs.
QList<PlannedFile> PlanOutputs(const QList<CliInput>& inputs, const CliOptions& options);

// Why an output that exists is not written: "... exists already" with
// --skip-existing, else "... exists; use --overwrite to replace it".
QString ExistingOutputReason(const QString& output, bool skipExisting);
