// SPDX-License-Identifier: GPL-3.0-or-later
// A job's candidates without a helper: each request JobCandidates asks for is
// answered by a fake, and the requests asked and the candidate chosen are
// compared with what the job should do.
#include "reduce/DocumentReasons.h"
#include "reduce/JobCandidates.h"
#include "reduce/TargetSearch.h"

#include <QMap>
#include <QtTest>

using HelperProtocol::Answer;
using HelperProtocol::Failure;

// Lets Answer serve as a QTest data column.
Q_DECLARE_METATYPE(HelperProtocol::Answer)

namespace {

// The input's page count; a check reporting one fewer marks a candidate that lacks a page.
constexpr int kPages = 3;

// What the fake helper does for one recipe: "320" makes a whole candidate of
// 320 bytes, "320 pages" one that lacks a page, "fails" fails to make it.
using Fakes = QMap<QString, QString>;

// A check that finds all kPages pages and leaves every other field at its default.
Answer wholeCheck()
{
    Answer answer;
    answer.pages = kPages;
    return answer;
}

// Drives the candidates until nothing is open; returns what was asked, one
// line a request.
QStringList drive(JobCandidates& candidates, const Fakes& fakes, const InputFacts& input)
{
    // Each batch from next() is answered at once before the next batch is asked, so what is asked
    // later depends on the sizes and failures given earlier; the loop ends when next() returns
    // nothing.
    QStringList asked;
    for (QList<JobCandidates::Next> next = candidates.next(); !next.isEmpty();
         next = candidates.next()) {
        for (const JobCandidates::Next& request : std::as_const(next)) {
            const QString name = JobRecipes().at(request.recipe).name;
            // The fake's first word is the size or "fails"; a second word "pages" means the check
            // finds a page missing.
            const QStringList fake = fakes.value(name).split(QLatin1Char(' '));
            if (request.make) {
                // A negative beat means no size to come under; otherwise it is written as "under
                // N".
                asked << QStringLiteral("make ") + name
                             + (request.beat >= 0 ? QStringLiteral(" under %1").arg(request.beat)
                                                  : QString());
                // A failed make is reported as an Unreadable answer with made false.
                const bool made = fake.first() != QLatin1String("fails");
                candidates.made(request.recipe,
                                made ? Answer()
                                     : HelperProtocol::Failed(0, Failure::Unreadable, QString()),
                                made);
            } else {
                // Here the first word is read as the candidate's size: "320" gives 320 bytes.
                asked << QStringLiteral("check ") + name
                             + (request.text ? QStringLiteral(" with text") : QString());
                Answer check = wholeCheck();
                if (fake.contains(QLatin1String("pages")))
                    check.pages = kPages - 1;
                candidates.checked(request.recipe, check, fake.first().toLongLong(), input);
            }
        }
    }
    return asked;
}

} // namespace

class TestJobCandidates : public QObject
{
    Q_OBJECT

private slots:
    void job_data();
    void job();
    void earlierRun_putBack_isTheOneKept();
    void atTheBound_nothingMoreIsAsked_data();
    void atTheBound_nothingMoreIsAsked();
    void unusableReason_data();
    void unusableReason();
    void endOfChoice_data();
    void endOfChoice();
    void inputCheckFailure_data();
    void inputCheckFailure();
};

