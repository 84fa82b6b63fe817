// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Shell.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// True when the process is gone or only waits to be reaped.
bool processEnded(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray fields = stat.readAll();
    // The state letter follows the command's closing parenthesis and a space; searching from the
    // end copes with a command name that itself holds ')'.
    return fields.mid(fields.lastIndexOf(')') + 2, 1) == "Z";
}

} // namespace

class TestShell : public QObject
{
    Q_OBJECT

private slots:
    void endProcessGroup_endsWhatTheChildStarted();
};

void TestShell::endProcessGroup_endsWhatTheChildStarted()
{
    QTemporaryDir dir;
    QProcess process;
    process.setWorkingDirectory(dir.path());
    // Called before start, so the shell begins in a process group of its own.
    StartInOwnProcessGroup(process);
    process.start(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("sleep 300 &\necho $! > child.pid\nwait\n")});
    QVERIFY(process.waitForStarted());
    const QString pidFile = dir.filePath(QStringLiteral("child.pid"));
    // The redirection creates the file before the number lands in it, hence the wait for the line
    // end.
    QTRY_VERIFY(ReadFile(pidFile).endsWith('\n'));
    const qint64 child = ReadFile(pidFile).trimmed().toLongLong();
    QVERIFY(child > 0);

    EndProcessGroup(process);

    QVERIFY(process.waitForFinished(10000));
    QTRY_VERIFY(processEnded(child));
}

QTEST_GUILESS_MAIN(TestShell)
#include "tst_shell.moc"
