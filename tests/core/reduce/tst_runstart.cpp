// SPDX-License-Identifier: GPL-3.0-or-later
// What a run starts with: its refusals, in their order, and the folder, the
// staged Ghostscript and the empty results of a run that starts, in a
// temporary private folder.
#include "reduce/ProgramFiles.h"
#include "reduce/RunStart.h"
#include "reduce/WorkArea.h"
#include "support/TreeMaker.h"

#include <QFileInfo>
#include <QtTest>

// Checks which refusal RunRefusal gives when several faults meet, and what StartRun hands back for
// a run that may start. For the whole case, PATH and TEMP point at folders of its own.
class TestRunStart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void refusal_data();
    void refusal();
    void startRun_data();
    void startRun();

private:
    // No Ghostscript on PATH, so that only a program folder's counts.
    TreeMaker m_emptyPath;
    // TEMP points here for the whole case, so the private and run folders that StartRun makes land
    // in this folder and not in the system's.
    TreeMaker m_temp;
    // PATH as it was found, put back by cleanupTestCase.
    QByteArray m_savedPath;
};

void TestRunStart::initTestCase()
{
    m_savedPath = qgetenv("PATH");
    // With PATH holding only an empty folder, a Ghostscript installed on the machine cannot make a
    // "no Ghostscript" row look as if it had one.
    qputenv("PATH", QFile::encodeName(m_emptyPath.path()));
    qputenv("TEMP", QFile::encodeName(m_temp.path()));
}

void TestRunStart::cleanupTestCase()
{
    qputenv("PATH", m_savedPath);
    // TEMP is unset rather than put back, since its earlier value was never saved.
    qunsetenv("TEMP");
}

void TestRunStart::refusal_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<QStringList>("presets");
    QTest::addColumn<bool>("checkOnly");
    QTest::addColumn<bool>("ghostscript");
    // An empty refusal means the run may start. Rows that pair two faults show which refusal wins:
    // a run under way comes before a bad preset, and a bad preset comes before a missing
    // Ghostscript.
    QTest::addColumn<QString>("refusal");
    const QString underWay = QStringLiteral("A run is already under way.");
    QTest::newRow("may start") << false << QStringList{"screen", "prepress"} << false << true
                               << QString();
    QTest::newRow("a run under way") << true << QStringList{"screen"} << false << true << underWay;
    QTest::newRow("a run under way, before a bad preset")
        << true << QStringList{"-dNOSAFER"} << false << true << underWay;
    // The preset becomes Ghostscript's words: anything but the five is refused.
    QTest::newRow("a preset that is not a word")
        << false << QStringList{"screen", "-dNOSAFER"} << false << true
        << QStringLiteral("\"-dNOSAFER\" is not a compression method.");
    // "Screen" differs from "screen" only by its capital, yet it is refused, so the preset check
    // tells case apart.
    QTest::newRow("a bad preset, before no Ghostscript")
        << false << QStringList{"Screen"} << false << false
        << QStringLiteral("\"Screen\" is not a compression method.");
    QTest::newRow("no Ghostscript")
        << false << QStringList{"ebook"} << false << false << NoGhostscriptMessage();
    // A check-only run is not refused for want of Ghostscript.
    QTest::newRow("no Ghostscript, checks only")
        << false << QStringList{"ebook"} << true << false << QString();
}

void TestRunStart::refusal()
{
    QFETCH(bool, running);
    QFETCH(QStringList, presets);
    QFETCH(bool, checkOnly);
    QFETCH(bool, ghostscript);
    QFETCH(QString, refusal);
    TreeMaker program;
    // With PATH empty, the program folder's ps/gs is the only Ghostscript there is, so its
    // presence or absence decides the ghostscript column.
    if (ghostscript)
        program.make({"ps/gs"});
    QList<ReductionJob> jobs;
    for (const QString& preset : std::as_const(presets))
        jobs.append({program.path(QStringLiteral("a.pdf")), preset});
    ReductionEngine::Settings settings;
    settings.programFolder = program.path();
    settings.checkOnly = checkOnly;
    QCOMPARE(RunRefusal(jobs, running, settings), refusal);
}

void TestRunStart::startRun_data()
{
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("jobs");
    QTest::addColumn<bool>("checkOnly");
    QTest::addColumn<int>("atOnce");
    // jobsAtOnce is the smaller of what was asked and the number of jobs, and never below 1: 4
    // asked for 2 jobs gives 2, 2 asked for 3 gives 2, 0 asked gives 1.
    QTest::newRow("fewer jobs than asked for at once") << 4 << 2 << false << 2;
    QTest::newRow("more jobs than at once") << 2 << 3 << false << 2;
    QTest::newRow("none asked for at once") << 0 << 3 << false << 1;
    QTest::newRow("checks only: nothing staged") << 1 << 1 << true << 1;
}

void TestRunStart::startRun()
{
    QFETCH(int, asked);
    QFETCH(int, jobs);
    QFETCH(bool, checkOnly);
    QFETCH(int, atOnce);
    TreeMaker program;
    // ps/gs_init.ps is the file whose staged copy is looked for in the run folder below.
    program.make({"ps/gs_init.ps"});
    QList<ReductionJob> list;
    for (int i = 0; i < jobs; ++i)
        list.append({program.path(QStringLiteral("%1.pdf").arg(i)), QStringLiteral("screen")});
    ReductionEngine::Settings settings;
    settings.programFolder = program.path();
    settings.jobs = asked;
    settings.checkOnly = checkOnly;

    const RunStart start = StartRun(list, settings);
    QCOMPARE(start.refusal, QString());
    QCOMPARE(start.stagingFailures, QStringList());
    QVERIFY(start.privateFolder && start.runFolder && start.processes);
    // The run folder sits directly inside the private folder.
    QCOMPARE(QFileInfo(start.runFolder->path()).absolutePath(), start.privateFolder->path());
    // Staging happens only when the run does more than check: a check-only run leaves gs_init.ps
    // out of the run folder.
    QCOMPARE(QFileInfo::exists(start.runFolder->path() + QStringLiteral("/gs_init.ps")),
             !checkOnly);
    QCOMPARE(start.jobsAtOnce, atOnce);
    QCOMPARE(start.results.size(), jobs);
    // Before anything runs there is one result per job, in job order, each carrying its job's
    // index and input and still Pending.
    for (int i = 0; i < jobs; ++i) {
        QCOMPARE(start.results[i].index, i);
        QCOMPARE(start.results[i].input, list[i].input);
        QCOMPARE(start.results[i].outcome, JobOutcome::Pending);
    }
}

QTEST_GUILESS_MAIN(TestRunStart)
#include "tst_runstart.moc"
