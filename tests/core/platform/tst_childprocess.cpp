// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ChildProcess.h"
#include "platform/Confinement.h"
#include "support/TestFiles.h"
#include "support/TreeMaker.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtTest>

#include <csignal>
#include <memory>

class TestChildProcess : public QObject
{
    Q_OBJECT

private slots:
    void end_endsWhatTheChildStarted();
    void confinedGhostscript_takesHugePages();
};

void TestChildProcess::end_endsWhatTheChildStarted()
{
    // Unconfined, so that no process namespace ends the grandchild for it;
    // and gone before its end is told, so that the end alone must do it.
    TreeMaker folder;
    const QString note = folder.path(QStringLiteral("grandchild"));
    QString grandchild;
    // Even when the test fails, nothing of it is left running.
    const auto leaveNothing = qScopeGuard([&grandchild] {
        if (!grandchild.isEmpty() && ProcessAlive(grandchild))
            ::kill(pid_t(grandchild.toInt()), SIGKILL);
    });
    {
        ChildProcess child;
        child.start(QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"),
                     QStringLiteral("sleep 300 & echo $! > grandchild.new && "
                                    "mv grandchild.new grandchild && exec sleep 300")},
                    folder.path(), nullptr, QString());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(note), 30000);
        grandchild = QString::fromLatin1(ReadFile(note).trimmed());
        QVERIFY(ProcessAlive(grandchild));

        child.end();
    }

    QTRY_VERIFY_WITH_TIMEOUT(!ProcessAlive(grandchild), 10000);
}

void TestChildProcess::confinedGhostscript_takesHugePages()
{
    // Where the system gives transparent huge pages on request, a confined
    // process's allocator asks for them, so that its memory is not faulted
    // in 4 KiB at a time.
    const QByteArray mode = ReadFile(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    if (!mode.contains("[madvise]"))
        QSKIP("this system gives huge pages always, or never: asking changes nothing");
    if (!ConfinementWanted())
        QSKIP("this kernel offers no Landlock, or TOLLHAVEN_UNCONFINED is set");
    TreeMaker folder;
    ConfinementRules rules;
    rules.readable = SystemReadableFolders() << QStringLiteral(TOLLHAVEN_BUILD_PROGRAM_FOLDER);
    rules.writable = folder.path();
    ChildProcess child;
    QByteArray said;
    connect(&child, &ChildProcess::readyRead,
            [&] { said += child.process()->readAllStandardOutput(); });
    // Ghostscript itself (never built with the sanitizers), waiting for
    // more PostScript once it has taken some 12 MB.
    child.start(QStringLiteral(TOLLHAVEN_BUILD_PROGRAM_FOLDER "/ps/gs"),
                {QStringLiteral("-q"), QStringLiteral("-dNODISPLAY"), QStringLiteral("-dSAFER"),
                 QStringLiteral("-c"),
                 QStringLiteral("/kept [0 1 199 {pop 60000 string} for] def (taken) = flush"),
                 QStringLiteral("-")},
                folder.path(), std::make_shared<const Confinement>(rules), QString(),
                ChildProcess::Errors::WithOutput);
    QTRY_VERIFY2_WITH_TIMEOUT(said.contains("taken"), said.constData(), 30000);

    const QByteArray memory
        = ReadFile(QStringLiteral("/proc/%1/smaps_rollup").arg(child.process()->processId()));
    const QRegularExpressionMatch huge
        = QRegularExpression(QStringLiteral("AnonHugePages:\\s+(\\d+) kB"))
              .match(QString::fromLatin1(memory));
    QVERIFY2(huge.hasMatch(), memory.constData());
    QVERIFY2(huge.captured(1).toLongLong() > 0, memory.constData());
}

QTEST_GUILESS_MAIN(TestChildProcess)
#include "tst_childprocess.moc"
