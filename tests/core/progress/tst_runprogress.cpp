// SPDX-License-Identifier: GPL-3.0-or-later
#include "progress/RunProgress.h"

#include <QtTest>

class TestRunProgress : public QObject
{
    Q_OBJECT

private slots:
    void events_data();
    void events();
};

void TestRunProgress::events_data()
{
    // Each event: "start I NAME", "page I P N" or "end I".
    QTest::addColumn<int>("jobs");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<int>("permille");
    QTest::addColumn<QString>("text");
    QTest::newRow("started, pages not yet known")
        << 12 << QStringList{"start 0 /in/a.pdf"} << 0 << "Processing 1 of 12: a.pdf";
    QTest::newRow("pages counted, none begun")
        << 1 << QStringList{"start 0 /in/a.pdf", "page 0 0 4"} << 0 << "Processing 1 of 1: a.pdf";
    QTest::newRow("on page 3 of 4, two are done")
        << 1 << QStringList{"start 0 /in/a.pdf", "page 0 1 4", "page 0 3 4"} << 500
        << "Processing 1 of 1: a.pdf (page 3 of 4)";
    QTest::newRow("a job not yet counted weighs as the counted ones")
        << 2 << QStringList{"start 0 /in/a.pdf", "page 0 6 10"} << 250
        << "Processing 1 of 2: a.pdf (page 6 of 10)";
    QTest::newRow("a short file done is a small part of a long run")
        << 2
        << QStringList{"start 0 /in/a.pdf", "start 1 /in/b.pdf", "page 1 41 99", "page 0 1 1",
                       "end 0"}
        << 410 << "Processing 2 of 2: b.pdf (page 41 of 99)";
    QTest::newRow("never goes back when a long file turns up")
        << 2
        << QStringList{"start 0 /in/a.pdf", "page 0 1 1", "end 0", "start 1 /in/b.pdf",
                       "page 1 1 99"}
        << 500 << "Processing 2 of 2: b.pdf (page 1 of 99)";
    QTest::newRow("the job Ghostscript started last is named")
        << 3 << QStringList{"start 1 /in/b.pdf", "start 0 /in/a.pdf", "page 1 1 2"} << 0
        << "Processing 1 of 3: a.pdf";
    QTest::newRow("then the one before it, once it ends")
        << 3 << QStringList{"start 0 /in/a.pdf", "start 1 /in/b.pdf", "start 2 /in/c.pdf", "end 2"}
        << 333 << "Processing 2 of 3: b.pdf";
    QTest::newRow("a job that failed before Ghostscript counts as done")
        << 4 << QStringList{"end 2"} << 250 << "";
    QTest::newRow("all done") << 2
                              << QStringList{"start 0 /in/a.pdf", "page 0 2 2", "end 0",
                                             "start 1 /in/50%1 off.pdf", "end 1"}
                              << 1000 << "";
    QTest::newRow("a % in a name stays as it is")
        << 1 << QStringList{"start 0 /in/50%1 off.pdf", "page 0 1 2"} << 0
        << "Processing 1 of 1: 50%1 off.pdf (page 1 of 2)";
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
    for (const QString& event : std::as_const(events)) {
        const QStringList words = event.split(QLatin1Char(' '));
        const int index = words.at(1).toInt();
        if (words.at(0) == QLatin1String("start"))
            progress.jobStarted(index, words.mid(2).join(QLatin1Char(' ')));
        else if (words.at(0) == QLatin1String("page"))
            progress.jobProgress(index, words.at(2).toInt(), words.at(3).toInt());
        else
            progress.jobFinished(index);
    }
    QCOMPARE(progress.value(1000), permille);
    QCOMPARE(progress.text(), text);
}

QTEST_GUILESS_MAIN(TestRunProgress)
#include "tst_runprogress.moc"
