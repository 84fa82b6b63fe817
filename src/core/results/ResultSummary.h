// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "joblist/AddFolder.h"
#include "reduce/Job.h"

#include <QList>
#include <QString>
#include <QStringList>

// What a run came to, for the line under the results and for a summary on
// the command line.
struct RunTotals
{
    int reduced = 0;
    int kept = 0;
    int failed = 0;
    int stopped = 0;
    int skipped = 0;       // not run or not saved, so that nothing is lost
    int leftOut = 0;       // files and folders the walk could not take
    qint64 sizeBefore = 0; // of the jobs with a result
    qint64 sizeAfter = 0;
};

// Jobs that have not ended (index below 0) are not counted.
RunTotals TotalsOf(const QList<JobResult>& results);
// Counts one more job into `totals` as TotalsOf counts each.
void CountResult(RunTotals& totals, const JobResult& result);

// How much smaller the after size is, in words that read the same in the
// results window and on the command line: "38 % smaller", "<1 % smaller"
// when less than half a percent, "same size" when nothing was gained, "5 %
// larger" when larger. Empty when there is no before size.
QString SavedText(qint64 before, qint64 after);

// "2 reduced, 1 kept, 1 failed · 3.51 MB → 2.1 MB (40 % smaller)", with the number
// stopped after the failed ones when there are any, and the sizes only when
// some job has a result.
QString TotalsText(const RunTotals& totals);

// "input: reason" for each job that ended without a result, in job order.
QStringList FailureLines(const QList<JobResult>& results);

// What a walk left out, by reason: "2 skipped: name is not valid text; 1
// skipped: folder could not be read"; empty when nothing.
QString LeftOutText(const SkippedEntries& skipped);

// Each file or folder a walk left out, as "path: reason", in walking order.
QStringList LeftOutLines(const SkippedEntries& skipped);
