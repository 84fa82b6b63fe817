// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/Candidates.h"

#include <QtTest>

class TestCandidates : public QObject
{
    Q_OBJECT

private slots:
    void choice_data();
    void choice();
    void recipes_areMadeFromEarlierOnes();
    void inputRewrite_onlyWhenItCanWin_data();
    void inputRewrite_onlyWhenItCanWin();
    void firstPass_decidesTheTightOne_data();
    void firstPass_decidesTheTightOne();
};

void TestCandidates::choice_data()
{
    QTest::addColumn<QList<qint64>>("sizes"); // -1: never made
    QTest::addColumn<QStringList>("unusable");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<double>("minimumSaving");
    // Reason given for candidates that cannot be used.
    const QString lost
        = QStringLiteral("kept the bookmarks: Ghostscript's output would have lost them");
    // Entry 0 of each row is the input itself, weighed against an input of 500 bytes; chosen is
    // the index picked, or -1 for none.
    QTest::newRow("smallest wins")
        << QList<qint64>{500, 300, 200, 400} << QStringList{"", "", "", ""} << 2 << "" << 0.0;
    // Entries 0 and 3 tie at 300, and the earlier one wins.
    QTest::newRow("on a tie the earlier")
        << QList<qint64>{300, 300, 301, 300} << QStringList{"", "", "", ""} << 0 << "" << 0.0;
    // Entries 2 and 3 are smaller but unusable, so 450 wins and the reason tells what the smaller
    // ones would have lost.
    QTest::newRow("a smaller candidate that lost a feature says why")
        << QList<qint64>{500, 450, 10, 8} << QStringList{"", "", lost, lost} << 1 << lost << 0.0;
    // 501 and 600 exceed the input's 500 and are refused, leaving the input.
    QTest::newRow("never larger than the input")
        << QList<qint64>{500, 501, 600, -1} << QStringList{"", "", "", ""} << 0 << "" << 0.0;
    // With the input itself out of the running, only the bound can refuse
    // the larger ones.
    QTest::newRow("never larger, without the input to win")
        << QList<qint64>{-1, 501, 600, 700} << QStringList{"", "", "", ""} << -1 << "" << 0.0;
    // The 900-byte unusable candidate would not have won on size, yet its reason is still given.
    QTest::newRow("a larger unusable one still says why")
        << QList<qint64>{500, 450, 900, -1} << QStringList{"", "", lost, ""} << 1 << lost << 0.0;
    // No usable candidate is made, and with nothing chosen the unusable one gives no reason.
    QTest::newRow("nothing whole")
        << QList<qint64>{-1, 2} << QStringList{"", lost} << -1 << "" << 0.0;
    // 480 saves 20 of 500 bytes, 4.0 %, under the 5 % asked for, so the input stays and the reason
    // gives both figures.
    QTest::newRow("saves less than asked: the input")
        << QList<qint64>{500, 480} << QStringList{"", ""} << 0
        << "it would save only 4.0 %, less than the 5 % asked for" << 5.0;
    // 475 saves exactly 5 %, which is enough: the bound is inclusive.
    QTest::newRow("saves as much as asked")
        << QList<qint64>{500, 475} << QStringList{"", ""} << 1 << "" << 5.0;
}

void TestCandidates::choice()
{
    QFETCH(QList<qint64>, sizes);
    QFETCH(QStringList, unusable);
    QFETCH(int, chosen);
    QFETCH(QString, reason);
    QFETCH(double, minimumSaving);
    QList<CandidateReport> reports;
    for (int i = 0; i < sizes.size(); ++i)
        reports.append({QString::number(i), sizes[i], unusable[i]});
    const CandidateChoice choice = ChooseCandidate(reports, 500, minimumSaving);
    QCOMPARE(choice.best, chosen);
    QCOMPARE(choice.reason, reason);
}

