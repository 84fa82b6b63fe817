// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "results/OutputPlan.h"

#include <QString>
#include <QStringList>

// What saving results tells the user, and what leaving them unsaved asks.

// How the files of one save ended.
struct SaveTally
{
    int written = 0;   // new files, and files the user let be replaced
    int leftAlone = 0; // files already there that the user kept
    int failed = 0;    // could not be written
    QStringList numbered; // NumberedNameLines of the files written
    QStringList failures; // "name: reason" of each file that failed
};

// How many failures the report names; the rest are in its details.
inline constexpr int kListedFailures = 10;

// "Done." with "Saved N file(s) in FOLDER" under it, then the numbered
// names, and "M left as they were" and "K could not be saved:" with the
// failures where there are any; when nothing was written, "Nothing was saved
// in FOLDER." in place of the first two lines.
QString SaveReportText(const SaveTally& tally, const QString& folder);
// Every failure, one a line, when the report could not name them all.
QString SaveReportDetails(const SaveTally& tally);

// For each saved file whose name was numbered because another input had the
// same name: "report.pdf from b/ saved as report (2).pdf", where "b/" is as
// much of the input's folder as tells it from the others of that name.
QStringList NumberedNameLines(const OutputPlan& plan, const QList<SaveReport>& saves,
                              const QString& suffix);

// Asked before results that were never saved are thrown away: "N results are
// not saved. Discard them?"; empty when there are none.
QString DiscardQuestion(int unsaved);

// Asked before a run under way is stopped because its window closes.
QString StopRunQuestion(int unsaved);
