// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileHelpers.h"

#include "platform/ProgramError.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each character is copied; a separator followed by another skips that second one, so "a//b" gives
// "a/b" and "a///b" gives "a//b", because the third separator starts a fresh pair.
QString collapsePairs(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        out += text[i];
        if (text[i] == kPathSeparator && i + 1 < text.size() && text[i + 1] == kPathSeparator)
            ++i;
    }
    return out;
}

} // namespace

bool PathExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

void RemoveFile(const QString& path)
{
    // A plain remove comes first; only when it fails is ForceDeleteFile tried, and its
    // ProgramError is swallowed.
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
        throw ProgramError(QCoreApplication::translate("FileHelpers", "File not found"));
    // Owner write permission is added only to a file that is not a link; a link is removed as it
    // is.
    if (!info.isSymLink())
        file.setPermissions(file.permissions() | QFileDevice::WriteOwner);
    if (!file.remove())
        throw ProgramError(QCoreApplication::translate("FileHelpers", "Permission denied: %1")
                               .arg(file.errorString()));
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
        throw ProgramError(QCoreApplication::translate("FileHelpers", "Cannot write %1: %2")
                               .arg(path, file.errorString()));
    // A single line end follows the text, so on Unix "x" is written as the bytes "x\n".
    const QByteArray bytes = text.toUtf8() + lineEnd;
    // A short write counts as a failure just as an error does.
    if (file.write(bytes) != bytes.size() || !file.flush())
        throw ProgramError(QCoreApplication::translate("FileHelpers", "Cannot write %1: %2")
                               .arg(path, file.errorString()));
}

QString FileNameOf(const QString& path)
{
    // With no separator lastIndexOf gives -1, so the whole path comes back; "a/b/" gives "".
    return path.mid(path.lastIndexOf(kPathSeparator) + 1);
}

bool IsFolder(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

int FileAttributes(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat link;
    // lstat looks at the path itself, so a symbolic link is seen as a link and not as its target.
    if (path.isEmpty() || ::lstat(encoded.constData(), &link) != 0)
        return -1;
    struct stat target = link;
    int attributes = 0;
    if (S_ISLNK(link.st_mode)) {
        attributes |= AliasAttribute;
        // A dangling link stops here with only AliasAttribute, 1024.
        if (::stat(encoded.constData(), &target) != 0)
            return attributes;
    }
    if (S_ISDIR(target.st_mode))
        attributes |= DirectoryAttribute;
    else if (S_ISREG(target.st_mode))
        attributes |= ArchiveAttribute;
    // Only the owner's write bit of the target decides read-only.
    if (!(target.st_mode & S_IWUSR))
        attributes |= ReadOnlyAttribute;
    // An owner-writable folder "/home/u/.cache" gives HiddenAttribute plus DirectoryAttribute, 2 +
    // 16 = 18.
    if (FileNameOf(path).startsWith(QLatin1Char('.')))
        attributes |= HiddenAttribute;
    return attributes;
}

bool FileIsPresent(const QString& path)
{
    if (path.isEmpty())
        return false;
    // Non-blocking, so that a named pipe cannot stall the window.
    const int fd
        = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    // A folder or device can be opened as well, so only a regular file counts.
    const bool isFile = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    return isFile;
}

QString CollapseBackslashes(const QString& path)
{
    const QString pair(2, kPathSeparator);
    if (!path.startsWith(pair))
        return collapsePairs(path);
    // Skips the whole leading run of separators: "////srv//x" becomes "//" + "srv/x".
    qsizetype rest = 0;
    while (rest < path.size() && path[rest] == kPathSeparator)
        ++rest;
    return pair + collapsePairs(QStringView(path).mid(rest));
}

QString WithTrailingSeparator(const QString& folder)
{
    return folder.endsWith(kPathSeparator) ? folder : folder + kPathSeparator;
}

bool NameRoundTrips(const QByteArray& encodedName)
{
    return QFile::encodeName(QFile::decodeName(encodedName)) == encodedName;
}

bool PathIsValidText(const QString& path)
{
    return !path.contains(QChar(QChar::ReplacementCharacter));
}
