// SPDX-License-Identifier: GPL-3.0-or-later
// A job under way and its helper's answers, without a helper: each answer is
// matched to the request it answers and told to the job's candidates, whose
// files lie in a temporary folder; and the result the job ends with, whose
// holding copy stays only where the result keeps it.
#include "reduce/ActiveJob.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using HelperProtocol::Answer;
using HelperProtocol::Failure;

// Declaring these types lets them serve as QTest columns and QFETCH targets.
Q_DECLARE_METATYPE(HelperProtocol::Failure)
Q_DECLARE_METATYPE(JobCandidates::State)
Q_DECLARE_METATYPE(JobOutcome)

namespace {

// Byte size of the input, used both for its copy among the candidates and as the size before
// reduction.
constexpr int kInput = 1000;

} // namespace

class TestActiveJob : public QObject
{
    Q_OBJECT

private slots:
    void answered_data();
    void answered();
    void tellCandidates_data();
    void tellCandidates();
    void end_data();
    void end();
};

void TestActiveJob::answered_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("known");
    QTest::newRow("an open request") << 1 << true;
    // Nothing of an answer to no open request counts, its time neither.
    QTest::newRow("no such request") << 7 << false;
    // Only ticket 1 is ever opened, so ids 2 and 7 are both unknown to the job.
    QTest::newRow("answered already") << 2 << false;
}

void TestActiveJob::answered()
{
    QFETCH(int, id);
    QFETCH(bool, known);
    ActiveJob job(0, {}, JobResult());
    // Ticket 1 is open for recipe 3 with its second field set, which the returned ticket must
    // report as make.
    job.tickets[1] = {false, true, 3};
    Answer answer;
    answer.id = id;
    answer.cpu = {{QStringLiteral("restore"), 12.5}, {QStringLiteral("elsewhere"), 4.0}};
    // A known id gives the ticket back and closes it, so the same answer a second time gives
    // nothing.
    const std::optional<ActiveJob::Ticket> ticket = job.answered(answer);
    QCOMPARE(ticket.has_value(), known);
    if (known) {
        QCOMPARE(ticket->recipe, 3);
        QVERIFY(ticket->make);
        // Asked once, answered once.
        QVERIFY(!job.answered(answer));
    }
    // The 12.5 CPU seconds of the "restore" phase are added only for a known ticket; an unknown
    // one leaves the count at 0.
    QCOMPARE(job.result.cpu.value(QStringLiteral("restore")), known ? 12.5 : 0.0);
    // Only the helper's own phases are counted.
    QVERIFY(!job.result.cpu.contains(QStringLiteral("elsewhere")));
}

void TestActiveJob::tellCandidates_data()
{
    QTest::addColumn<bool>("make");
    QTest::addColumn<bool>("there");
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<bool>("timedOut");
    QTest::addColumn<JobCandidates::State>("state");
    QTest::addColumn<bool>("cutShort");
    // Each row gives what the ticket asked for, whether the helper's file exists, how the answer
    // failed and whether the job hit its time bound, then the candidate's expected state and
    // whether the candidates end up cut short.
    QTest::newRow("made") << true << true << Failure::None << false << JobCandidates::State::Made
                          << false;
    // The helper's word alone does not make a file.
    QTest::newRow("made, but no file")
        << true << false << Failure::None << false << JobCandidates::State::Absent << false;
    QTest::newRow("checked") << false << true << Failure::None << false
                             << JobCandidates::State::Judged << false;
    // Ended at the bound, the helper said nothing of the candidate.
    QTest::newRow("ended at the bound")
        << true << false << Failure::GaveUp << true << JobCandidates::State::Absent << true;
    QTest::newRow("the helper ended by itself")
        << true << false << Failure::HelperEnded << false << JobCandidates::State::Absent << false;
}

void TestActiveJob::tellCandidates()
{
    QFETCH(bool, make);
    QFETCH(bool, there);
    QFETCH(Failure, failure);
    QFETCH(bool, timedOut);
    QFETCH(JobCandidates::State, state);
    QFETCH(bool, cutShort);
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("gs.restored.pdf"));
    ActiveJob job(0, {}, JobResult());
    job.input.pageCount = 3;
    // The copied 1000-byte input and Ghostscript's 400-byte output leave exactly one candidate to
    // work on next: the restored one.
    job.candidates.emplace(kInput, true);
    job.candidates->inputCopied(kInput);
    job.candidates->madeOutside(RecipeIndex(Recipe::Step::Ghostscript), 400, QString());
    const int restored = RecipeIndex(QStringLiteral("Ghostscript restored"));
    QCOMPARE(job.candidates->next().size(), 1);
    if (!make) {
        // A check row needs the restored candidate made already; after made(), next() again yields
        // one item, the check.
        job.candidates->made(restored, Answer(), true);
        QCOMPARE(job.candidates->next().size(), 1);
    }
    if (there) {
        QFile written(file);
        QVERIFY(written.open(QIODevice::WriteOnly));
        // 300 bytes, which a judged candidate must report as its size.
        written.write(QByteArray(300, 'x'));
    }
    job.timedOut = timedOut;
    // Failed builds an answer carrying the failure; its page count of 3 matches the input's.
    Answer answer = failure == Failure::None ? Answer() : HelperProtocol::Failed(0, failure, "x");
    answer.pages = 3;

    job.tellCandidates({false, make, restored}, answer, file);
    QCOMPARE(job.candidates->state(restored), state);
    // Only the job that timed out is cut short; a helper that ended by itself is not.
    QCOMPARE(job.candidates->cutShort(), cutShort);
    if (state == JobCandidates::State::Judged)
        QCOMPARE(job.candidates->reports().at(restored).size, 300);
}

void TestActiveJob::end_data()
{
    QTest::addColumn<JobOutcome>("outcome");
    QTest::addColumn<bool>("keeps");
    // Reduced and kept jobs keep their holding copy and their size after; failed and skipped ones
    // lose both.
    QTest::newRow("reduced") << JobOutcome::Reduced << true;
    QTest::newRow("kept") << JobOutcome::Kept << true;
    QTest::newRow("failed") << JobOutcome::Failed << false;
    QTest::newRow("skipped") << JobOutcome::Skipped << false;
}

void TestActiveJob::end()
{
    QFETCH(JobOutcome, outcome);
    QFETCH(bool, keeps);
    QTemporaryDir folder;
    JobResult before;
    before.index = 2;
    before.sizeBefore = kInput;
    before.cpu[QStringLiteral("copy")] = 3.0;
    ActiveJob job(2, {}, before);
    job.holding = folder.filePath(QStringLiteral("holding.pdf"));
    QFile holding(job.holding);
    QVERIFY(holding.open(QIODevice::WriteOnly));
    // An empty holding file is made so that whether end() leaves it or removes it can be seen.
    holding.close();

    const JobResult result = job.end(outcome, QStringLiteral("why"), 600);
    QCOMPARE(result.index, 2);
    QCOMPARE(result.outcome, outcome);
    QCOMPARE(result.reason, QStringLiteral("why"));
    QCOMPARE(result.sizeBefore, kInput);
    // What the result held before end() carries through unchanged.
    QCOMPARE(result.cpu.value(QStringLiteral("copy")), 3.0);
    QCOMPARE(result.holding, keeps ? job.holding : QString());
    // The 600 bytes passed to end() count only when the holding copy is kept.
    QCOMPARE(result.sizeAfter, keeps ? 600 : 0);
    QCOMPARE(QFile::exists(job.holding), keeps);
}

QTEST_GUILESS_MAIN(TestActiveJob)
#include "tst_activejob.moc"
