// SPDX-License-Identifier: GPL-3.0-or-later
// How a job's processes are set up, in a real run folder: what each may read
// and write, its limits, and what the helper is asked for each candidate.
#include "reduce/JobProcesses.h"
#include "reduce/WorkArea.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// One mebibyte, 2^20 = 1,048,576 bytes, the unit for the file-size and memory bounds checked
// below.
constexpr qint64 kMiB = qint64(1) << 20;

// Gives each test a fresh temporary folder and a RunFolder over it. `temp` is declared first, so
// it is built before `run` takes its path, and `run` is destroyed before the folder is removed.
struct Fixture
{
    QTemporaryDir temp;
    std::unique_ptr<RunFolder> run = std::make_unique<RunFolder>(temp.path());
};

// Every test reads the program folder /opt/tollhaven, which rules() expects to be readable in both
// rows. The expected CPU bounds in rules_data, 100 and 135 seconds, are each ten seconds above the
// 90s and 125s given here. A memory of 0 leaves the memory bound to be worked out as a share, as
// memory_data shows.
JobProcesses::Limits limits(qint64 memory, int jobsAtOnce = 2)
{
    return {QStringLiteral("/opt/tollhaven"), jobsAtOnce, memory, 90s, 125s};
}

// A request as the helper reads it.
QByteArray line(const std::optional<HelperProtocol::What>& what)
{
    // A missing request becomes the literal "none", so a row can expect that nothing is asked.
    // Otherwise the request is written with ToLine, with 0 as its first field in every row.
    return what ? HelperProtocol::ToLine({0, *what}) : QByteArray("none");
}

} // namespace

// Each slot with a _data twin runs once for every row that twin adds.
class TestJobProcesses : public QObject
{
    Q_OBJECT

private slots:
    void rules_data();
    void rules();
    void memory_data();
    void memory();
    void ghostscriptOutput_becomesItsCandidate_data();
    void ghostscriptOutput_becomesItsCandidate();
    void request_data();
    void request();
};

// Both rows are for job 3. Paths are relative to the run folder. The Ghostscript row must read its
// own support files but neither job 3's folder itself nor another job's input.
void TestJobProcesses::rules_data()
{
    QTest::addColumn<bool>("ghostscript");
    QTest::addColumn<QString>("writable"); // in the run folder
    QTest::addColumn<QStringList>("readable");
    QTest::addColumn<QStringList>("notReadable");
    QTest::addColumn<int>("cpuSeconds");
    // Ghostscript never writes where the job's private copy or candidates lie.
    QTest::newRow("Ghostscript") << true << "gs-3"
                                 << QStringList{"job-3/input.pdf", "gs_init.ps", "libgs.so"}
                                 << QStringList{"job-3", "job-3/work", "job-2/input.pdf"} << 100;
    // The helper writes its candidates; its bound covers all its work.
    QTest::newRow("helper") << false << "job-3/work" << QStringList{"job-3/input.pdf"}
                            << QStringList{"gs_init.ps", "job-3", "job-2/input.pdf"} << 135;
}

// The same checks run for both kinds of process; only the writable folder, the readable list and
// the CPU bound differ between rows.
void TestJobProcesses::rules()
{
    QFETCH(bool, ghostscript);
    QFETCH(QString, writable);
    QFETCH(QStringList, readable);
    QFETCH(QStringList, notReadable);
    QFETCH(int, cpuSeconds);
    Fixture f;
    // The two extra names are the files that only the Ghostscript row expects to find readable.
    const JobProcesses processes(*f.run, {QStringLiteral("gs_init.ps"), QStringLiteral("libgs.so")},
                                 limits(0));
    // With a 10 MiB input, the expected file-size bound is 2 × 10 + 64 = 84 MiB.
    const qint64 size = 10 * kMiB;
    const ConfinementRules rules
        = ghostscript ? processes.ghostscriptRules(3, size) : processes.helperRules(3, size);
    // A trailing slash is added so that each relative name in the rows joins onto the run folder's
    // path.
    const QString run = f.run->path() + QLatin1Char('/');
    QCOMPARE(rules.writable, run + writable);
    for (const QString& name : std::as_const(readable))
        QVERIFY2(rules.readable.contains(run + name), qPrintable(name));
    for (const QString& name : std::as_const(notReadable))
        QVERIFY2(!rules.readable.contains(run + name), qPrintable(name));
    QVERIFY(rules.readable.contains(QStringLiteral("/opt/tollhaven")));
    // Twice the input, and a margin; no more.
    QCOMPARE(rules.fileSize, 2 * size + 64 * kMiB);
    // Above the engine's own bound, which ends it first and says why.
    QCOMPARE(rules.cpuSeconds, cpuSeconds);
}

