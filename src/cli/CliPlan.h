// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CliInputs.h"
#include "CliOptions.h"

#include <QList>
#include <QString>

// How one file of a run ended, as the command line reports it.
enum class FileStatus { Reduced, Kept, Failed, Skipped };

// What a file looked like when the run was planned: an input replaced in
// place must not have changed meanwhile, or the change would be lost.
struct FileStamp
{
    bool exists = false;
    qint64 size = 0;
    qint64 modifiedNs = 0;

    bool sameContentAs(const FileStamp& other) const
    {
        return exists && other.exists && size == other.size && modifiedNs == other.modifiedNs;
    }
};

// The stamp of the file the path names (links followed).
FileStamp StampOf(const QString& path);

struct PlannedFile
{
    QString input;
    QString output;  // where the result goes; with --in-place the input itself
    QString refusal; // why nothing runs for it; empty when it runs
    FileStatus refusedAs = FileStatus::Failed;
    FileStamp inputStamp; // with --in-place
};

// Where the result of `inputPath`, found `relativeFolder` below a folder
// PATH ("" for a file PATH), goes in the output folder.
QString OutputPathFor(const QString& outputFolder, const QString& relativeFolder,
                      const QString& inputPath, const QString& suffix);

// Each input's destination, and the inputs that must not run: refused ones
// fail; with an output folder, a file whose output would be the input
// itself, would also be another input's output, or exists already (without
// --overwrite) is skipped.
QList<PlannedFile> PlanOutputs(const QList<CliInput>& inputs, const CliOptions& options);
