// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/Candidates.h"
#include "support/CorePdf.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

class TestCandidates : public QObject
{
    Q_OBJECT

private slots:
    void smallest_data();
    void smallest();
    void differentPageCount_isNeverChosen();
    void noUsableCandidate_leavesNothing();
};

void TestCandidates::smallest_data()
{
    QTest::addColumn<QList<qint64>>("sizes");
    QTest::addColumn<QList<bool>>("usable");
    QTest::addColumn<int>("chosen");
    QTest::newRow("smallest wins")
        << QList<qint64>{500, 300, 200, 400} << QList<bool>{true, true, true, true} << 2;
    QTest::newRow("on a tie the earlier")
        << QList<qint64>{300, 300, 301, 300} << QList<bool>{true, true, true, true} << 0;
    QTest::newRow("unusable skipped")
        << QList<qint64>{500, 300, 10, 400} << QList<bool>{true, true, false, true} << 1;
    QTest::newRow("none usable") << QList<qint64>{1, 2} << QList<bool>{false, false} << -1;
}

void TestCandidates::smallest()
{
    QFETCH(QList<qint64>, sizes);
    QFETCH(QList<bool>, usable);
    QFETCH(int, chosen);
    QList<Candidate> candidates;
    for (int i = 0; i < sizes.size(); ++i)
        candidates.append({QString::number(i), sizes[i], usable[i]});
    QCOMPARE(SmallestCandidate(candidates), chosen);
}

void TestCandidates::differentPageCount_isNeverChosen()
{
    QTemporaryDir dir;
    const QString holding = dir.filePath(QStringLiteral("ocarrick12345678.pdf"));
    JobCandidates job(holding, dir.filePath(QStringLiteral("job-0")));
    job.setPageCount(3);
    MakePlainPdf(job.inputCopy(), 3, 1190, 1684);
    MakePlainPdf(job.ghostscriptOutput(), 3);
    // A much smaller file that lost two pages.
    MakePlainPdf(JobCandidates::squeezed(job.ghostscriptOutput()), 1);
    const qint64 expected = QFileInfo(job.ghostscriptOutput()).size();
    QVERIFY(QFileInfo(JobCandidates::squeezed(job.ghostscriptOutput())).size() < expected);
    QVERIFY(QFileInfo(job.inputCopy()).size() > expected);

    QCOMPARE(job.keepSmallest(), JobCandidates::Choice::Smaller);
    QCOMPARE(QFileInfo(holding).size(), expected);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QFileInfo(holding).fileName()});
}

void TestCandidates::noUsableCandidate_leavesNothing()
{
    QTemporaryDir dir;
    JobCandidates job(dir.filePath(QStringLiteral("ocarrick12345678.pdf")),
                      dir.filePath(QStringLiteral("job-0")));
    job.setPageCount(2);
    WriteFile(JobCandidates::squeezed(job.inputCopy()), "not a pdf");
    QCOMPARE(job.keepSmallest(), JobCandidates::Choice::None);
    QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

QTEST_GUILESS_MAIN(TestCandidates)
#include "tst_candidates.moc"