void TestJobCandidates::job_data()
{
    QTest::addColumn<bool>("lossless");
    QTest::addColumn<bool>("onlyTheInput");
    QTest::addColumn<QString>("ghostscriptProblem");
    QTest::addColumn<Fakes>("fakes");
    QTest::addColumn<QStringList>("asked");
    QTest::addColumn<QString>("chosen");
    const QString restored = QStringLiteral("Ghostscript restored");
    const QString rewritten = QStringLiteral("Ghostscript rewritten");
    const QString inputRewritten = QStringLiteral("input rewritten");
    // Both Ghostscript candidates made and checked, the restored one with its text compared.
    const QStringList throughGhostscript{QStringLiteral("make Ghostscript restored"),
                                         QStringLiteral("check Ghostscript restored with text"),
                                         QStringLiteral("make Ghostscript rewritten"),
                                         QStringLiteral("check Ghostscript rewritten")};
    const QStringList inputRewrite{QStringLiteral("make input rewritten"),
                                   QStringLiteral("check input rewritten")};

    // Ghostscript's output is 300 of the input's 1000 bytes, and the rewrite of the restored
    // output comes out at 310: the test expects no make of the input's rewrite at all, so its 900
    // is never read.
    QTest::newRow("far smaller: the input's rewrite cannot win and is not made")
        << true << false << QString()
        << Fakes{{restored, "320"}, {rewritten, "310"}, {inputRewritten, "900"}}
        << throughGhostscript << rewritten;
    // It is asked to come under the smallest whole candidate.
    QTest::newRow("a little smaller: the input's rewrite is made once the rest is judged")
        << true << false << QString()
        << Fakes{{restored, "800"}, {rewritten, "790"}, {inputRewritten, "700"}}
        << throughGhostscript
               + QStringList{QStringLiteral("make input rewritten under 790"),
                             QStringLiteral("check input rewritten")}
        << inputRewritten;
    // With a problem named for Ghostscript's output, only the input's rewrite is made and checked,
    // and it wins at 900 against 1000.
    QTest::newRow("Ghostscript's output unusable: nothing is made of it")
        << true << false << QStringLiteral("a damaged image") << Fakes{{inputRewritten, "900"}}
        << inputRewrite << inputRewritten;
    // A restored output a page short stops the Ghostscript rewrite; the input's rewrite is then
    // made with no size to come under.
    QTest::newRow("the restored output lacks a page: nothing is made of it")
        << true << false << QString() << Fakes{{restored, "320 pages"}, {inputRewritten, "900"}}
        << QStringList{QStringLiteral("make Ghostscript restored"),
                       QStringLiteral("check Ghostscript restored with text")}
               + inputRewrite
        << inputRewritten;
    // With the restore failed, only the input's rewrite is left, and at 1200 bytes it is larger
    // than the input's 1000, so the input is chosen.
    QTest::newRow("the restore fails")
        << true << false << QString() << Fakes{{restored, "fails"}, {inputRewritten, "1200"}}
        << QStringList{QStringLiteral("make Ghostscript restored")} + inputRewrite
        << QStringLiteral("input");
    // Without lossless rewrites only the restored output is made and checked.
    QTest::newRow("without lossless rewrites")
        << false << false << QString() << Fakes{{restored, "320"}}
        << QStringList{QStringLiteral("make Ghostscript restored"),
                       QStringLiteral("check Ghostscript restored with text")}
        << restored;
    // Nothing is asked, and the input is the choice.
    QTest::newRow("only the input")
        << true << true << QString() << Fakes() << QStringList() << QStringLiteral("input");
}

void TestJobCandidates::job()
{
    QFETCH(bool, lossless);
    QFETCH(bool, onlyTheInput);
    QFETCH(QString, ghostscriptProblem);
    QFETCH(Fakes, fakes);
    QFETCH(QStringList, asked);
    QFETCH(QString, chosen);
    InputFacts input;
    input.pageCount = kPages;
    JobCandidates candidates(1000, lossless);
    candidates.inputCopied(1000);
    if (onlyTheInput)
        candidates.onlyTheInput();
    else
        candidates.madeOutside(RecipeIndex(Recipe::Step::Ghostscript), 300, ghostscriptProblem);

    QCOMPARE(drive(candidates, fakes, input), asked);
    // The job must be settled once nothing is open, and nothing here was cut short.
    QVERIFY(candidates.settled());
    QVERIFY(!candidates.cutShort());
    const CandidateChoice choice = ChooseCandidate(candidates.reports(), 1000);
    QVERIFY(choice.best >= 0);
    QCOMPARE(JobRecipes().at(choice.best).name, chosen);
    // A named problem must reach the choice as its reason.
    if (!ghostscriptProblem.isEmpty())
        QCOMPARE(choice.reason, ghostscriptProblem);
}

