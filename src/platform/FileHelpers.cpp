// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileHelpers.h"

#include "platform/ProgramError.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

bool PathExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

void RemoveFile(const QString& path)
{
    // Waiting events are handled first so the window can repaint before the removal.
    QCoreApplication::processEvents();
    // An empty path is ignored. When the plain removal fails, ForceDeleteFile retries with owner
    // write permission added, and a failure there is swallowed.
    if (path.isEmpty() || QFile::remove(path))
        return;
    try {
        ForceDeleteFile(path);
    } catch (const ProgramError&) {
        // A file that cannot be removed is left where it is, silently.
    }
}

void ForceDeleteFile(const QString& path)
{
    QFile file(path);
    const QFileInfo info(path);
    // Only files: a folder or a link to one is never removed from here.
    if (!info.isFile() && !info.isSymLink())
        throw ProgramError(QStringLiteral("File not found"));
    // A link's permissions are left alone, because changing them would act on the link's target.
    if (!info.isSymLink())
        file.setPermissions(file.permissions() | QFileDevice::WriteOwner);
    if (!file.remove())
        throw ProgramError(QStringLiteral("Permission denied: %1").arg(file.errorString()));
}

void WriteTextFile(const QString& path, const QString& text)
{
#ifdef Q_OS_WIN
    const QByteArray lineEnd("\r\n");
#else
    const QByteArray lineEnd("\n");
#endif
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ProgramError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    // One line end is appended to the text: CRLF on Windows and LF elsewhere. Line breaks inside
    // the text are written unchanged.
    const QByteArray bytes = text.toUtf8() + lineEnd;
    // A short write or a failed flush throws, and the truncated file stays on disk.
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw ProgramError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
}

QString FileNameOf(const QString& path)
{
    // With no separator, lastIndexOf gives -1 and the whole path comes back. For example,
    // "a/b.pdf" gives "b.pdf", and "a/" gives an empty name.
    return path.mid(path.lastIndexOf(kPathSeparator) + 1);
}

bool IsFolder(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

QString GetSpecialFolderPath(int folder)
{
    // Only folder number 0, the desktop, is known. Any other number gives an empty string.
    if (folder != 0)
        return QString();
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

QString GetDesktopFolder()
{
    const QString desktop = GetSpecialFolderPath(0);
    if (desktop.isEmpty())
        throw ProgramError(QStringLiteral("The desktop folder could not be found."));
    // A separator is added only when it is missing, so callers can append a file name directly.
    return desktop.endsWith(kPathSeparator) ? desktop : desktop + kPathSeparator;
}
