// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// What saving results tells the user, and what leaving them unsaved asks.

// How the files of one save ended.
struct SaveTally
{
    int written = 0;   // new files, and files the user let be replaced
    int leftAlone = 0; // files already there that the user kept
    int failed = 0;    // could not be written; each is reported on its own
};

// "Done." with "Saved N file(s) in FOLDER" under it, and "M left as they
// were" and "K could not be saved" where there are any; when nothing was
// written, "Nothing was saved in FOLDER." in place of the first two lines.
QString SaveReportText(const SaveTally& tally, const QString& folder);

// Asked before results that were never saved are thrown away: "N results are
// not saved. Discard them?"; empty when there are none.
QString DiscardQuestion(int unsaved);

// Asked before a run under way is stopped because its window closes.
QString StopRunQuestion(int unsaved);
