// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <pwd.h>
#include <unistd.h>

QString WriteFile(const QString& path, const QByteArray& content,
                  QFileDevice::Permissions permissions)
{
    QFile file(path);
    // A short write counts as a failure, just as a failed open does; qFatal ends the test program.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        qFatal("cannot write %s", qPrintable(path));
    // An empty permission set leaves the permissions the file was created with.
    if (permissions)
        file.setPermissions(permissions);
    return path;
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool ProcessAlive(const QString& pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The state letter follows ") " after the command name, which may itself hold parentheses,
    // hence the last ')'. For "12 (a) b) Z 1" the letter at close + 2 is Z. A line without any ')'
    // counts as alive.
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) != "Z";
}

QStringList ProcessesIn(const QString& folder)
{
    const QString real = QFileInfo(folder).canonicalFilePath();
    QStringList found;
    if (real.isEmpty())
        return found; // a folder that is gone holds nobody
    // A slash is added to both sides so the folder itself matches while a sibling does not: for
    // the folder /tmp/a, a cwd of /tmp/ab gives "/tmp/ab/", which does not start with "/tmp/a/".
    // The canonical path resolves links, as the cwd link does.
    const QString inside = real + QLatin1Char('/');
    const QStringList all = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& pid : all) {
        bool number = false;
        pid.toInt(&number);
        // Entries of /proc whose names are not numbers are not processes.
        if (!number || !ProcessAlive(pid))
            continue;
        const QString cwd = QFile::symLinkTarget(QStringLiteral("/proc/%1/cwd").arg(pid));
        // A process whose cwd link cannot be read gives an empty target and is skipped.
        if (!cwd.isEmpty() && (cwd + QLatin1Char('/')).startsWith(inside))
            found.append(pid);
    }
    return found;
}

QStringList ProcessesRunning(const QString& program)
{
    const QString real = QFileInfo(program).canonicalFilePath();
    QStringList found;
    const QStringList all = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& pid : all) {
        bool number = false;
        pid.toInt(&number);
        if (number && ProcessAlive(pid)
            && QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)) == real)
            found.append(pid);
    }
    return found;
}

QStringList FilesBelow(const QString& folder)
{
    QStringList files;
    // Hidden and system files are listed too. Sorting makes the order independent of the order the
    // file system returns.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

uid_t OtherUser()
{
    for (const char* name : {"nobody", "tollhaven-other"}) {
        // A user whose id equals the effective id is passed over, so tests run as that user fall
        // through to the next name.
        if (const passwd* user = ::getpwnam(name); user && user->pw_uid != ::geteuid())
            return user->pw_uid;
    }
    // The exit status of useradd is not checked; the lookup after it decides the result.
    QProcess::execute(QStringLiteral("useradd"),
                      {QStringLiteral("--system"), QStringLiteral("--no-create-home"),
                       QStringLiteral("tollhaven-other")});
    const passwd* made = ::getpwnam("tollhaven-other");
    return made ? made->pw_uid : uid_t(-1);
}
