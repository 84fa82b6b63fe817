// SPDX-License-Identifier: GPL-3.0-or-later
// A job's bound without a process: the judgement of one look at a step from
// its readings, and the bound itself driven by a reading the test moves.
#include "reduce/JobBound.h"

#include <QSignalSpy>
#include <QtTest>

using std::chrono::milliseconds;

Q_DECLARE_METATYPE(BoundPassed)

class JobBoundTest : public QObject
{
    Q_OBJECT

private slots:
    void judge_data()
    {
        QTest::addColumn<qint64>("processorTime");
        QTest::addColumn<double>("used");
        QTest::addColumn<qint64>("stillFor");
        QTest::addColumn<qint64>("stallLimit");
        QTest::addColumn<BoundPassed>("expected");

        QTest::newRow("within both")
            << qint64(1000) << 999.0 << qint64(10) << qint64(100) << BoundPassed::None;
        QTest::newRow("at the processor time")
            << qint64(1000) << 1000.0 << qint64(0) << qint64(100) << BoundPassed::None;
        QTest::newRow("past the processor time")
            << qint64(1000) << 1000.5 << qint64(0) << qint64(100) << BoundPassed::ProcessorTime;
        QTest::newRow("processor time before a stall")
            << qint64(1000) << 2000.0 << qint64(500) << qint64(100) << BoundPassed::ProcessorTime;
        QTest::newRow("no processor-time bound")
            << qint64(0) << 1e9 << qint64(10) << qint64(100) << BoundPassed::None;
        QTest::newRow("at the stall limit")
            << qint64(0) << 0.0 << qint64(100) << qint64(100) << BoundPassed::None;
        QTest::newRow("past the stall limit")
            << qint64(1000) << 10.0 << qint64(101) << qint64(100) << BoundPassed::NoProgress;
        QTest::newRow("no stall limit")
            << qint64(0) << 0.0 << qint64(1) << qint64(-1) << BoundPassed::None;
    }

    void judge()
    {
        QFETCH(qint64, processorTime);
        QFETCH(double, used);
        QFETCH(qint64, stillFor);
        QFETCH(qint64, stallLimit);
        QFETCH(BoundPassed, expected);
        QCOMPARE(JudgeBound(milliseconds(processorTime), used, stillFor, milliseconds(stallLimit)),
                 expected);
    }

    // The processor time counts from where the bound was armed, and the
    // reason names the step and its limit.
    void passesOnceWithItsReason_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<double>("perLook"); // what each look finds done
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("looks"); // the look that finds it passed

        QTest::newRow("copy without progress")
            << 0 << 0.0 << "timed out: reading it made no progress for 0 ms" << 1;
        QTest::newRow("read past its time")
            << 1 << 600.0 << "timed out after 1 s while reading it" << 2;
        QTest::newRow("read without progress")
            << 1 << 0.0 << "timed out: reading it made no progress for 0 ms" << 1;
        QTest::newRow("Ghostscript past its time") << 2 << 600.0 << "timed out after 1 s" << 2;
        QTest::newRow("Ghostscript without progress")
            << 2 << 0.0 << "timed out: Ghostscript made no progress for 0 ms" << 1;
        QTest::newRow("last steps past their time")
            << 3 << 600.0 << "its last steps were stopped after 1 s" << 2;
        QTest::newRow("last steps without progress")
            << 3 << 0.0 << "its last steps were stopped: they made no progress for 0 ms" << 1;
    }

    void passesOnceWithItsReason()
    {
        QFETCH(int, step);
        QFETCH(double, perLook);
        QFETCH(QString, reason);
        QFETCH(int, looks);

        // Far along already when armed: only what is done from then counts.
        double done = 1e6;
        int read = 0;
        JobBound bound(milliseconds(perLook > 0 ? 60000 : 0), [&done, &read, perLook] {
            ++read;
            return done += perLook;
        });
        QSignalSpy passed(&bound, &JobBound::passed);
        const milliseconds limit(1000);
        switch (step) {
        case 0:
            bound.armCopy();
            break;
        case 1:
            bound.armRead(limit);
            break;
        case 2:
            bound.armGhostscript(limit);
            break;
        default:
            bound.armSqueeze(limit);
            break;
        }
        QVERIFY(passed.wait());
        QCOMPARE(passed.size(), 1);
        QCOMPARE(passed.at(0).at(0).toString(), reason);
        QCOMPARE(read, 1 + looks); // once as it is armed
        // Past its bound it looks no further.
        passedLater();
        QCOMPARE(passed.size(), 1);
    }

    void disarmedItNeverPasses()
    {
        JobBound bound(milliseconds(0), [] { return 0.0; });
        QSignalSpy passed(&bound, &JobBound::passed);
        bound.armGhostscript(milliseconds(1000));
        bound.disarm();
        passedLater();
        QCOMPARE(passed.size(), 0);
    }

private:
    // Waits until a bound armed now, which passes at its second look, has
    // passed: a bound armed earlier has had a look by then.
    static void passedLater()
    {
        JobBound later(milliseconds(300), [] { return 0.0; });
        QSignalSpy passed(&later, &JobBound::passed);
        later.armCopy();
        QVERIFY(passed.wait());
    }
};

QTEST_GUILESS_MAIN(JobBoundTest)
#include "tst_jobbound.moc"