void TestCandidates::inputRewrite_onlyWhenItCanWin_data()
{
    // Ghostscript's candidates as judged, of an input of 1000 bytes.
    QTest::addColumn<QList<qint64>>("sizes"); // -1: never made
    QTest::addColumn<QStringList>("unusable");
    QTest::addColumn<bool>("rewrite");
    // What the rewrite must come under; -1: it is made without a first pass.
    QTest::addColumn<qint64>("target");
    const QString lost
        = QStringLiteral("kept the bookmarks: Ghostscript's output would have lost them");
    QTest::newRow("Ghostscript made nothing") << QList<qint64>{-1, -1} << QStringList{"", ""}
                                              << true << qint64(-1);
    // In these rows the target is the smallest usable size capped at the input's 1000, or -1 when
    // none is usable, and the rewrite can win when there is no target or it lies above half the
    // input: 500 is not above 500, 501 is.
    QTest::newRow("a whole one of half the input")
        << QList<qint64>{520, 500} << QStringList{"", ""} << false << qint64(500);
    QTest::newRow("a whole one of a little more than half")
        << QList<qint64>{520, 501} << QStringList{"", ""} << true << qint64(501);
    // The 600-byte candidate is unusable, so the target is the usable 300, under half the input.
    QTest::newRow("only its rewrite is whole and small")
        << QList<qint64>{600, 300} << QStringList{lost, ""} << false << qint64(300);
    QTest::newRow("small but lost a feature")
        << QList<qint64>{100, 90} << QStringList{lost, lost} << true << qint64(-1);
    // 1200 exceeds the input, so the rewrite must come under the input's own 1000.
    QTest::newRow("larger than the input")
        << QList<qint64>{1200, -1} << QStringList{"", ""} << true << qint64(1000);
}

void TestCandidates::inputRewrite_onlyWhenItCanWin()
{
    QFETCH(QList<qint64>, sizes);
    QFETCH(QStringList, unusable);
    QFETCH(bool, rewrite);
    QList<CandidateReport> judged;
    for (int i = 0; i < sizes.size(); ++i)
        judged.append({QString::number(i), sizes[i], unusable[i]});
    QCOMPARE(InputRewriteCanWin(judged, 1000), rewrite);
    QFETCH(qint64, target);
    QCOMPARE(SizeToBeat(judged, 1000), target);
}

void TestCandidates::firstPass_decidesTheTightOne_data()
{
    // The first pass wrote 1000 bytes; the tight pass takes at most 15 %
    // off the streams' bytes, and nothing off the rest.
    QTest::addColumn<qint64>("streamBytes");
    QTest::addColumn<qint64>("target");
    QTest::addColumn<bool>("made");
    // The tight pass reaches at best 1000 - 15 % of 400 = 940 bytes and is made only when that
    // lies strictly under the target, so 941 passes and 940 does not.
    QTest::newRow("already under") << qint64(400) << qint64(1001) << true;
    QTest::newRow("within reach") << qint64(400) << qint64(941) << true;
    QTest::newRow("just out of reach") << qint64(400) << qint64(940) << false;
    QTest::newRow("far out of reach") << qint64(400) << qint64(500) << false;
    // With no streams nothing can be taken off, and 1000 does not come under 999.
    QTest::newRow("no streams to deflate") << qint64(0) << qint64(999) << false;
    // All 1000 bytes are streams: 1000 - 150 = 850, under 851.
    QTest::newRow("all streams") << qint64(1000) << qint64(851) << true;
}

void TestCandidates::firstPass_decidesTheTightOne()
{
    QFETCH(qint64, streamBytes);
    QFETCH(qint64, target);
    QFETCH(bool, made);
    QCOMPARE(RewriteCanWin(1000, streamBytes, target), made);
}

void TestCandidates::recipes_areMadeFromEarlierOnes()
{
    // One final step judges them all: each is made from the input or from a
    // candidate made before it, and the input itself comes first.
    const QList<Recipe>& recipes = JobRecipes();
    QCOMPARE(recipes.first().step, Recipe::Step::Input);
    QStringList before;
    for (const Recipe& recipe : recipes) {
        // QVERIFY2 prints the recipe's name when its source is not an earlier recipe; the next
        // check forbids two recipes sharing one name.
        QVERIFY2(recipe.from.isEmpty() || before.contains(recipe.from), qPrintable(recipe.name));
        QVERIFY(!before.contains(recipe.name));
        before.append(recipe.name);
    }
}

QTEST_GUILESS_MAIN(TestCandidates)
#include "tst_candidates.moc"
