// SPDX-License-Identifier: GPL-3.0-or-later
// Ghostscript's messages read as they come, in pieces cut anywhere: the pages
// it begins, the problems it names and the line that says why it failed.
#include "reduce/GhostscriptRun.h"

#include <QtTest>

class TestGhostscriptLog : public QObject
{
    Q_OBJECT

private slots:
    void log_data();
    void log();
};

void TestGhostscriptLog::log_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    QTest::addColumn<QList<int>>("pages");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("failure");
    // "Pa" and "ge 2\n" must be joined into one line before it is read, and "Page 3" is not
    // counted while its line has no end; the "Processing pages" line names no begun page. With no
    // error line, the failure is the bare text.
    QTest::newRow("pages, a line cut in two, one not yet ended")
        << QList<QByteArray>{"Processing pages 1 through 3.\nPage 1\nPa", "ge 2\n", "Page 3"}
        << QList<int>{1, 2} << QString() << QStringLiteral("Ghostscript failed");
    QTest::newRow("the line that says what went wrong")
        << QList<QByteArray>{"GPL Ghostscript 10.0.0\n",
                             "Error: /undefinedfilename in (current.pdf)\nmore\n"}
        << QList<int>() << QString()
        << QStringLiteral("Ghostscript failed: Error: /undefinedfilename in (current.pdf)");
    // The repeated problem is reported once, and the failure quotes the first error line with its
    // leading spaces dropped.
    QTest::newRow("a problem named twice, and errors repaired")
        << QList<QByteArray>{"Page 1\n   **** Error: recoverable image error\n",
                             "   **** Error: recoverable image error\n",
                             "   **** This file had errors that were repaired or ignored.\n"}
        << QList<int>{1}
        << QStringLiteral("Ghostscript could not read an image of the file whole, so its output "
                          "may lack part of it")
        << QStringLiteral("Ghostscript failed: **** Error: recoverable image error");
}

void TestGhostscriptLog::log()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QList<int>, pages);
    QFETCH(QString, problem);
    QFETCH(QString, failure);
    GhostscriptLog log;
    QList<int> begun;
    // Pages are summed over all reads, so a page reported in any piece counts, in the order read.
    for (const QByteArray& piece : std::as_const(pieces))
        begun += log.read(piece);
    QCOMPARE(begun, pages);
    QCOMPARE(log.problem(), problem);
    QCOMPARE(log.failure(false), failure);
    // In every row a crash gives the same text, whatever the log said.
    QCOMPARE(log.failure(true), QStringLiteral("Ghostscript failed (it crashed)"));
}

QTEST_GUILESS_MAIN(TestGhostscriptLog)
#include "tst_ghostscriptlog.moc"
