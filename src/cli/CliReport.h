// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CliPlan.h"
#include "joblist/AddFolder.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The texts the command line writes: progress, the summary, JSON.

struct FileReport
{
    QString input;
    QString output; // the file that holds the result; empty when there is none
    FileStatus status = FileStatus::Failed;
    QString reason;
    qint64 bytesBefore = 0;
    qint64 bytesAfter = 0; // with a result
    double seconds = 0;

    // The same for another name of the same file.
    FileReport forInput(const QString& name) const
    {
        FileReport report = *this;
        report.input = name;
        return report;
    }
    // Nothing written after all.
    void fail(FileStatus why, const QString& text)
    {
        status = why;
        reason = text;
        output.clear();
        bytesAfter = 0;
    }
};

// What a run has done so far.
struct Tally
{
    int files = 0; // every file of the run
    int reduced = 0;
    int kept = 0;
    int failed = 0;
    int skipped = 0;
    int existing = 0;       // with --skip-existing: done by an earlier run
    int leftOut = 0;        // files and folders the walk could not take, and listing failures
    qint64 bytesBefore = 0; // of the files reduced or kept
    qint64 bytesAfter = 0;
    QList<FileReport> problems; // failed and skipped files, in the order they ended

    void add(const FileReport& report);
    int done() const { return reduced + kept + failed + skipped + existing; }
    // Files the run did not come to, when it was stopped.
    int notDone() const { return files - done(); }
};

// 128 + the signal that stopped the run; else 1 when anything failed or was
// skipped, 0 when not.
int ExitStatus(const Tally& tally, int stopSignal);

// What the walk left out, as the window tells it: "2 skipped: name is not
// valid text; 1 skipped: folder could not be read"; empty when nothing.
QString LeftOutText(const SkippedEntries& skipped);

// "0 B", "1023 B", "1.0 KB", "12.3 MB": powers of 1024, one decimal.
QString SizeText(qint64 bytes);

// "reduced", "kept", "failed", "skipped", "exists".
QString StatusWord(FileStatus status);

// The line for one finished file when standard error is not a terminal; it
// and the summary show names and reasons with control characters escaped.
QString FinishedLine(const FileReport& report, const Tally& tally);

// The summary after the run; `quiet` keeps only the files that failed or
// were skipped.
QString SummaryText(const Tally& tally, double seconds, bool quiet);

// One JSON object on a line of its own.
QByteArray JsonFileLine(const FileReport& report);
QByteArray JsonSummaryLine(const Tally& tally, double seconds, int exitStatus);
