// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/WorkArea.h"

#include "joblist/AddFolder.h"
#include "platform/DirectoryReader.h"
#include "platform/FileHelpers.h"
#include "platform/ProgramError.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kRunPrefix = QStringLiteral("run-");

QString refusal(const QString& folder, const QString& why)
{
    return QStringLiteral("The temporary folder %1 %2, so nothing is run from it. "
                          "Remove it or set TEMP to a folder of your own.")
        .arg(folder, why);
}

// An open descriptor of the folder, locked for this process alone; -1 when it
// is not a folder or someone else holds it.
int lockFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

QString ProgramTempFolder()
{
    QString base = qEnvironmentVariable("TEMP");
    if (base.isEmpty())
        base = QDir::tempPath();
    return WithTrailingSeparator(base) + QStringLiteral("tollhaven-")
           + QString::number(::geteuid());
}

void EnsurePrivateFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        throw ProgramError(
            refusal(folder, QStringLiteral("could not be made (%1)").arg(qt_error_string(errno))));
    struct stat info;
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        throw ProgramError(refusal(folder, QStringLiteral("is not a folder")));
    if (info.st_uid != ::geteuid())
        throw ProgramError(refusal(folder, QStringLiteral("belongs to another user")));
    if (info.st_mode & (S_IWGRP | S_IWOTH))
        throw ProgramError(refusal(folder, QStringLiteral("can be written by other users")));
}

RunFolder::RunFolder(const QString& privateFolder)
{
    // Another program's clean-up may find the new folder before it is locked
    // and remove it; then a new one is made.
    constexpr int kAttempts = 5;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        QByteArray name
            = QFile::encodeName(WithTrailingSeparator(privateFolder) + kRunPrefix + "XXXXXX");
        if (!::mkdtemp(name.data()))
            throw ProgramError(QStringLiteral("A folder for the run could not be made in %1: %2")
                                   .arg(privateFolder, qt_error_string(errno)));
        const int fd = lockFolder(QFile::decodeName(name));
        struct stat info;
        if (fd >= 0 && ::fstat(fd, &info) == 0 && info.st_nlink > 0) {
            m_path = QFile::decodeName(name);
            m_lock = fd;
            return;
        }
        if (fd >= 0)
            ::close(fd);
    }
    throw ProgramError(QStringLiteral("A folder for the run could not be locked in %1.")
                           .arg(privateFolder));
}

RunFolder::~RunFolder()
{
    QDir(m_path).removeRecursively();
    ::close(m_lock);
}

void RemoveStaleRunFolders(const QString& privateFolder)
{
    const QDir folder(privateFolder);
    const QStringList runs
        = folder.entryList({kRunPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoSymLinks | QDir::Hidden);
    for (const QString& name : runs) {
        const QString path = folder.filePath(name);
        const int fd = lockFolder(path);
        if (fd < 0)
            continue;
        QDir(path).removeRecursively();
        ::close(fd);
    }
}

QStringList CopyPSFiles(const QString& programFolder, const QString& target)
{
    const QString source = programFolder + kPathSeparator + QStringLiteral("ps");
    QStringList failures;
    QStringList names;
    try {
        names = ListFolderFiles(DirectoryReader(), source, QStringLiteral("*.*"));
    } catch (const ProgramError& error) {
        return {error.description()};
    }
    for (const QString& name : std::as_const(names)) {
        if (name.startsWith(QLatin1Char('~')))
            continue;
        const QString from = source + kPathSeparator + name;
        const QString to = target + kPathSeparator + name;
        QFile::remove(to);
        QFile file(from);
        if (!file.copy(to))
            failures.append(QStringLiteral("%1 could not be copied to %2: %3")
                                .arg(from, to, file.errorString()));
    }
    return failures;
}
