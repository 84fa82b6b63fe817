// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileIdentity.h"
#include "results/SaveResults.h"

#include <QList>
#include <QString>

class CancelToken;

// Where each result of a run goes, and the one saver that puts them there,
// for the results window and the command line alike. Each front end gives
// its own policy; neither plans or saves in another way.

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
    bool keepTimes = false;        // a result gets its input's modification time
    // In place, a file with hard links of its own that are not among the
    // sources is replaced all the same: those names keep the old content.
    bool breakLinks = false;
    bool besideInputs = false; // each result in its input's own folder; `folder` unused
};

// One input with a result to save.
struct OutputSource
{
    QString input;
    QString relativeFolder; // "" or "sub/deeper/", below the folder it was found in
    QString holding;        // the file to save; may be named only later
};

// Why an output is not saved, for a front end that gives advice of its own.
enum class Refusal {
    None,
    NotTheUsers,      // in place: the file is not the user's to replace
    HasOtherLinks,    // in place: names not among the sources lead to it
    ReplacesItsInput, // the result would replace its own input
    ResultOfAnother,  // the input is another input's result
    NameTaken,        // another input's result has the name
};

struct PlannedOutput
{
    QString input;
    QString holding;
    QString destination;
    // The folder the destination lies below, by the text the user gave: the
    // output folder, or in place the input's own folder. Everything below it
    // is reached through descriptors.
    QString folder;
    bool existed = false; // something was at the destination when planned
    ExistingFile existing = ExistingFile::Keep;
    QString refusal; // why it is not saved; empty when it is
    Refusal refused = Refusal::None;
    bool keepTime = false;
    // The input as it was planned. In place it must be the same file,
    // unchanged, when it is replaced, or a change made meanwhile would be
    // lost; its extended attributes go over to the result.
    bool inPlace = false;
    FileIdentity inputIdentity;
    // An earlier item of the plan whose input is the same file under another
    // name (a hard link); -1 when none. Its result is made once. In place,
    // this name becomes a link to the earlier item's result again.
    int sameFileAs = -1;
};

using OutputPlan = QList<PlannedOutput>;

// The refusal of an output that would be its own input.
inline const QString kReplacesItsInput = QStringLiteral("its result would replace it");
// In place, the refusal of a file that other names not among the sources
// lead to: they would keep the old content.
inline const QString kHasOtherLinks = QStringLiteral("has other hard links");
// In place, the refusals of a file that is not the user's to replace.
inline const QString kNotYours = QStringLiteral("belongs to another user; left as it is");
inline const QString kNotWritable = QStringLiteral("you may not write it; left as it is");
// In place, the failure of a file changed since it was planned.
inline const QString kChangedDuringTheRun = QStringLiteral("changed during the run; left as it is");

// The destination of each source, in order. Out of place, a result that
// would replace its own input is refused unless the policy allows it, and
// clashes follow the policy; names that differ only in letter case clash.
// Sources that name one file through hard links are marked as the same.
OutputPlan PlanOutputs(const QList<OutputSource>& sources, const OutputPolicy& policy);

// For each item, whether its destination is, as planned, the same file as
// one of the inputs: saving there replaces an original.
QList<bool> LandsOnAnInput(const OutputPlan& plan, const QStringList& inputs);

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

// Saves each planned output in order (folders below the output folder made
// as needed, a new file with its input's permission bits), one report per
// item, through an OutputRoot of each item's folder. In place, every
// name of one file is checked unchanged before any is replaced, and the
// other names are linked to the result again. Runs on a worker thread; a
// cancelled token ends it between two files, or within one, which then
// leaves nothing behind.
QList<SaveReport> SaveAll(const OutputPlan& plan, const CancelToken& cancel);
