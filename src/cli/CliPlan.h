// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CliInputs.h"
#include "CliOptions.h"
#include "platform/FileIdentity.h"

#include <QList>
#include <QString>

// How one file of a run ended, as the command line reports it.
// Existing: with --skip-existing, its result was there already.
enum class FileStatus { Reduced, Kept, Failed, Skipped, Existing };

struct PlannedFile
{
    QString input;
    QString output;  // where the result goes; with --in-place the input itself
    QString refusal; // why nothing runs for it; empty when it runs
    FileStatus refusedAs = FileStatus::Failed;
    // With --in-place, the input as it was planned: it must not have changed
    // meanwhile, or the change would be lost.
    FileIdentity inputIdentity;
    // The earlier planned file that names the same file through another
    // hard link, which is reduced for both; -1 when none.
    int sameFileAs = -1;
};

// Where the result of `inputPath`, found `relativeFolder` below a folder
// PATH ("" for a file PATH), goes in the output folder.
QString OutputPathFor(const QString& outputFolder, const QString& relativeFolder,
                      const QString& inputPath, const QString& suffix);

// Each input's destination, and the inputs that must not run: refused ones
// fail; with an output folder, a file whose output would be the input
// itself, would also be another input's output, or exists already (without
// --overwrite) is skipped, or with --skip-existing counts as existing. A
// file named again through another hard link is marked as the same file;
// with --in-place a file with other hard links is skipped unless
// --break-links.
inline const QString kHasOtherLinks
    = QStringLiteral("has other hard links; use --break-links to replace it all the same");
QList<PlannedFile> PlanOutputs(const QList<CliInput>& inputs, const CliOptions& options);

// Why an output that exists is not written: "... exists already" with
// --skip-existing, else "... exists; use --overwrite to replace it".
QString ExistingOutputReason(const QString& output, bool skipExisting);
