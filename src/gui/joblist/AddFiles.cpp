// SPDX-License-Identifier: GPL-3.0-or-later
#include "joblist/AddFiles.h"

#include "app/ErrorReport.h"
#include "joblist/AddFolder.h"
#include "platform/FileHelpers.h"

#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include <utility>

QString PickedFilesText(const QStringList& paths)
{
    if (paths.size() == 1)
        return paths.first();
    if (paths.isEmpty())
        return QString();
    const QString folder = QFileInfo(paths.first()).path();
    const QString prefix = WithTrailingSeparator(folder);
    QString text = folder;
    for (const QString& path : paths) {
        text += QChar(0);
        text += path.startsWith(prefix) ? path.mid(prefix.size()) : path;
    }
    return text;
}

bool TooManyPickedFiles(const QStringList& paths)
{
    return PickedFilesText(paths).size() > kMaxPickedFilesText;
}

QStringList PickedFileRows(const QStringList& paths)
{
    if (paths.size() == 1)
        return paths;
    // Joined as folder + name, a file in the root folder would start with
    // two separators, which reads as a network path; the dialog's own full
    // path has the same folder and name without that.
    QStringList rows;
    rows.reserve(paths.size());
    for (const QString& path : paths)
        rows.append(CollapseBackslashes(path));
    return rows;
}

QStringList DroppedPaths(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    return paths;
}

Qt::DropAction DropActionFor(Qt::DropActions offered)
{
    if (offered & Qt::CopyAction)
        return Qt::CopyAction;
    if (offered & Qt::LinkAction)
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}

FolderCollection WalkFolderTree(const DirectoryReader& reader, Platform& platform, QWidget* owner,
                                const QString& folder, SkippedEntries& skipped)
{
    FolderCollection folders{WithTrailingSeparator(folder)};
    GetSubDirectories2016(
        reader, folders, true,
        ReportAt(platform, owner,
                 QStringLiteral("in Sedgemoor2021/08/31.AddFolder.GetSubDirectories2016 "), 100),
        &skipped);
    return folders;
}

QStringList DroppedFolderFiles(const DirectoryReader& reader, Platform& platform, QWidget* owner,
                               const QString& folder, SkippedEntries& skipped)
{
    QStringList files;
    for (const QString& entry : WalkFolderTree(reader, platform, owner, folder, skipped)) {
        const QString walked = entry.chopped(1);
        for (const QString& name :
             ListFolderFiles(reader, walked, QStringLiteral("*.*"), &skipped)) {
            if (!name.startsWith(QLatin1Char('~')))
                files.append(walked + kPathSeparator + name);
        }
    }
    return files;
}

QString AddingSummary(const AddingTally& tally)
{
    const std::pair<int, const char*> reasons[] = {
        {tally.duplicates, "already in the list"},
        {tally.missing, "not found"},
        {tally.skipped.tooLong, "path too long"},
        {tally.skipped.unreadable, "folder could not be read"},
        {tally.skipped.invalidNames, "name is not valid text"},
    };
    QStringList parts;
    for (const auto& [count, reason] : reasons) {
        if (count > 0)
            parts.append(QStringLiteral("%1 skipped: %2").arg(count).arg(QLatin1String(reason)));
    }
    if (parts.isEmpty())
        return QString();
    const QString added = tally.added == 1 ? QStringLiteral("Added 1 file")
                                           : QStringLiteral("Added %1 files").arg(tally.added);
    return added + QStringLiteral("; ") + parts.join(QStringLiteral("; ")) + QLatin1Char('.');
}
