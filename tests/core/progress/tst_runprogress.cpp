// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/RunProgress.h"

#include <QtTest>

class TestRunProgress : public QObject
{
    Q_OBJECT

private slots:
    void events_data();
    void events();
    void statusText_data();
    void statusText();
    void clockText_data();
    void clockText();
};

namespace {

// Each event: "start I NAME", "page I P N", "check I" or "end I".
void play(RunProgress& progress, const QStringList& events)
{
    // The name of a start event is rejoined from the remaining words so names with spaces survive,
    // and any first word other than start, page or check is taken as an end.
    for (const QString& event : events) {
        const QStringList words = event.split(QLatin1Char(' '));
        const int index = words.at(1).toInt();
        if (words.at(0) == QLatin1String("start"))
            progress.jobStarted(index, words.mid(2).join(QLatin1Char(' ')));
        else if (words.at(0) == QLatin1String("page"))
            progress.jobProgress(index, words.at(2).toInt(), words.at(3).toInt());
        else if (words.at(0) == QLatin1String("check"))
            progress.jobChecking(index);
        else
            progress.jobFinished(index);
    }
}

} // namespace

void TestRunProgress::events_data()
{
    QTest::addColumn<int>("jobs");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<int>("permille");
    QTest::addColumn<QString>("text");
    QTest::newRow("started, pages not yet known")
        << 12 << QStringList{"start 0 /in/a.pdf"} << 0 << "Processing 1 of 12: a.pdf";
    QTest::newRow("pages counted, none begun")
        << 1 << QStringList{"start 0 /in/a.pdf", "page 0 0 4"} << 0 << "Processing 1 of 1: a.pdf";
    // "page 0 3 4" means page 3 of 4 is under way, so 2 of 4 pages are done: 500 per mille.
    QTest::newRow("on page 3 of 4, two are done")
        << 1 << QStringList{"start 0 /in/a.pdf", "page 0 1 4", "page 0 3 4"} << 500
        << "Processing 1 of 1: a.pdf (page 3 of 4)";
    // Job 1 has no page count yet and weighs as job 0's 10 pages: 5 done of 20 = 250.
    QTest::newRow("a job not yet counted weighs as the counted ones")
        << 2 << QStringList{"start 0 /in/a.pdf", "page 0 6 10"} << 250
        << "Processing 1 of 2: a.pdf (page 6 of 10)";
    // Pages weigh, not files: job 0's single page and job 1's 40 finished pages give 41 of 100 =
    // 410.
    QTest::newRow("a short file done is a small part of a long run")
        << 2
        << QStringList{"start 0 /in/a.pdf", "start 1 /in/b.pdf", "page 1 41 99", "page 0 1 1",
                       "end 0"}
        << 410 << "Processing 2 of 2: b.pdf (page 41 of 99)";
    // Once b.pdf shows 99 pages, 1 of 100 would give 10, but the value stays at the 500 it had
    // already reached.
    QTest::newRow("never goes back when a long file turns up")
        << 2
        << QStringList{"start 0 /in/a.pdf", "page 0 1 1", "end 0", "start 1 /in/b.pdf",
                       "page 1 1 99"}
        << 500 << "Processing 2 of 2: b.pdf (page 1 of 99)";
    // The number shown is one more than the index of the last job started that is still under way,
    // and the page suffix belongs to that job only, so b.pdf's page is not shown.
    QTest::newRow("every file under way is named, the one Ghostscript started last last")
        << 3 << QStringList{"start 1 /in/b.pdf", "start 0 /in/a.pdf", "page 1 1 2"} << 0
        << "Processing 1 of 3: b.pdf, a.pdf";
    QTest::newRow("then the one before it, once it ends")
        << 3 << QStringList{"start 0 /in/a.pdf", "start 1 /in/b.pdf", "start 2 /in/c.pdf", "end 2"}
        << 333 << "Processing 2 of 3: a.pdf, b.pdf";
    // Job 3 on page 2 of 9 has 1 page done, and each of the 5 jobs weighs 9 pages: 1 of 45 is
    // 22.2, shown as 22.
    QTest::newRow("the last three of more under way")
        << 5
        << QStringList{"start 0 /in/a.pdf", "start 1 /in/b.pdf", "start 2 /in/c.pdf",
                       "start 3 /in/d.pdf", "page 3 2 9"}
        << 22 << "Processing 4 of 5: …, b.pdf, c.pdf, d.pdf (page 2 of 9)";
    // Checking counts all 10 pages of job 0 as done, against the 10 assumed for job 1: 500, with
    // no page suffix.
    QTest::newRow("a file being checked has all its pages done")
        << 2 << QStringList{"start 0 /in/a.pdf", "page 0 5 10", "check 0"} << 500
        << "Processing 1 of 2: a.pdf";
    // The second pass would count 0 pages done, yet the value stays at 1000 while the text follows
    // the new page.
    QTest::newRow("Ghostscript going through a file again tells its pages again")
        << 1 << QStringList{"start 0 /in/a.pdf", "page 0 2 2", "check 0", "start 0 /in/a.pdf",
                            "page 0 1 2"}
        << 1000 << "Processing 1 of 1: a.pdf (page 1 of 2)";
    // Job 2 ended without ever starting and counts as one of 4 done; with nothing under way the
    // text is empty.
    QTest::newRow("a job that failed before Ghostscript counts as done")
        << 4 << QStringList{"end 2"} << 250 << "";
    QTest::newRow("all done") << 2
                              << QStringList{"start 0 /in/a.pdf", "page 0 2 2", "end 0",
                                             "start 1 /in/50%1 off.pdf", "end 1"}
                              << 1000 << "";
    // The name is shown as it is, not used as a format, so "%1" is not replaced.
    QTest::newRow("a % in a name stays as it is")
        << 1 << QStringList{"start 0 /in/50%1 off.pdf", "page 0 1 2"} << 0
        << "Processing 1 of 1: 50%1 off.pdf (page 1 of 2)";
    // Jobs 3 and -1 do not exist in a run of 1, and end 1 names no job either, so nothing changes.
    QTest::newRow("reports for jobs out of range are ignored")
        << 1 << QStringList{"start 3 /in/x.pdf", "page -1 1 2", "end 1"} << 0 << "";
}

