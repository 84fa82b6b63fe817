// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "joblist/AddFolder.h"

#include <QString>
#include <QStringList>

class CancelToken;
class DirectoryReader;

// The three ways of adding to the job list, each taking a folder its own way.
enum class AddingWay {
    AddAll,  // one chosen folder: its tree's files that match the pattern, hidden ones left out
    Dropped, // dropped items: files as they are, a folder's whole tree but lock files ("~")
    Opened,  // paths the program was started with: files, and folders' PDF files as AddAll
};

struct AddingRequest
{
    AddingWay way = AddingWay::AddAll;
    QStringList paths;
    QString pattern; // AddAll's "*.ext"
};

// What a search for files to add found, and what it left out.
struct FoundFiles
{
    QStringList rows; // in walking order, not yet checked against the list
    int missing = 0;  // opened paths that are not there
    SkippedEntries skipped;
    QStringList errors; // folders that failed to list for another reason
    bool cancelled = false;
};

// Walks what the request names: the slow part of an adding command, which
// reads every folder of a tree and so runs on a worker thread. A cancelled
// token ends it between two folders.
FoundFiles FindFilesToAdd(const DirectoryReader& reader, const AddingRequest& request,
                          const CancelToken& cancel);

// Every file in the folder and in all its sub-folders, level by level, as the
// folder + separator + name, whatever its extension; names starting with "~"
// (lock files) are left out.
QStringList DroppedFolderFiles(const DirectoryReader& reader, const QString& folder,
                               FoundFiles& found, const CancelToken& cancel);
