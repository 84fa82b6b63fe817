// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "results/SaveResults.h"

#include <QList>
#include <QString>

class CancelToken;

// Where each result of a run goes, and the one saver that puts them there,
// for the results window and the command line alike. Each front end gives
// its own policy; neither plans or saves in another way.

// What a file looked like when its save was planned: an input replaced in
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

// Two results would take one name.
enum class OutputClash {
    Number, // the later ones are numbered: "x (2).pdf"
    Skip,   // the later ones are not saved
};

struct OutputPolicy
{
    QString folder;              // where results go; unused in place
    QString suffix;              // put before each name's extension
    bool inPlace = false;        // each result replaces its own input
    bool keepSubfolders = false; // below `folder` as the input lay below its walked folder
    OutputClash clashes = OutputClash::Number;
    ExistingFile existing = ExistingFile::Keep; // for a file at the destination
    bool mayReplaceInputs = false; // out of place, a result may still land on its own input
};

// One input with a result to save.
struct OutputSource
{
    QString input;
    QString relativeFolder; // "" or "sub/deeper/", below the folder it was found in
    QString holding;        // the file to save; may be named only later
};

struct PlannedOutput
{
    QString input;
    QString holding;
    QString destination;
    bool existed = false; // something was at the destination when planned
    ExistingFile existing = ExistingFile::Keep;
    QString refusal;      // why it is not saved; empty when it is
    FileStamp inputStamp; // in place: the input as it was planned
};

using OutputPlan = QList<PlannedOutput>;

// The refusal of an output that would be its own input.
inline const QString kReplacesItsInput = QStringLiteral("its result would replace it");

// The destination of each source, in order. Out of place, a result that
// would replace its own input is refused unless the policy allows it, and
// clashes follow the policy; names that differ only in letter case clash.
OutputPlan PlanOutputs(const QList<OutputSource>& sources, const OutputPolicy& policy);

enum class SaveStatus {
    Saved,
    LeftAlone, // a file at the destination was kept, as the plan said
    Failed,    // the reason says why; the destination is as it was
    NotSaved,  // refused by the plan, without a holding copy, or cancelled first
};

struct SaveReport
{
    SaveStatus status = SaveStatus::NotSaved;
    QString reason;
};

// Saves each planned output in order (folders made as needed, a new file
// with its input's permission bits), one report per item. Runs on a worker
// thread; a cancelled token ends it between two files, or within one, which
// then leaves nothing behind.
QList<SaveReport> SaveAll(const OutputPlan& plan, const CancelToken& cancel);
