// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class CancelToken;
class DirectoryReader;

// Told the description of a failure that does not end the walk.
using WalkErrorReport = std::function<void(const QString& description)>;

// Folder paths, each ending with a separator, in walking order.
using FolderCollection = QStringList;

// One file or folder a walk left out, and why, in words.
struct LeftOutEntry
{
    QString path;
    QString reason;
};

// What a walk or a listing left out, counted by reason and named one by one,
// for the line that tells the user and the command line's summary.
struct SkippedEntries
{
    int tooLong = 0;             // folders not walked into: path or name too long
    int unreadable = 0;          // folders that could not be listed
    int invalidNames = 0;        // files and folders whose names are not valid text
    int badCharacters = 0;       // folders whose names hold "?" or a control character
    QList<LeftOutEntry> entries; // each one left out, in walking order

    int total() const { return tooLong + unreadable + invalidNames + badCharacters; }
    // Counts `path` under `reason`, one of the counters above.
    void add(int SkippedEntries::*reason, const QString& path);
};

// The words for one of SkippedEntries' counters: "path too long", ...
QString SkippedReasonText(int SkippedEntries::*reason);

// Paths of 260 characters or more are not walked into, and sub-folder names
// that long are not taken.
inline constexpr int kMaxWalkedPathLength = 260;

// True when the name holds a character the walk does not follow: a control
// character (below 32, or 127 to 159) or "?".
bool HasBadNameChars(const QString& name);

// The extension the "Add All" question's answer names: "pdf", ".pdf" and
// "*.pdf" all give "pdf"; "*", "*.*" and ".*" give "*" (every file). Blanks
// around the answer do not count; an answer that names nothing gives "".
QString ExtensionFromAnswer(const QString& answer);

// Wildcard match of a file name, letter case ignored: "*" any run, "?" any one
// character; "*.*" matches every name, also one without a dot.
bool WildcardMatch(const QString& pattern, const QString& name);

// True when "Add All" takes the named file found in the folder: neither a
// lock file (a name starting with "~") nor an ordinary hidden file.
bool IsAddedFolderFile(const QString& folder, const QString& name);

// The names of the files directly in the folder that match the pattern and
// pass FileIsPresent, in the reader's (name) order. A folder that
// is missing or may not be read gives no names; any other failure to list it
// throws ProgramError. Names that are not valid text (which could not be
// opened again) are left out, and counted in `skipped` when given.
QStringList ListFolderFiles(const DirectoryReader& reader, const QString& folder,
                            const QString& pattern, SkippedEntries* skipped = nullptr);

// Walks the sub-folders of the entries in `folders`, level by level, and
// appends every accepted one to it: all folders one level down, then two, and
// so on. Links to folders are not followed. An entry whose folder cannot be
// listed because it is gone or may not be read is removed, with everything
// below it; other failures are reported and the walk goes on. A folder
// whose name is not valid text, or holds a character HasBadNameChars names, is
// not taken. What was left out is counted and named in `skipped` when given.
// A cancelled token ends the walk between two folders; `folders` then holds
// what was found so far.
void GetSubDirectories2016(const DirectoryReader& reader, FolderCollection& folders, bool recurse,
                           const WalkErrorReport& report, SkippedEntries* skipped = nullptr,
                           const CancelToken* cancel = nullptr);