void TestRunProgress::events()
{
    QFETCH(int, jobs);
    QFETCH(QStringList, events);
    QFETCH(int, permille);
    QFETCH(QString, text);
    RunProgress progress(jobs);
    play(progress, events);
    // value(1000) scales the progress to the given maximum, here per mille.
    QCOMPARE(progress.value(1000), permille);
    QCOMPARE(progress.text(), text);
}

void TestRunProgress::statusText_data()
{
    // A run of `jobs` jobs weighed by pages, or of jobs of these sizes.
    QTest::addColumn<int>("jobs");
    QTest::addColumn<QList<qint64>>("bytes");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<qint64>("elapsedMs");
    QTest::addColumn<QString>("text");
    QTest::newRow("nothing started") << 2 << QList<qint64>() << QStringList() << qint64(5000)
                                     << "";
    // 12 pages in 72 s is 6 s a page, and the 25 pages left take 150 s, shown as 2:30.
    QTest::newRow("12 of 37 pages done in 72 seconds")
        << 1 << QList<qint64>() << QStringList{"start 0 /in/a.pdf", "page 0 13 37"}
        << qint64(72000) << "Processing 1 of 1: a.pdf (page 13 of 37) · 1:12 elapsed · about 2:30 left";
    // Under a second there is no estimate, and 999 ms shows as 0:00.
    QTest::newRow("no estimate in the first second")
        << 1 << QList<qint64>() << QStringList{"start 0 /in/a.pdf", "page 0 2 3"} << qint64(999)
        << "Processing 1 of 1: a.pdf (page 2 of 3) · 0:00 elapsed";
    QTest::newRow("no estimate before anything is done")
        << 2 << QList<qint64>() << QStringList{"start 0 /in/a.pdf", "start 1 /in/b.pdf"}
        << qint64(30000) << "Processing 2 of 2: a.pdf, b.pdf · 0:30 elapsed";
    // Job 0 ended without a page count: 1 of 2 jobs took 10 s, so the other is estimated at 10 s.
    QTest::newRow("between two jobs the last one stays named")
        << 2 << QList<qint64>() << QStringList{"start 0 /in/a.pdf", "end 0"} << qint64(10000)
        << "Processing 1 of 2: a.pdf · 0:10 elapsed · about 0:10 left";
    QTest::newRow("a file checked while the next waits")
        << 2 << QList<qint64>() << QStringList{"start 0 /in/a.pdf", "check 0"} << qint64(20000)
        << "Processing 1 of 2: a.pdf · 0:20 elapsed · about 0:20 left";
    // With every page done and only a check left, the text says so and gives no estimate.
    QTest::newRow("only checks left")
        << 2 << QList<qint64>()
        << QStringList{"start 0 /in/a.pdf", "end 0", "start 1 /in/b.pdf", "page 1 3 3", "check 1"}
        << qint64(65000) << "Checking the last results… · 1:05 elapsed";
    // Sizes of 100 and 300 bytes, with the jobs column unused; 2 of job 0's 5 pages are 40 of 400
    // bytes, 10 % in 10 s, so 90 s are left.
    QTest::newRow("the bytes of each file weigh it, its pages share them")
        << 0 << QList<qint64>{100, 300} << QStringList{"start 0 /in/a.pdf", "page 0 3 5"}
        << qint64(10000) << "Processing 1 of 2: a.pdf (page 3 of 5) · 0:10 elapsed · about 1:30 left";
    // 3723000 ms is 1:02:03, and with half the run done the same again is left.
    QTest::newRow("hours")
        << 2 << QList<qint64>() << QStringList{"start 0 /in/a.pdf", "end 0", "start 1 /in/b.pdf"}
        << qint64(3723000) << "Processing 2 of 2: b.pdf · 1:02:03 elapsed · about 1:02:03 left";
}

void TestRunProgress::statusText()
{
    QFETCH(int, jobs);
    QFETCH(QList<qint64>, bytes);
    QFETCH(QStringList, events);
    QFETCH(qint64, elapsedMs);
    QFETCH(QString, text);
    // A list of byte sizes makes one job per entry, each weighed by its size; otherwise `jobs`
    // jobs of equal weight are counted.
    RunProgress progress = bytes.isEmpty() ? RunProgress(jobs) : RunProgress(bytes);
    play(progress, events);
    QCOMPARE(progress.statusText(elapsedMs), text);
}

void TestRunProgress::clockText_data()
{
    QTest::addColumn<qint64>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("seconds") << qint64(7) << "0:07";
    // Below an hour the minutes are not padded; from an hour up they are, so 3723 s is 1:02:03.
    QTest::newRow("minutes") << qint64(754) << "12:34";
    QTest::newRow("hours") << qint64(3723) << "1:02:03";
}

void TestRunProgress::clockText()
{
    QFETCH(qint64, seconds);
    QFETCH(QString, text);
    QCOMPARE(ClockText(seconds), text);
}

QTEST_GUILESS_MAIN(TestRunProgress)
#include "tst_runprogress.moc"
