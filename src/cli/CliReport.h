// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CliPlan.h"
#include "results/ResultSummary.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The texts the command line writes: progress, the summary, JSON.

struct FileReport
{
    QString input;
    QString output; // the file that holds the result; empty when there is none
    JobOutcome status = JobOutcome::Failed;
    QString reason;
    qint64 bytesBefore = 0;
    qint64 bytesAfter = 0; // with a result
    double seconds = 0;
    // How the result was made ("Ghostscript restored", "input", ...), and
    // what Ghostscript dropped that it was given back; empty without one.
    QString recipe;
    QStringList restored;
    // Skipped because its result exists, which --skip-existing counts as done.
    bool doneEarlier = false;

    // The same for another name of the same file.
    FileReport forInput(const QString& name) const
    {
        FileReport report = *this;
        report.input = name;
        return report;
    }
};

// What a run has done so far: the window's totals (the files left out
// include listing failures here), with what the command line lists.
struct Tally : RunTotals
{
    int files = 0;              // every file of the run
    int existing = 0;           // with --skip-existing: done by an earlier run
    QStringList leftOutLines;   // each file or folder the walk left out, as "path: reason"
    QList<FileReport> problems; // failed and skipped files, in the order they ended

    void add(const FileReport& report);
    int done() const { return reduced + kept + failed + skipped + existing; }
    // Files the run did not come to, when it was stopped.
    int notDone() const { return files - done(); }
};

// 128 + the signal that stopped the run; else 1 when anything failed or was
// skipped, 0 when not.
int ExitStatus(const Tally& tally, int stopSignal);

// "reduced", "kept", "failed", "skipped"; "exists" for a file done earlier.
QString StatusWord(const FileReport& report);

// The line for one finished file when standard error is not a terminal; it
// and the summary show names and reasons with control characters escaped.
QString FinishedLine(const FileReport& report, const Tally& tally);

// The summary after the run; `quiet` keeps only the files that failed or
// were skipped.
QString SummaryText(const Tally& tally, double seconds, bool quiet);

// One JSON object on a line of its own.
QByteArray JsonFileLine(const FileReport& report);
QByteArray JsonSummaryLine(const Tally& tally, double seconds, int exitStatus);