void TestJobCandidates::earlierRun_putBack_isTheOneKept()
{
    InputFacts input;
    input.pageCount = kPages;
    JobCandidates candidates(1000, true);
    candidates.inputCopied(1000);
    const Fakes fakes{{QStringLiteral("Ghostscript restored"), "800"},
                      {QStringLiteral("Ghostscript rewritten"), "790"},
                      {QStringLiteral("input rewritten"), "1200"}};
    candidates.madeOutside(RecipeIndex(Recipe::Step::Ghostscript), 300, QString());
    // First run: restored 800 and rewritten 790 are judged, and the input's rewrite at 1200 is
    // judged too, as the state check below expects.
    drive(candidates, fakes, input);
    // A further run: Ghostscript's candidates are made afresh, the input's
    // rewrite is judged already.
    candidates.anotherGhostscriptRun();
    QCOMPARE(candidates.state(RecipeIndex(QStringLiteral("input rewritten"))),
             JobCandidates::State::Judged);
    // The second Ghostscript output is 900 bytes; its restore and rewrite are made and checked
    // again, four requests, while the input's rewrite is not asked for a second time.
    candidates.madeOutside(RecipeIndex(Recipe::Step::Ghostscript), 900, QString());
    QCOMPARE(drive(candidates, fakes, input).size(), 4);

    // The first run's rewrite of the restored output, whose restore gave
    // back the bookmarks, is kept.
    const int kept = RecipeIndex(QStringLiteral("Ghostscript rewritten"));
    // The first run's rewrite, 500 bytes with bookmarks given back, replaces the second run's; at
    // 500 it beats the input's 1000.
    candidates.putBack(kept, 500, {QStringLiteral("bookmarks")});
    QVERIFY(candidates.settled());
    const CandidateChoice choice = ChooseCandidate(candidates.reports(), 1000);
    QCOMPARE(choice.best, kept);
    QCOMPARE(candidates.reports().at(kept).size, 500);
    QCOMPARE(candidates.restoredIn(kept), QStringList{QStringLiteral("bookmarks")});
    QCOMPARE(candidates.ghostscriptReports().at(0).size, -1);
}

void TestJobCandidates::atTheBound_nothingMoreIsAsked_data()
{
    QTest::addColumn<bool>("answered");
    // The helper is ended at the bound while it makes the restored output:
    // its request is given up.
    QTest::newRow("given up") << false;
    // Its answer came just before the bound: the output is never checked.
    QTest::newRow("made, not yet checked") << true;
}

void TestJobCandidates::atTheBound_nothingMoreIsAsked()
{
    QFETCH(bool, answered);
    JobCandidates candidates(1000, true);
    candidates.inputCopied(1000);
    const int restored = RecipeIndex(QStringLiteral("Ghostscript restored"));
    candidates.madeOutside(RecipeIndex(Recipe::Step::Ghostscript), 300, QString());
    // Only the restore of Ghostscript's output is asked first; the job is not settled while it is
    // open.
    const QList<JobCandidates::Next> first = candidates.next();
    QCOMPARE(first.size(), 1);
    QCOMPARE(first.first().recipe, restored);
    QVERIFY(!candidates.settled());

    if (answered)
        candidates.made(restored, Answer(), true);
    // Asking stops first; in the given-up row the open request is then reported as given up.
    candidates.stopAsking();
    if (!answered)
        candidates.gaveUp(restored);
    // Nothing more is asked after the stop, so a made output stays unchecked.
    QVERIFY(candidates.next().isEmpty());
    QVERIFY(candidates.settled());
    // Only the given-up request makes the job cut short; an output made but never checked does
    // not, and with nothing judged the input, index 0, is chosen.
    QCOMPARE(candidates.cutShort(), !answered);
    QCOMPARE(ChooseCandidate(candidates.reports(), 1000).best, 0);
}

