// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/WorkArea.h"

#include "app/ErrorReport.h"
#include "joblist/AddFolder.h"
#include "platform/DirectoryReader.h"
#include "platform/FileHelpers.h"
#include "platform/ProgramError.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Builds the message shown to the user for a folder that fails a check; `why` completes the
// sentence after the folder's path.
QString refusal(const QString& folder, const QString& why)
{
    return QStringLiteral("The temporary folder %1 %2, so nothing is run from it. "
                          "Remove it or set TEMP to a folder of your own.")
        .arg(folder, why);
}

} // namespace

QString ProgramTempFolder()
{
    // An empty TEMP counts as unset, and the system's temporary path is used instead.
    QString base = qEnvironmentVariable("TEMP");
    if (base.isEmpty())
        base = QDir::tempPath();
    // The folder is per user, keyed by the effective user id. Example: base /tmp and uid 1000 give
    // /tmp/tollhaven-1000.
    return WithTrailingSeparator(base) + QStringLiteral("tollhaven-")
           + QString::number(::geteuid());
}

QString WorkAreaFolder()
{
    return ProgramTempFolder() + kPathSeparator + QStringLiteral("ps");
}

void EnsurePrivateFolder(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    // An existing entry is not an error here, because the checks below decide whether it can be
    // used. The mode may also be narrowed by the process umask.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        throw ProgramError(
            refusal(folder, QStringLiteral("could not be made (%1)").arg(qt_error_string(errno))));
    struct stat info;
    // lstat is used, not stat, so a symbolic link at this path fails the folder check instead of
    // being followed.
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        throw ProgramError(refusal(folder, QStringLiteral("is not a folder")));
    if (info.st_uid != ::geteuid())
        throw ProgramError(refusal(folder, QStringLiteral("belongs to another user")));
    if (info.st_mode & (S_IWGRP | S_IWOTH))
        throw ProgramError(refusal(folder, QStringLiteral("can be written by other users")));
}

void PrepareWorkArea()
{
    // The parent is made and checked first, because the work area lies inside it.
    EnsurePrivateFolder(ProgramTempFolder());
    EnsurePrivateFolder(WorkAreaFolder());
}

void CopyPSFiles(Platform& platform, QWidget* owner, const QString& programFolder)
{
    GuardedProcedure copy(platform, owner,
                          QStringLiteral("in Ferncliffe2021/08/31.Form1.CopyPSFiles "));
    const QString source = programFolder + kPathSeparator + QStringLiteral("ps");
    const QString target = WorkAreaFolder();
    QStringList names;
    copy.step(100,
              [&] { names = ListFolderFiles(DirectoryReader(), source, QStringLiteral("*.*")); });
    for (const QString& name : std::as_const(names)) {
        // Names beginning with "~" are skipped.
        if (name.startsWith(QLatin1Char('~')))
            continue;
        copy.step(102, [&] {
            const QString from = source + kPathSeparator + name;
            const QString to = target + kPathSeparator + name;
            // The old file is removed first because QFile::copy does not overwrite an existing
            // file.
            QFile::remove(to);
            QFile file(from);
            if (!file.copy(to))
                throw ProgramError(QStringLiteral("%1 could not be copied to %2: %3")
                                       .arg(from, to, file.errorString()));
        });
    }
}
