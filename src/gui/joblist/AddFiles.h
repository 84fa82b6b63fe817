// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <Qt>

class DirectoryReader;
class Platform;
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

// Every file in the folder and in all its sub-folders, level by level, as the
// folder + separator + name, whatever its extension; names starting with "~"
// (lock files) are left out.
QStringList DroppedFolderFiles(const DirectoryReader& reader, Platform& platform, QWidget* owner,
                               const QString& folder);