void TestJobCandidates::unusableReason_data()
{
    QTest::addColumn<QString>("recipe");
    QTest::addColumn<Answer>("check");
    QTest::addColumn<QString>("reason");
    const QString restored = QStringLiteral("Ghostscript restored");
    // A whole check with its text left at its default gives an empty reason.
    QTest::newRow("whole") << restored << wholeCheck() << QString();
    // An unreadable answer for a Ghostscript candidate names Ghostscript's output; the answer's
    // own reason is not used.
    QTest::newRow("not a PDF") << restored << HelperProtocol::Failed(0, Failure::Unreadable, "x")
                               << QStringLiteral("Ghostscript's output is not a whole PDF");
    Answer short_ = wholeCheck();
    short_.pages = 2;
    // The reason names the recipe as "the lossless rewrite" and gives both page counts.
    QTest::newRow("a page short") << QStringLiteral("input rewritten") << short_
                                  << QStringLiteral("the lossless rewrite has 2 of 3 pages");
    Answer unlocked = wholeCheck();
    unlocked.encryption = QStringLiteral("none");
    // An encryption of "none" in the check of the input's rewrite makes it unusable.
    QTest::newRow("its encryption lost")
        << QStringLiteral("input rewritten") << unlocked
        << QStringLiteral("the lossless rewrite would have lost the encryption and permissions");
    Answer otherText = wholeCheck();
    // The third word differs from the input's a, b, c.
    otherText.text = QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("x")};
    QTest::newRow("other words") << restored << otherText << TextChangedReason();
    Answer black = wholeCheck();
    black.text = QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    // The words match, so the black page 1 alone is the reason.
    black.blackPage = 1;
    QTest::newRow("a page Ghostscript turns black")
        << restored << black << BlackInGhostscriptReason(1);
}

void TestJobCandidates::unusableReason()
{
    QFETCH(QString, recipe);
    QFETCH(Answer, check);
    QFETCH(QString, reason);
    InputFacts input;
    input.pageCount = kPages;
    // The input's words, against which each check's text is held.
    input.text = QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    QCOMPARE(UnusableReason(JobRecipes().at(RecipeIndex(recipe)), input, check), reason);
}

