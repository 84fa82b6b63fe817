// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "CliOptions.h"
#include "joblist/AddFolder.h"

#include <QList>
#include <QString>

#include <functional>

class CancelToken;
class DirectoryReader;

// One file to reduce, or one that is refused before anything runs.
struct CliInput
{
    QString path;           // as the user named it, or its folder's path joined with its own
    QString relativeFolder; // below the folder PATH it was found in: "" or "sub/deeper/"
    QString refusal;        // why it is not reduced; empty when it is
};

// The files the PATHs name, in order: a file as it is, a folder walked with
// all its subfolders (links to folders not followed) for files whose name
// ends with "." and the extension, letter case ignored, leaving out names
// that start with "~" and ordinary hidden files, as the window's folder walk
// does. A file met a second time is left out; so is every file inside
// `skipFolder` when that lies below a walked folder (an output folder there
// holds the results of an earlier run).
// A folder that could not be listed is told to `report` and the rest goes on;
// what the walk leaves out (names that are not valid text or hold "?" or a
// control character, folders gone, unreadable or too deep) is counted and
// named in `skipped`. A cancelled token ends the walk between two folders.
QList<CliInput> CollectInputs(const QList<PathArgument>& paths, const QString& extension,
                              const DirectoryReader& reader, const QString& skipFolder,
                              const std::function<void(const QString&)>& report,
                              SkippedEntries& skipped, const CancelToken* cancel = nullptr);
