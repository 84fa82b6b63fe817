// SPDX-License-Identifier: GPL-3.0-or-later
// What a job does once its Ghostscript has ended, from how it ended, the
// job's search for a target size and what Ghostscript said.
#include "reduce/DocumentReasons.h"
#include "reduce/GhostscriptEnd.h"
#include "reduce/GhostscriptRun.h"

#include <QtTest>

using Next = GhostscriptEnd::Next;

// Registers Next with Qt's meta-type system, which addColumn<Next> and QFETCH need to carry it as
// test data.
Q_DECLARE_METATYPE(GhostscriptEnd::Next)

namespace {

// Which reason the job is given.
enum class Reason { None, Cut, Failure, Black, Problem };

// Handed to WhenGhostscriptEnds as the reason for a run past its bound; the Cut rows check that it
// comes back unchanged.
const QString kCut = QStringLiteral("took longer than its bound");

} // namespace

Q_DECLARE_METATYPE(Reason)

class TestGhostscriptEnd : public QObject
{
    Q_OBJECT

private slots:
    void whenGhostscriptEnds_data();
    void whenGhostscriptEnds();
};

// Each row gives how Ghostscript ended, whether this is a further run of the target search, the
// page taken for black (-1: none) and whether the log names a problem, then the expected next step
// and reason.
void TestGhostscriptEnd::whenGhostscriptEnds_data()
{
    QTest::addColumn<bool>("written");
    QTest::addColumn<bool>("crashed");
    QTest::addColumn<bool>("timedOut");
    QTest::addColumn<bool>("furtherRun");
    QTest::addColumn<int>("blackPage");
    QTest::addColumn<bool>("problem");
    QTest::addColumn<Next>("next");
    QTest::addColumn<Reason>("reason");
    QTest::newRow("written") << true << false << false << false << -1 << false
                             << Next::CheckCandidates << Reason::None;
    QTest::newRow("written, with a problem named") << true << false << false << false << -1 << true
                                                   << Next::CheckCandidates << Reason::Problem;
    // When both a black page and a problem are given, the row expects the black-page reason.
    QTest::newRow("written, a colour taken for black")
        << true << false << false << false << 2 << true << Next::CheckCandidates << Reason::Black;
    QTest::newRow("ended with an error") << false << false << false << false << -1 << true
                                         << Next::CheckCandidates << Reason::Failure;
    // A black page counts only when the output was written: this crash with page 2 still expects
    // the failure reason.
    QTest::newRow("crashed") << false << true << false << false << 2 << false
                             << Next::CheckCandidates << Reason::Failure;
    // A first run past its bound ends the job with the cut reason, while a further run past its
    // bound keeps the earlier runs and gives no reason.
    QTest::newRow("past its bound")
        << false << false << true << false << -1 << false << Next::Fail << Reason::Cut;
    QTest::newRow("a further run past its bound")
        << false << false << true << true << -1 << false << Next::KeepEarlierRuns << Reason::None;
    QTest::newRow("a further run that failed")
        << false << true << false << true << -1 << false << Next::KeepEarlierRuns << Reason::None;
    QTest::newRow("a further run, written")
        << true << false << false << true << -1 << false << Next::CheckCandidates << Reason::None;
}

void TestGhostscriptEnd::whenGhostscriptEnds()
{
    QFETCH(bool, written);
    QFETCH(bool, crashed);
    QFETCH(bool, timedOut);
    QFETCH(bool, furtherRun);
    QFETCH(int, blackPage);
    QFETCH(bool, problem);
    QFETCH(Next, next);
    QFETCH(Reason, reason);
    GhostscriptLog log;
    // Only the "**** Error" line makes log.problem() non-empty; "Page 1" names no problem.
    log.read(problem ? QByteArray("   **** Error: recoverable image error\n")
                     : QByteArray("Page 1\n"));
    const GhostscriptEnd end
        = WhenGhostscriptEnds(written, crashed, timedOut, kCut, furtherRun, blackPage, log);
    QCOMPARE(end.next, next);
    switch (reason) {
    case Reason::None:
        QCOMPARE(end.reason, QString());
        break;
    case Reason::Cut:
        QCOMPARE(end.reason, kCut);
        break;
    case Reason::Failure:
        // Compared with log.failure(crashed), so the expected text follows the log's own wording
        // for a crash or an error.
        QCOMPARE(end.reason, log.failure(crashed));
        break;
    case Reason::Black:
        QCOMPARE(end.reason, BlackInGhostscriptReason(blackPage));
        break;
    case Reason::Problem:
        // Without this check, a problem line the log did not recognise would still pass, because
        // two empty strings compare equal.
        QVERIFY(!log.problem().isEmpty());
        QCOMPARE(end.reason, log.problem());
        break;
    }
}

QTEST_GUILESS_MAIN(TestGhostscriptEnd)
#include "tst_ghostscriptend.moc"
