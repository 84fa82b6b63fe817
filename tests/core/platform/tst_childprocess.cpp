// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ChildProcess.h"
#include "support/TestFiles.h"
#include "support/TreeMaker.h"

#include <QFileInfo>
#include <QScopeGuard>
#include <QtTest>

#include <csignal>

class TestChildProcess : public QObject
{
    Q_OBJECT

private slots:
    void end_endsWhatTheChildStarted();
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

QTEST_GUILESS_MAIN(TestChildProcess)
#include "tst_childprocess.moc"
