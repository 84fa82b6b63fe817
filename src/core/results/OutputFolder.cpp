// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/OutputFolder.h"

#include "platform/FileSize.h"
#include "results/SaveResults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

QString selectAnother()
{
    return QCoreApplication::translate("OutputFolder", "Please select another folder.");
}

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(QDir::cleanPath(path));
}

} // namespace

QString ExpandHome(const QString& text)
{
    // Only "~" alone or a leading "~/" is expanded, and "~other" is left as it is. For example,
    // "~/out" with home "/home/u" gives "/home/u/out".
    if (text == QLatin1String("~"))
        return QDir::homePath();
    if (text.startsWith(QLatin1String("~/")))
        return QDir::homePath() + text.mid(1);
    return text;
}

QString OutputFolderProblem(const QString& folder)
{
    // An empty path gets the same message as a folder that does not exist.
    if (folder.isEmpty())
        return QCoreApplication::translate("OutputFolder", "Folder does not exist. ")
               + selectAnother();
    if (!QDir::isAbsolutePath(folder))
        return QCoreApplication::translate(
                   "OutputFolder", "The folder %1 cannot be used: it is not a full path (one that "
                                   "starts with / or ~). ")
                   .arg(folder)
               + selectAnother();
    const QFileInfo info(folder);
    if (info.isDir())
        return QString();
    // The path exists but is not a folder, so it cannot be used or made.
    if (DestinationExists(folder))
        return QCoreApplication::translate("OutputFolder", "%1 is a file, not a folder. ")
                   .arg(shown(folder))
               + selectAnother();
    // The nearest folder above that exists decides whether this one can be
    // made; a file in its place cannot hold folders.
    for (QString above = QFileInfo(QDir::cleanPath(folder)).path();;
         above = QFileInfo(above).path()) {
        const QFileInfo aboveInfo(above);
        if (aboveInfo.isDir())
            return QString();
        if (DestinationExists(above))
            return QCoreApplication::translate("OutputFolder",
                                               "The folder %1 cannot be made: %2 is a file. ")
                       .arg(shown(folder), shown(above))
                   + selectAnother();
        if (QDir(above).isRoot())
            return QString();
    }
}

// Returns an errno value, or 0 when the folder can be written and has room for `bytes`.
int FolderWriteError(const QString& folder, qint64 bytes)
{
    const QByteArray path = QFile::encodeName(folder);
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // An unnamed file is never seen and goes with its descriptor; a file
    // system without them is asked whether the user may write there.
    const int probe = ::openat(fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    int error = 0;
    if (probe >= 0)
        ::close(probe);
    else if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
        error = ::faccessat(fd, ".", W_OK, AT_EACCESS) == 0 ? 0 : errno;
    else
        error = errno;
    struct statvfs space;
    // f_bavail counts the blocks free to unprivileged users. For example, 1000 blocks of 4096
    // bytes give 4,096,000 bytes, so a need of 5,000,000 gives ENOSPC. A failing fstatvfs leaves
    // the error at 0.
    if (error == 0 && ::fstatvfs(fd, &space) == 0
        && qint64(space.f_bavail) * qint64(space.f_frsize) < bytes)
        error = ENOSPC;
    ::close(fd);
    return error;
}

QString FolderWriteProblem(const QString& folder, int error, qint64 bytes)
{
    QString why;
    // Common errors get plain words, and EDQUOT shares the full-disk text. Any other error uses
    // the system's own message.
    switch (error) {
    case EROFS:
        why = QCoreApplication::translate("OutputFolder", "it is on a disk that can only be read");
        break;
    case EACCES:
    case EPERM:
        why = QCoreApplication::translate("OutputFolder", "you may not write in it");
        break;
    case ENOSPC:
    case EDQUOT:
        why = QCoreApplication::translate("OutputFolder", "its disk is full (%1 needed)")
                  .arg(FormatFileSize(bytes));
        break;
    default:
        why = qt_error_string(error);
        break;
    }
    return QCoreApplication::translate(
               "OutputFolder", "Nothing was saved: the folder %1 cannot be written, because %2. ")
               .arg(shown(folder), why)
           + selectAnother();
}
