// SPDX-License-Identifier: GPL-3.0-or-later
#include "joblist/FilesToAdd.h"

#include "platform/CancelToken.h"
#include "platform/DirectoryReader.h"
#include "platform/FileHelpers.h"
#include "platform/ProgramError.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The folder and all its sub-folders, level by level, each with a trailing
// separator.
FolderCollection walkTree(const DirectoryReader& reader, const QString& folder, FoundFiles& found,
                          const CancelToken& cancel)
{
    // The seed gets a trailing separator as FolderCollection entries need. Walk failures go to
    // found.errors, left-out entries to found.skipped, and the token lets the walk stop between
    // folders.
    FolderCollection folders{WithTrailingSeparator(folder)};
    GetSubDirectories2016(
        reader, folders, true, [&found](const QString& error) { found.errors.append(error); },
        &found.skipped, &cancel);
    return folders;
}

// The rows `take` makes of the files of each walked folder that match the
// pattern; an empty row leaves the file out.
template <typename Take>
QStringList filesBelow(const DirectoryReader& reader, const QString& folder, const QString& pattern,
                       FoundFiles& found, const CancelToken& cancel, Take take)
{
    QStringList rows;
    // The whole tree is walked first, and its files are then listed folder by folder, with cancel
    // checked before each listing.
    for (const QString& entry : walkTree(reader, folder, found, cancel)) {
        if (cancel.isCancelled())
            break;
        // The trailing separator is dropped because ListFolderFiles and `take` each add their own.
        const QString walked = entry.chopped(1);
        try {
            for (const QString& name : ListFolderFiles(reader, walked, pattern, &found.skipped)) {
                const QString row = take(walked, name);
                if (!row.isEmpty())
                    rows.append(row);
            }
        } catch (const ProgramError& error) {
            // A folder that fails to list costs only its own files; the loop goes on to the next
            // folder.
            found.errors.append(error.description());
        }
    }
    return rows;
}

// The files as Add All takes them.
QStringList matchingFiles(const DirectoryReader& reader, const QString& folder,
                          const QString& pattern, FoundFiles& found, const CancelToken& cancel)
{
    return filesBelow(reader, folder, pattern, found, cancel,
                      [](const QString& walked, const QString& name) {
                          // A file is taken unless it is a lock file or an ordinary hidden one;
                          // the joined path goes through CollapseBackslashes.
                          return IsAddedFolderFile(walked, name)
                                     ? CollapseBackslashes(walked + kPathSeparator + name)
                                     : QString();
                      });
}

} // namespace

QStringList DroppedFolderFiles(const DirectoryReader& reader, const QString& folder,
                               FoundFiles& found, const CancelToken& cancel)
{
    // "*.*" matches every name, so only "~" names are left out; hidden files stay, and the path is
    // joined as it is.
    return filesBelow(reader, folder, QStringLiteral("*.*"), found, cancel,
                      [](const QString& walked, const QString& name) {
                          return name.startsWith(QLatin1Char('~')) ? QString()
                                                                   : walked + kPathSeparator + name;
                      });
}

FoundFiles FindFilesToAdd(const DirectoryReader& reader, const AddingRequest& request,
                          const CancelToken& cancel)
{
    FoundFiles found;
    for (const QString& given : request.paths) {
        // A cancel leaves the remaining given paths unread.
        if (cancel.isCancelled())
            break;
        switch (request.way) {
        case AddingWay::AddAll:
            found.rows += matchingFiles(reader, given, request.pattern, found, cancel);
            break;
        case AddingWay::Dropped:
            // A dropped file that is not a folder is taken as given, without checking that it
            // exists.
            if (!PathIsValidText(given))
                found.skipped.add(&SkippedEntries::invalidNames, given);
            else if (IsFolder(given))
                found.rows += DroppedFolderFiles(reader, given, found, cancel);
            else
                found.rows.append(given);
            break;
        case AddingWay::Opened: {
            // Made absolute and cleaned first, so a relative path resolves against the working
            // folder; the result is what is counted or taken.
            const QString path = QDir::cleanPath(QFileInfo(given).absoluteFilePath());
            if (!PathIsValidText(path))
                found.skipped.add(&SkippedEntries::invalidNames, path);
            else if (IsFolder(path))
                found.rows += matchingFiles(reader, path, QStringLiteral("*.pdf"), found, cancel);
            else if (PathExists(path))
                found.rows.append(path);
            else
                ++found.missing;
            break;
        }
        }
    }
    // Read after the loop, so a cancel that came during the last path's walk is still reported.
    found.cancelled = cancel.isCancelled();
    return found;
}
