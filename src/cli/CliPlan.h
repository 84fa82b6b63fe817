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
    PlannedOutput save; // what the saver does with its result
};

// Where the result of `inputPath`, found `relativeFolder` below a folder
// PATH ("" for a file PATH), goes in the output folder.
QString OutputPathFor(const QString& outputFolder, const QString& relativeFolder,
                      const QString& inputPath, const QString& suffix);

// Each input's destination, planned by the saver's planner with the command
// line's policy (subfolders kept, clashes skipped), and the inputs that must
// not run: refused ones fail; with an output folder, a file whose output
// would be the input itself, would also be another input's output, or exists
// already (without --overwrite) is skipped.
QList<PlannedFile> PlanOutputs(const QList<CliInput>& inputs, const CliOptions& options);
