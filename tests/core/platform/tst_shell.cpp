// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Shell.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <chrono>

using namespace std::chrono_literals;

namespace {

QString writeScript(const QTemporaryDir& dir, const QByteArray& body)
{
    return WriteFile(dir.filePath(QStringLiteral("job.sh")), body);
}

// True when the process is gone or only waits to be reaped.
bool processEnded(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray fields = stat.readAll();
    return fields.mid(fields.lastIndexOf(')') + 2, 1) == "Z";
}

} // namespace

class TestShell : public QObject
{
    Q_OBJECT

private slots:
    void errorTable_data();
    void errorTable();
    void showStyle_data();
    void showStyle();
    void waitShowStyle_data();
    void waitShowStyle();
    void failedStartCode();
    void startFailureResult();
    void wait_returnsTheExitCode();
    void wait_keepsTheEventLoopRunning();
    void wait_missingScriptOrFolder_data();
    void wait_missingScriptOrFolder();
    void wait_pastItsBound_endsTheWholeGroup();
    void wait_endsWhenAskedToStop();
};

void TestShell::errorTable_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("description");
    const int byDefault = -2147220456;
    QTest::newRow("0") << 0 << 7 << "Out of memory";
    QTest::newRow("2") << 2 << 53 << "File not found";
    QTest::newRow("3") << 3 << 76 << "Path not found";
    QTest::newRow("5") << 5 << 75 << "Path/file access error";
    QTest::newRow("8") << 8 << 7 << "Out of memory";
    QTest::newRow("11") << 11 << byDefault + 11 << "The executable file is invalid or corrupt";
    QTest::newRow("26") << 26 << 75 << "A sharing violation occurred.";
    QTest::newRow("27") << 27 << byDefault + 27
                        << "This file type does not have a valid file association.";
    QTest::newRow("28") << 28 << 286
                        << "The file could not be opened due to time out. Please try again in a "
                           "moment.";
    QTest::newRow("29") << 29 << 285
                        << "The file could not be opened because the DDE transaction failed. "
                           "Please try again in a moment.";
    QTest::newRow("30") << 30 << 285
                        << "The file could not be opened because the target application is busy. "
                           "Please try again in a moment.";
    QTest::newRow("31") << 31 << byDefault + 31
                        << "No application is associated with this file type.";
    QTest::newRow("32") << 32 << 48 << "The specified dynamic-link library was not found.";
    QTest::newRow("other") << 17 << byDefault + 17
                           << "An error occurred occurred whilst trying to open or print the "
                              "selected file.";
}

void TestShell::errorTable()
{
    QFETCH(int, result);
    QFETCH(int, number);
    QFETCH(QString, description);
    const ShellError error = ShellErrorFor(result);
    QCOMPARE(error.number, number);
    QCOMPARE(error.description, description);
    QVERIFY(error.source.endsWith(QStringLiteral(".GShell")));
}

void TestShell::showStyle_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("asked");
    QTest::addColumn<QString>("parameters");
    QTest::addColumn<QString>("directory");
    QTest::addColumn<int>("used");
    QTest::newRow("setup.exe with a folder") << "setup.exe" << 1 << ""
                                             << "/tmp" << 0;
    QTest::newRow("Tool.EXE with parameters") << "Tool.EXE" << 6 << "-x"
                                              << "" << 0;
    QTest::newRow("exe with neither") << "setup.exe" << 0 << ""
                                      << "" << 1;
    QTest::newRow("script with a folder") << "job.sh" << 6 << ""
                                          << "/tmp" << 6;
    QTest::newRow("script with neither") << "job.sh" << 0 << ""
                                         << "" << 1;
}

void TestShell::showStyle()
{
    QFETCH(QString, file);
    QFETCH(int, asked);
    QFETCH(QString, parameters);
    QFETCH(QString, directory);
    QFETCH(int, used);
    QCOMPARE(EffectiveShowStyle(file, asked, parameters, directory), used);
}

