// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/OutputFolder.h"

#include "results/SaveResults.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kSelectAnother = QStringLiteral("Please select another folder.");

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(QDir::cleanPath(path));
}

} // namespace

QString ExpandHome(const QString& text)
{
    if (text == QLatin1String("~"))
        return QDir::homePath();
    if (text.startsWith(QLatin1String("~/")))
        return QDir::homePath() + text.mid(1);
    return text;
}

QString OutputFolderProblem(const QString& folder)
{
    if (folder.isEmpty())
        return QStringLiteral("Folder does not exist. ") + kSelectAnother;
    if (!QDir::isAbsolutePath(folder))
        return QStringLiteral("The folder %1 cannot be used: it is not a full path (one that "
                              "starts with / or ~). ")
                   .arg(folder)
               + kSelectAnother;
    const QFileInfo info(folder);
    if (info.isDir())
        return QString();
    if (DestinationExists(folder))
        return QStringLiteral("%1 is a file, not a folder. ").arg(shown(folder)) + kSelectAnother;
    // The nearest folder above that exists decides whether this one can be
    // made; a file in its place cannot hold folders.
    for (QString above = QFileInfo(QDir::cleanPath(folder)).path();;
         above = QFileInfo(above).path()) {
        const QFileInfo aboveInfo(above);
        if (aboveInfo.isDir())
            return QString();
        if (DestinationExists(above))
            return QStringLiteral("The folder %1 cannot be made: %2 is a file. ")
                       .arg(shown(folder), shown(above))
                   + kSelectAnother;
        if (QDir(above).isRoot())
            return QString();
    }
}
