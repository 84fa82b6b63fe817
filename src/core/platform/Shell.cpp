// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Shell.h"

#include "platform/EventLoop.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <limits>
#include <sys/types.h>
#include <unistd.h>

namespace {

constexpr qint64 kErrorBase = 0x80040000LL;
constexpr qint64 kDefaultBase = 0x80040418LL;

int asSigned32(qint64 value)
{
    return static_cast<int>(static_cast<qint32>(static_cast<quint32>(value)));
}

QString unquoted(const QString& file)
{
    if (file.size() >= 2 && file.startsWith(QLatin1Char('"')) && file.endsWith(QLatin1Char('"')))
        return file.mid(1, file.size() - 2);
    return file;
}

} // namespace

ShellError ShellErrorFor(int r)
{
    const QString source = QCoreApplication::applicationName() + QStringLiteral(".GShell");
    const int byDefault = asSigned32(r + kDefaultBase);
    switch (r) {
    case 0:
    case 8:
        return {7, source, QStringLiteral("Out of memory")};
    case 2:
        return {53, source, QStringLiteral("File not found")};
    case 3:
        return {76, source, QStringLiteral("Path not found")};
    case 5:
        return {75, source, QStringLiteral("Path/file access error")};
    case 11:
        return {byDefault, source, QStringLiteral("The executable file is invalid or corrupt")};
    case 26:
        return {75, source, QStringLiteral("A sharing violation occurred.")};
    case 27:
        return {byDefault, source,
                QStringLiteral("This file type does not have a valid file association.")};
    case 28:
        return {286, source,
                QStringLiteral("The file could not be opened due to time out. Please try again in "
                               "a moment.")};
    case 29:
        return {285, source,
                QStringLiteral("The file could not be opened because the DDE transaction failed. "
                               "Please try again in a moment.")};
    case 30:
        return {285, source,
                QStringLiteral("The file could not be opened because the target application is "
                               "busy. Please try again in a moment.")};
    case 31:
        return {byDefault, source,
                QStringLiteral("No application is associated with this file type.")};
    case 32:
        return {48, source, QStringLiteral("The specified dynamic-link library was not found.")};
    default:
        return {byDefault, source,
                QStringLiteral("An error occurred occurred whilst trying to open or print the "
                               "selected file.")};
    }
}

int EffectiveShowStyle(const QString& file, int showStyle, const QString& parameters,
                       const QString& directory)
{
    if (parameters.isEmpty() && directory.isEmpty())
        return kShowNormal;
    if (file.toUpper().contains(QLatin1String(".EXE")))
        return kShowHidden;
    return showStyle;
}

int WaitShowStyle(std::optional<int> showStyle)
{
    if (!showStyle || *showStyle < 0 || *showStyle > 6)
        return kShowMinimised;
    return *showStyle;
}

int FailedStartCode(int errorNumber)
{
    const qint64 sum = errorNumber + static_cast<qint64>(asSigned32(kErrorBase));
    if (sum > std::numeric_limits<qint32>::max() || sum < std::numeric_limits<qint32>::min())
        return 0;
    return static_cast<int>(sum);
}

int StartFailureResult(bool fileExists, bool folderExists, bool fileReadable)
{
    if (!folderExists)
        return 3;
    if (!fileExists)
        return 2;
    if (!fileReadable)
        return 5;
    return 0;
}

int GShell(QProcess& process, const QString& file, int showStyle, const QString& parameters,
           const QString& directory, const QString& verb, ShellError* error)
{
    // A script shows no window on Linux, and "open" is the one verb there is.
    Q_UNUSED(showStyle);
    Q_UNUSED(verb);

    const QString script = unquoted(file);
    const QFileInfo scriptInfo(script);
    const bool folderExists = directory.isEmpty() || QFileInfo(directory).isDir();
    int result = StartFailureResult(scriptInfo.isFile(), folderExists, scriptInfo.isReadable());
    if (result == 0) {
        process.setProgram(QStringLiteral("/bin/sh"));
        process.setArguments(QStringList{script} + QProcess::splitCommand(parameters));
        if (!directory.isEmpty())
            process.setWorkingDirectory(directory);
        process.setStandardInputFile(QProcess::nullDevice());
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        StartInOwnProcessGroup(process);
        process.start();
        if (process.waitForStarted(-1))
            result = kShellStarted;
    }
    if (result <= 32 && error)
        *error = ShellErrorFor(result);
    return result;
}

int ShellAndWait(const QString& file, std::optional<int> showStyle, const QString& directory,
                 std::chrono::milliseconds bound, const std::function<bool()>& stopRequested,
                 ShellError* error)
{
    QProcess process;
    ShellError failed;
    if (GShell(process, file, WaitShowStyle(showStyle), QString(), directory,
               QStringLiteral("open"), &failed)
        <= 32) {
        if (error)
            *error = failed;
        return FailedStartCode(failed.number);
    }

    // Past the bound, or when the program wants to stop, the wait ends
    // without the process.
    BoundedWait wait(bound, stopRequested);
    wait.wakeOn(&process, &QProcess::finished);
    wait.until([&] { return process.state() == QProcess::NotRunning; });

    if (process.state() != QProcess::NotRunning) {
        EndProcessGroup(process);
        process.waitForFinished(5000);
        return ShellAndWaitTimedOut;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : ShellAndWaitCrashed;
}

void StartInOwnProcessGroup(QProcess& process)
{
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
}

void EndProcessGroup(QProcess& process)
{
    const qint64 pid = process.processId();
    if (pid <= 0)
        return;
    ::kill(-static_cast<pid_t>(pid), SIGKILL);
    // Should the child not have made its group yet, it is ended by itself.
    ::kill(static_cast<pid_t>(pid), SIGKILL);
}
