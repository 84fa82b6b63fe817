// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Text for a terminal: names shown so that they cannot steer it, and lines
// measured in the columns they take.

// The text with each control character (below 32, 127, and 128 to 159)
// written as an escape: "\n", "\t", "\r", else "\x1B"; a name with escape
// sequences in it cannot move the cursor or change colours.
QString TerminalSafe(const QString& text);

// The columns the text takes on a terminal: two for wide and full-width
// characters (Chinese, Japanese, Korean, most emoji), none for combining
// marks and other zero-width characters, one for the rest.
int DisplayColumns(const QString& text);

// Where a run stands, for the progress line.
struct TerminalProgress
{
    int done = 0;  // files finished
    int files = 0; // files of the run
    qint64 elapsedMs = 0;
    qint64 secondsLeft = -1; // the estimate; -1 while there is none
    QString current; // the file Ghostscript works on; empty when none
    int page = 0;    // the page it works on, from 1; 0 when not known
    int pageCount = 0;
};

// "[#####...] 3 of 10  0:42, about 1:30 left  page 12 of 80  name.pdf",
// never wider than `columns` columns: the name loses its head first, then
// the bar, the page and the estimate go.
QString ProgressLine(const TerminalProgress& progress, int columns);
