// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "joblist/AddFolder.h"

#include <QString>
#include <QStringList>
#include <Qt>

class QMimeData;
class QWidget;

// The file dialog's answer may take at most this many characters in its
// folder-and-names form; a larger choice is refused as too many files.
inline constexpr int kMaxPickedFilesText = 30000;

// The picked files in the folder-and-names form: a single file is its path;
// several are their folder, then a NUL and the name of each file in order.
// Files from other folders (some desktop dialogs allow that) count with their
// path below the first file's folder, or else their full path.
QString PickedFilesText(const QStringList& paths);

// True when the picked files do not fit into kMaxPickedFilesText.
bool TooManyPickedFiles(const QStringList& paths);

// The rows for the picked files, in the dialog's order: a single file exactly
// as the dialog gave it, several each cleaned by CollapseBackslashes.
QStringList PickedFileRows(const QStringList& paths);

// The local files and folders that dragged data carries, in order; empty when
// it carries none.
QStringList DroppedPaths(const QMimeData* data);

// The action a drop of local files is taken with: a copy, or a link when the
// source offers only that, so that the source never deletes what it dragged.
// Qt::IgnoreAction when the source offers neither.
Qt::DropAction DropActionFor(Qt::DropActions offered);

// What one adding command did.
struct AddingTally
{
    int added = 0;
    int duplicates = 0; // already in the list
    int missing = 0;    // named on the command line, but not there
    SkippedEntries skipped;
};

// The one line that tells what an adding command added and left out, as
// "Added 3 files; 2 skipped: already in the list; 1 skipped: name is not
// valid text. Left out: /a/b\ufffd.pdf", naming the first one a walk left out
// and how many more; empty when nothing was left out.
QString AddingSummary(const AddingTally& tally);