void TestJobCandidates::endOfChoice_data()
{
    QTest::addColumn<int>("best");
    QTest::addColumn<QString>("choiceReason");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QString>("keptAsIs");
    QTest::addColumn<bool>("cutShort");
    QTest::addColumn<qint64>("target");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("reason");
    const int reduced = int(JobOutcome::Reduced);
    const int kept = int(JobOutcome::Kept);
    const QString pages = QStringLiteral("Ghostscript's output has 2 of 3 pages");
    const QString bound = QStringLiteral("the last steps took too long");
    const QString missed = TargetMissedReason(500, 600);
    // A best other than 0 is reduced; with no reason and no target there is nothing to say.
    QTest::newRow("reduced") << 3 << QString() << true << QString() << false << qint64(0) << reduced
                             << QString();
    QTest::newRow("reduced, saying why a smaller one is not kept")
        << 1 << pages << true << QString() << false << qint64(0) << reduced << pages;
    // Best 0, the input, is kept, and with no reason given the job says nothing smaller was
    // possible.
    QTest::newRow("the input: nothing smaller")
        << 0 << QString() << true << QString() << false << qint64(0) << kept
        << QStringLiteral("nothing smaller was possible");
    QTest::newRow("the input, saying why")
        << 0 << pages << true << QString() << false << qint64(0) << kept << pages;
    // A reason for keeping the input as it is comes out as the job's reason.
    QTest::newRow("the input as it is: signed")
        << 0 << QString() << true << SignedReason() << false << qint64(0) << kept << SignedReason();
    // Cut short with the input chosen, the reason is the one passed for the bound.
    QTest::newRow("the input: cut short at the bound")
        << 0 << QString() << true << QString() << true << qint64(0) << kept << bound;
    // The kept result is 600 bytes against a target of 500, so the missed target replaces the
    // choice's own reason.
    QTest::newRow("reduced, larger than the target")
        << 3 << pages << true << QString() << false << qint64(500) << reduced << missed;
    QTest::newRow("the input, larger than the target")
        << 0 << QString() << true << QString() << false << qint64(500) << kept << missed;
    // A target of 600 equals the result's 600 bytes, so it fits and nothing is said.
    QTest::newRow("fits the target")
        << 3 << QString() << true << QString() << false << qint64(600) << reduced << QString();
    // Cut short, the missed target of 500 is not reported.
    QTest::newRow("cut short: no word of the target")
        << 3 << QString() << true << QString() << true << qint64(500) << reduced << QString();
    // The signed reason wins over the missed target.
    QTest::newRow("signed: no word of the target")
        << 0 << QString() << true << SignedReason() << false << qint64(500) << kept
        << SignedReason();
    // Without the holding copy the job fails, even with a best of 3.
    QTest::newRow("the holding copy not made")
        << 3 << QString() << false << QString() << false << qint64(0) << int(JobOutcome::Failed)
        << QStringLiteral("no usable result");
}

void TestJobCandidates::endOfChoice()
{
    QFETCH(int, best);
    QFETCH(QString, choiceReason);
    QFETCH(bool, kept);
    QFETCH(QString, keptAsIs);
    QFETCH(bool, cutShort);
    QFETCH(qint64, target);
    QFETCH(int, outcome);
    QFETCH(QString, reason);
    // The holding copy is 600 bytes when kept and 0 when not; the bound's reason is the same for
    // every row.
    const JobEnd end = EndOfChoice({best, choiceReason}, kept, kept ? 600 : 0, keptAsIs, cutShort,
                                   QStringLiteral("the last steps took too long"), target);
    QCOMPARE(int(end.outcome), outcome);
    QCOMPARE(end.reason, reason);
}

void TestJobCandidates::inputCheckFailure_data()
{
    QTest::addColumn<Answer>("check");
    QTest::addColumn<QString>("helperBroken");
    QTest::addColumn<QString>("reason");
    const QString broken = QStringLiteral("tollhaven-squeeze could not be started (gone)");
    // The helper's own reason is passed on as it is.
    QTest::newRow("needs a password")
        << HelperProtocol::Failed(0, Failure::NeedsPassword, "needs a password") << QString()
        << QStringLiteral("needs a password");
    // Even with the helper named broken, an Unreadable answer keeps its own reason.
    QTest::newRow("cannot be read") << HelperProtocol::Failed(0, Failure::Unreadable, "not a PDF")
                                    << broken << QStringLiteral("not a PDF");
    // Not the helper's own word: the document made it crash.
    QTest::newRow("the helper ended")
        << HelperProtocol::Failed(0, Failure::HelperEnded, "the helper ended") << QString()
        << QStringLiteral("could not be read: its structure made the reader fail");
    // HelperEnded with the helper reported broken says the input could not be checked, followed by
    // the broken text.
    QTest::newRow("the helper never started")
        << HelperProtocol::Failed(0, Failure::HelperEnded, broken) << broken
        << QStringLiteral("could not be checked: ") + broken;
}

void TestJobCandidates::inputCheckFailure()
{
    QFETCH(Answer, check);
    QFETCH(QString, helperBroken);
    QFETCH(QString, reason);
    QCOMPARE(InputCheckFailure(check, helperBroken), reason);
}

QTEST_GUILESS_MAIN(TestJobCandidates)
#include "tst_jobcandidates.moc"