// An explicit limit passes through unchanged, whatever the number of jobs. A zero limit becomes
// physical memory divided by 2 × jobs + 1, clamped to 1–8 GiB. For example, 16 GiB with 2 jobs
// gives 16/5 ≈ 3.2 GiB, while 32 GiB with 1 job gives 10.7 GiB, which is clamped to 8 GiB.
void TestJobProcesses::memory_data()
{
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<int>("jobsAtOnce");
    QTest::addColumn<qint64>("space");
    // The 3 MiB limit is expected back as it is, even with 4 jobs at once.
    QTest::newRow("set") << 3 * kMiB << 4 << 3 * kMiB;
    // A Ghostscript and a helper for each job at once share the machine's
    // memory with everything else, from 1 to 8 GiB each.
    const qint64 physical = qint64(::sysconf(_SC_PHYS_PAGES)) * ::sysconf(_SC_PAGESIZE);
    for (const int jobs : {1, 2, 8})
        QTest::addRow("a share, %d at once", jobs)
            << qint64(0) << jobs << std::clamp(physical / (2 * jobs + 1), 1024 * kMiB, 8192 * kMiB);
}

// Only Ghostscript's address-space bound is checked, for job 0 with a 1 MiB input.
void TestJobProcesses::memory()
{
    QFETCH(qint64, limit);
    QFETCH(int, jobsAtOnce);
    QFETCH(qint64, space);
    Fixture f;
    const JobProcesses processes(*f.run, {}, limits(limit, jobsAtOnce));
    QCOMPARE(processes.ghostscriptRules(0, kMiB).addressSpace, space);
}

void TestJobProcesses::ghostscriptOutput_becomesItsCandidate_data()
{
    QTest::addColumn<bool>("wrote");
    QTest::newRow("wrote its output") << true;
    QTest::newRow("wrote nothing") << false;
}

// Ghostscript's output folder and the job's work folder both have to exist before
// takeGhostscriptOutput is called.
void TestJobProcesses::ghostscriptOutput_becomesItsCandidate()
{
    QFETCH(bool, wrote);
    Fixture f;
    const JobProcesses processes(*f.run, {}, limits(0));
    QVERIFY(QDir().mkpath(f.run->ghostscript(1)));
    QVERIFY(QDir().mkpath(f.run->jobWork(1)));
    if (wrote) {
        QFile output(f.run->ghostscript(1) + QStringLiteral("/reduced.pdf"));
        QVERIFY(output.open(QIODevice::WriteOnly));
        // "%PDF-1.7" is 8 bytes, the size the candidate is expected to have afterwards.
        output.write("%PDF-1.7");
    }
    // The return value tells whether Ghostscript left any output.
    QCOMPARE(processes.takeGhostscriptOutput(1), wrote);
    const QString candidate = processes.candidate(1, RecipeIndex(Recipe::Step::Ghostscript));
    QCOMPARE(candidate, f.run->jobWork(1) + QStringLiteral("/gs.pdf"));
    // QFileInfo gives 0 for a file that does not exist, so the "wrote nothing" row passes whether
    // gs.pdf is missing or empty.
    QCOMPARE(QFileInfo(candidate).size(), wrote ? 8 : 0);
}

// A beat of -1 is used in every row except the input's rewrite, whose 790 turns up as the
// Rewrite's third field.
void TestJobProcesses::request_data()
{
    QTest::addColumn<QString>("recipe");
    QTest::addColumn<bool>("make");
    QTest::addColumn<qint64>("beat");
    QTest::addColumn<QByteArray>("request");
    // Names are the helper's, from the job's work folder.
    QTest::newRow("check, with text") << "Ghostscript restored" << false << qint64(-1)
                                      << line(HelperProtocol::Check{"gs.restored.pdf", true});
    QTest::newRow("the input's rewrite, to beat")
        << "input rewritten" << true << qint64(790)
        << line(HelperProtocol::Rewrite{"../input.pdf", "input.rewritten.pdf", 790});
    QTest::newRow("restore onto Ghostscript's output")
        << "Ghostscript restored" << true << qint64(-1)
        << line(HelperProtocol::Restore{"../input.pdf", "gs.pdf", "gs.restored.pdf"});
    QTest::newRow("rewrite of the restored output")
        << "Ghostscript rewritten" << true << qint64(-1)
        << line(HelperProtocol::Rewrite{"gs.restored.pdf", "gs.rewritten.pdf", -1});
    // request gives no value for the Ghostscript step, and line turns that into "none".
    QTest::newRow("Ghostscript's own is never asked for")
        << "Ghostscript" << true << qint64(-1) << QByteArray("none");
}

// request is called on the class, with no run folder; it depends only on the Next it is given.
void TestJobProcesses::request()
{
    QFETCH(QString, recipe);
    QFETCH(bool, make);
    QFETCH(qint64, beat);
    QFETCH(QByteArray, request);
    JobCandidates::Next next;
    next.recipe = RecipeIndex(recipe);
    next.make = make;
    // Only the checking row has make false, so only it sets text; that is the `true` in its
    // expected Check.
    next.text = !make;
    next.beat = beat;
    QCOMPARE(line(JobProcesses::request(next)), request);
}

QTEST_GUILESS_MAIN(TestJobProcesses)
#include "tst_jobprocesses.moc"
