// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileIdentity.h"

#include "platform/ProgramError.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPair>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool sameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

bool FileIdentity::unchangedSince(const FileIdentity& earlier) const
{
    // isLink must match, so a file swapped for a symbolic link to that same file counts as
    // changed.
    return exists && earlier.exists && isLink == earlier.isLink && device == earlier.device
           && inode == earlier.inode && size == earlier.size && sameTime(modified, earlier.modified)
           && sameTime(changed, earlier.changed);
}

FileIdentity IdentityOf(const QString& path)
{
    FileIdentity identity;
    const QByteArray name = QFile::encodeName(path);
    struct stat info;
    // On failure the identity keeps exists false and all its numbers zero.
    if (::lstat(name.constData(), &info) != 0)
        return identity;
    identity.isLink = S_ISLNK(info.st_mode);
    // For a link, stat replaces info with its target's; a dangling link returns with isLink true
    // and exists false.
    if (identity.isLink && ::stat(name.constData(), &info) != 0)
        return identity;
    identity.exists = true;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    identity.links = info.st_nlink;
    identity.size = info.st_size;
    identity.modified = info.st_mtim;
    identity.changed = info.st_ctim;
    return identity;
}

QList<int> FirstOfSameFile(const QList<FileIdentity>& files)
{
    QList<int> first;
    QHash<QPair<quint64, quint64>, int> seen;
    for (int i = 0; i < files.size(); ++i) {
        const FileIdentity& file = files[i];
        if (!file.exists) {
            first.append(-1);
            continue;
        }
        const QPair<quint64, quint64> key(file.device, file.inode);
        // The first time a file is seen, value() gives -1 and i is stored; later names of it get
        // that first index, so identities A, B, A, A give -1, -1, 0, 0.
        first.append(seen.value(key, -1));
        seen.insert(key, first.last() < 0 ? i : first.last());
    }
    return first;
}

void ReplaceWithHardLink(const QString& existing, const QString& path)
{
    const QByteArray target = QFile::encodeName(existing);
    const QByteArray name = QFile::encodeName(path);
    const QString folder = QFileInfo(path).path();
    // Up to 100 random names; a name already taken (EEXIST) is tried again with another name, and
    // any other failure stops the attempts.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray temporary = QFile::encodeName(
            folder
            + QStringLiteral("/.tollhaven-%1")
                  .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
        // AT_SYMLINK_FOLLOW links to the file a symbolic link at `existing` points to, not to the
        // link itself.
        if (::linkat(AT_FDCWD, target.constData(), AT_FDCWD, temporary.constData(),
                     AT_SYMLINK_FOLLOW)
            != 0) {
            if (errno == EEXIST)
                continue;
            break;
        }
        // rename puts the new link over `path` in one step, so `path` is never missing in between.
        if (::rename(temporary.constData(), name.constData()) == 0)
            return;
        // errno is saved because unlink may change it; the message reports the failure of rename.
        const int error = errno;
        ::unlink(temporary.constData());
        errno = error;
        break;
    }
    throw ProgramError(
        QCoreApplication::translate("FileIdentity", "cannot make %1 a link to %2: %3")
            .arg(path, existing, QString::fromLocal8Bit(std::strerror(errno))));
}