void TestShell::waitShowStyle_data()
{
    QTest::addColumn<std::optional<int>>("asked");
    QTest::addColumn<int>("used");
    QTest::newRow("none") << std::optional<int>() << 6;
    QTest::newRow("7") << std::optional<int>(7) << 6;
    QTest::newRow("-1") << std::optional<int>(-1) << 6;
    QTest::newRow("0") << std::optional<int>(0) << 0;
    QTest::newRow("3") << std::optional<int>(3) << 3;
}

void TestShell::waitShowStyle()
{
    QFETCH(std::optional<int>, asked);
    QFETCH(int, used);
    QCOMPARE(WaitShowStyle(asked), used);
}

void TestShell::failedStartCode()
{
    QCOMPARE(FailedStartCode(53), -2147221451);
    QCOMPARE(FailedStartCode(7), 7 - 2147221504);
    // The table's default numbers are far below: the sum does not fit.
    QCOMPARE(FailedStartCode(ShellErrorFor(11).number), 0);
}

void TestShell::startFailureResult()
{
    QCOMPARE(StartFailureResult(false, true, false), 2);
    QCOMPARE(StartFailureResult(true, false, true), 3);
    QCOMPARE(StartFailureResult(true, true, false), 5);
    QCOMPARE(StartFailureResult(true, true, true), 0);
}

void TestShell::wait_returnsTheExitCode()
{
    QTemporaryDir dir;
    const QString script = writeScript(dir, "echo done > marker\nexit 5\n");
    ShellError error;
    QCOMPARE(ShellAndWait(QLatin1Char('"') + script + QLatin1Char('"'), kShowHidden, dir.path(),
                          10s, {}, &error),
             5);
    QCOMPARE(error.number, 0);
    // The script ran in the folder it was given.
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("marker"))));
}

void TestShell::wait_keepsTheEventLoopRunning()
{
    QTemporaryDir dir;
    const QString script = writeScript(dir, "sleep 0.4\n");
    int ticks = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, this, [&] { ++ticks; });
    tick.start(50);
    QCOMPARE(ShellAndWait(script, kShowHidden, dir.path(), 10s), 0);
    QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));
}

void TestShell::wait_missingScriptOrFolder_data()
{
    QTest::addColumn<bool>("missingFolder");
    QTest::addColumn<int>("number");
    QTest::newRow("missing script") << false << 53;
    QTest::newRow("missing folder") << true << 76;
}

void TestShell::wait_missingScriptOrFolder()
{
    QFETCH(bool, missingFolder);
    QFETCH(int, number);
    QTemporaryDir dir;
    const QString folder = missingFolder ? dir.filePath(QStringLiteral("gone")) : dir.path();
    const QString script
        = missingFolder ? writeScript(dir, "exit 0\n") : dir.filePath(QStringLiteral("missing.sh"));
    ShellError error;
    QCOMPARE(ShellAndWait(script, kShowHidden, folder, 10s, {}, &error), FailedStartCode(number));
    QCOMPARE(error.number, number);
}

void TestShell::wait_pastItsBound_endsTheWholeGroup()
{
    QTemporaryDir dir;
    const QString script = writeScript(dir, "sleep 300 &\necho $! > child.pid\nwait\n");
    QCOMPARE(ShellAndWait(script, kShowHidden, dir.path(), 500ms), ShellAndWaitTimedOut);

    QFile pidFile(dir.filePath(QStringLiteral("child.pid")));
    QVERIFY(pidFile.open(QIODevice::ReadOnly));
    const qint64 child = pidFile.readAll().trimmed().toLongLong();
    QVERIFY(child > 0);
    QTRY_VERIFY(processEnded(child));
}

void TestShell::wait_endsWhenAskedToStop()
{
    QTemporaryDir dir;
    const QString script = writeScript(dir, "sleep 300\n");
    bool stop = false;
    QTimer::singleShot(200, this, [&] { stop = true; });
    QCOMPARE(ShellAndWait(script, kShowHidden, dir.path(), 60s, [&] { return stop; }),
             ShellAndWaitTimedOut);
    QVERIFY(stop);
}

QTEST_GUILESS_MAIN(TestShell)
#include "tst_shell.moc"
