// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/HelperProtocol.h"
#include "reduce/ReductionEngine.h"
#include "reduce/WorkArea.h"
#include "support/CorePdf.h"
#include "support/FakeProgramFolder.h"
#include "support/TestFiles.h"
#include "support/TreeMaker.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>
#include <qpdf/QPDF.hh>

#include <memory>
#include <optional>
#include <sys/stat.h>
#include <variant>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Tests of the reduction engine, each driving a real run against a program folder whose
// Ghostscript is a shell script that either passes through to the system gs or misbehaves on
// purpose. Every test builds an EngineFixture, which points TEMP at a private folder and writes
// the gs wrapper and inputs, then starts a run and waits for runFinished through a QSignalSpy.
// Outcomes are then read from engine.results(), one per job in job order, and checked for outcome,
// reason text, page counts and which files and processes are left behind. kRunLimitMs bounds each
// wait on a run to two minutes.
constexpr int kRunLimitMs = 120000;

// The width of a document's first page, in points: tells an A4 document
// (595) from a Letter one (612).
int firstPageWidth(const QString& path)
{
    QPDF pdf;
    pdf.processFile(QFile::encodeName(path).constData());
    QPDFObjectHandle page = pdf.getAllPages().at(0);
    // MediaBox is [llx lly urx ury]; item 2, the upper-right x, is read as the width, which holds
    // for boxes that start at x 0, and getIntValueAsInt expects an integer there.
    return page.getKey("/MediaBox").getArrayItem(2).getIntValueAsInt();
}

// Whether this process holds the file open.
bool openHere(const QString& file)
{
    // Resolves symlinks so the path compares equal to what the /proc descriptor links point at.
    const QString target = QFileInfo(file).canonicalFilePath();
    const QString fds = QStringLiteral("/proc/self/fd");
    // Each entry of /proc/self/fd is a symlink named by a descriptor number; QDir::System also
    // lists links that point nowhere on disk, such as sockets and pipes.
    for (const QString& fd : QDir(fds).entryList(QDir::Files | QDir::System)) {
        if (QFile::symLinkTarget(fds + QLatin1Char('/') + fd) == target)
            return true;
    }
    return false;
}

// A private temporary folder, inputs, and a program folder whose Ghostscript
// is the real one unless the test gives a script of its own; "@LOGS@" in the
// script names a folder it can leave notes in.
struct EngineFixture
{
    // An empty script gives a wrapper that execs the gs found on PATH with the same arguments.
    explicit EngineFixture(const QByteArray& gsScript = QByteArray())
    {
        // Set before any engine exists, so runs made with this fixture take their temporary
        // folders from this fixture's own folder.
        qputenv("TEMP", temp.path().toLocal8Bit());
        // The script is copied before "@LOGS@" is replaced, since the argument is const.
        program.writeExecutable(QStringLiteral("ps/gs"),
                                gsScript.isEmpty() ? QByteArray("#!/bin/sh\nexec gs \"$@\"\n")
                                                   : QByteArray(gsScript).replace(
                                                       "@LOGS@", QFile::encodeName(logs.path())));
    }
    // TEMP is removed, not restored to any earlier value.
    ~EngineFixture() { qunsetenv("TEMP"); }

    // Only the program folder and the number of parallel slots are set; every other setting keeps
    // its default.
    ReductionEngine::Settings settings(int jobs) const
    {
        ReductionEngine::Settings settings;
        settings.programFolder = program.path();
        settings.jobs = jobs;
        return settings;
    }
    QString input(const QString& name) const { return inputs.path(name); }
    // qFatal aborts the whole test binary, not just the current test, when the sample is missing.
    void copySample(const QString& name) const
    {
        if (!QFile::copy(QStringLiteral(TOLLHAVEN_BUILD_PROGRAM_FOLDER "/Samples/") + name,
                         input(name)))
            qFatal("cannot copy the sample %s", qPrintable(name));
    }
    // Every job asks for the "screen" preset.
    QList<ReductionJob> jobs(const QStringList& names) const
    {
        QList<ReductionJob> list;
        for (const QString& name : names)
            list.append({input(name), QStringLiteral("screen")});
        return list;
    }
    // Starts a run and waits for its end; false when it never ended.
    static bool run(ReductionEngine& engine, const QList<ReductionJob>& jobs)
    {
        // The spy exists before start(), so a runFinished emitted during start() is still counted.
        QSignalSpy finished(&engine, &ReductionEngine::runFinished);
        if (!engine.start(jobs).started())
            return false;
        return finished.wait(kRunLimitMs);
    }

    // The folder TEMP points at while the fixture lives.
    TreeMaker temp;
    TreeMaker logs;
    FakeProgramFolder program;
    TreeMaker inputs;
};

} // namespace

// Each slot is one test; a slot with a _data twin runs once per row that the twin adds.
class TestEngine : public QObject
{
    Q_OBJECT

private slots:
    void resultsAreInJobOrder_whenJobsEndOutOfOrder();
    void twoEnginesInOneTemp_keepTheirOwnDocuments();
    void badInputs_failWithTheirReason_othersReduce();
    void outputWithOtherPageCount_isNeverKept_data();
    void outputWithOtherPageCount_isNeverKept();
    void endlessGhostscript_isStoppedAtItsBound();
    void ghostscriptThatMetErrors_givesNoCandidate_data();
    void ghostscriptThatMetErrors_givesNoCandidate();
    void ghostscriptThatFails_keepsTheInputOrItsRewrite_data();
    void ghostscriptThatFails_keepsTheInputOrItsRewrite();
    void inputRewrite_isAskedToBeatTheSmallestWholeCandidate();
    void pageProgress_followsGhostscript();
    void helperThatCannotStart_failsFast_saysSoOnce();
    void helperPastItsBound_keepsTheInput_andSaysWhy();
    void stop_endsEveryProcess_andRunsNoFurtherJob();
    void stop_duringACopy_endsTheCopyThere();
    void eachGhostscript_getsAFreshFolder_goneWhenItEnds();
    void privateFolderRenamedAway_getsNothingOfTheRun();
};

void TestEngine::resultsAreInJobOrder_whenJobsEndOutOfOrder()
{
    // Ghostscript holds a Letter-sized document until the test lets it go;
    // unconfined, since a confined one starts no process to wait with.
    Unconfined unconfined;
    // The job's copy is read as current.pdf in gs's working folder; only the Letter document (612
    // by 792) loops until a file named "go" appears in the logs folder.
    EngineFixture f("#!/bin/sh\nif grep -q '612 792' current.pdf; then\n"
                    "  while [ ! -e @LOGS@/go ]; do sleep 0.05; done\nfi\nexec gs \"$@\"\n");
    MakePlainPdf(f.input(QStringLiteral("slow.pdf")), 1, 612, 792);
    MakePlainPdf(f.input(QStringLiteral("two.pdf")), 2);
    MakePlainPdf(f.input(QStringLiteral("three.pdf")), 3);
    // Two slots, so jobs 1 and 2 can run in the second slot while job 0 is held in the first.
    ReductionEngine engine(f.settings(2));
    QSignalSpy finished(&engine, &ReductionEngine::jobFinished);
    QSignalSpy done(&engine, &ReductionEngine::runFinished);

    QVERIFY(engine.start(f.jobs({"slow.pdf", "two.pdf", "three.pdf"})).started());
    // The other slot takes the later jobs while the first is held.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, kRunLimitMs);
    // Creating the file ends the held script's loop and lets it exec the real gs.
    WriteFile(f.logs.path(QStringLiteral("go")), QByteArray());
    QVERIFY(done.wait(kRunLimitMs));

    QList<int> order;
    // The first argument of jobFinished carries the JobResult.
    for (const QList<QVariant>& signal : std::as_const(finished))
        order << signal.at(0).value<JobResult>().index;
    // Signals came in the order the jobs ended, 1, 2, 0, while results() below is still in job
    // order.
    QCOMPARE(order, (QList<int>{1, 2, 0}));
    const QList<JobResult>& results = engine.results();
    QCOMPARE(results.size(), 3);
    const QList<int> pages{1, 2, 3};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(results[i].index, i);
        QVERIFY2(results[i].hasResult(), qPrintable(results[i].reason));
        // The inputs were made with 1, 2 and 3 pages, so each result has the page count of its own
        // input.
        QCOMPARE(PageCount(results[i].holding), pages[i]);
        QCOMPARE(results[i].sizeBefore, QFileInfo(results[i].input).size());
        QCOMPARE(results[i].sizeAfter, QFileInfo(results[i].holding).size());
    }
    // The held job's result is the Letter document, so no result was moved into another job's
    // place.
    QCOMPARE(firstPageWidth(results[0].holding), 612);
}

void TestEngine::twoEnginesInOneTemp_keepTheirOwnDocuments()
{
    EngineFixture f;
    // Left by a crash: no run holds it.
    const QString stale = ProgramTempFolder() + QStringLiteral("/run-crashed");
    QVERIFY(QDir().mkpath(stale + QStringLiteral("/gs-0")));
    QStringList a4;
    QStringList letter;
    for (int i = 0; i < 6; ++i) {
        a4 << QStringLiteral("a4-%1.pdf").arg(i);
        letter << QStringLiteral("letter-%1.pdf").arg(i);
        MakePlainPdf(f.input(a4.last()), 2);
        MakePlainPdf(f.input(letter.last()), 2, 612, 792);
    }
    ReductionEngine first(f.settings(2));
    ReductionEngine second(f.settings(2));
    QSignalSpy firstDone(&first, &ReductionEngine::runFinished);
    QSignalSpy secondDone(&second, &ReductionEngine::runFinished);

    QVERIFY(first.start(f.jobs(a4)).started());
    QVERIFY(second.start(f.jobs(letter)).started());
    // Starting a run has already removed the stale folder.
    QVERIFY(!QFileInfo::exists(stale));
    QVERIFY(first.runFolder() != second.runFolder());
    QVERIFY(firstDone.wait(kRunLimitMs));
    // The second run may have ended while the test waited on the first, so its count is checked
    // before waiting.
    QVERIFY(secondDone.count() == 1 || secondDone.wait(kRunLimitMs));

    // Inputs made without a size are A4 (595 points wide) and the others Letter (612), so each
    // engine's results must all have its own width.
    for (const auto& [engine, width] : {std::pair{&first, 595}, std::pair{&second, 612}}) {
        QCOMPARE(engine->results().size(), 6);
        for (const JobResult& result : engine->results()) {
            QVERIFY2(result.hasResult(), qPrintable(result.reason));
            QCOMPARE(firstPageWidth(result.holding), width);
        }
    }
    // Only the holding copies stay, in the folder of the run that made them.
    const QStringList left = FilesBelow(ProgramTempFolder());
    // 6 jobs in each of 2 engines leave 12 holding copies, and nothing else is left below the
    // temporary folder.
    QCOMPARE(left.size(), 12);
    for (const QString& name : left)
        QVERIFY2(QFileInfo(name).fileName().startsWith(QLatin1String("ocarrick")),
                 qPrintable(name));
}

void TestEngine::badInputs_failWithTheirReason_othersReduce()
{
    EngineFixture f;
    MakePlainPdf(f.input(QStringLiteral("good.pdf")), 3);
    MakeEncryptedPdf(f.input(QStringLiteral("good.pdf")), f.input(QStringLiteral("locked.pdf")),
                     QStringLiteral("secret"));
    // Keeps a third of the good file's bytes.
    MakeTruncatedCopy(f.input(QStringLiteral("good.pdf")), f.input(QStringLiteral("cut.pdf")),
                      QFileInfo(f.input(QStringLiteral("good.pdf"))).size() / 3);
    // A FIFO, which has no end to read; the engine is expected to refuse it as not a regular file.
    QVERIFY(::mkfifo(QFile::encodeName(f.input(QStringLiteral("pipe.pdf"))).constData(), 0600)
            == 0);
    QVERIFY(QDir().mkdir(f.input(QStringLiteral("folder.pdf"))));
    // A large file of random bytes costs its own job only.
    QFile noise(f.input(QStringLiteral("noise.pdf")));
    QVERIFY(noise.open(QIODevice::WriteOnly));
    // One MiB per block, written 100 times, about 100 MiB in all.
    QByteArray block(1 << 20, '\0');
    for (int i = 0; i < 100; ++i) {
        // fillRange fills quint32 words, so the count is bytes divided by 4: 262144 words per
        // block.
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(block.data()),
                                              block.size() / 4);
        noise.write(block);
    }
    noise.close();
    WriteFile(f.input(QStringLiteral("text.pdf")), "Dear reader, this is not a PDF.\n");
    // Paired by position with the reasons below; an empty reason means the job is expected to
    // reduce.
    const QStringList names{"pipe.pdf", "good.pdf",   "noise.pdf", "locked.pdf",
                            "cut.pdf",  "folder.pdf", "text.pdf",  "missing.pdf"};
    // Each reason is checked as a prefix, since "damaged: " and "could not be opened: " are
    // followed by a detail.
    const QStringList reasons{"not a regular file", "",
                              "not a PDF file",     "needs a password",
                              "damaged: ",          "is a folder",
                              "not a PDF file",     "could not be opened: "};
    ReductionEngine engine(f.settings(2));

    QVERIFY(f.run(engine, f.jobs(names)));

    for (int i = 0; i < names.size(); ++i) {
        const JobResult& result = engine.results().at(i);
        if (reasons[i].isEmpty()) {
            QVERIFY2(result.outcome == JobOutcome::Reduced, qPrintable(result.reason));
            continue;
        }
        QCOMPARE(result.outcome, JobOutcome::Failed);
        QVERIFY2(result.reason.startsWith(reasons[i]), qPrintable(names[i] + ": " + result.reason));
        // A failed job has no holding copy.
        QVERIFY(result.holding.isEmpty());
    }
}

void TestEngine::outputWithOtherPageCount_isNeverKept_data()
{
    QTest::addColumn<QByteArray>("gsScript");
    QTest::addColumn<QString>("reason");
    // -dLastPage=1 makes gs write only page 1 of the 3.
    QTest::newRow("fewer") << QByteArray("#!/bin/sh\nexec gs -dLastPage=1 \"$@\"\n")
                           << "Ghostscript's output has 1 of 3 pages";
    // The input read twice.
    QTest::newRow("more") << QByteArray("#!/bin/sh\nexec gs \"$@\" current.pdf\n")
                          << "Ghostscript's output has 6 of 3 pages";
}

void TestEngine::outputWithOtherPageCount_isNeverKept()
{
    QFETCH(QByteArray, gsScript);
    QFETCH(QString, reason);
    EngineFixture f(gsScript);
    MakePlainPdf(f.input(QStringLiteral("three.pdf")), 3);
    ReductionEngine::Settings settings = f.settings(1);
    // With the lossless rewrite off, no rewritten input competes with the input itself.
    settings.losslessSqueeze = false;
    ReductionEngine engine(settings);

    QVERIFY(f.run(engine, f.jobs({"three.pdf"})));

    // The input itself is the one whole candidate left.
    const JobResult& result = engine.results().at(0);
    QCOMPARE(result.outcome, JobOutcome::Kept);
    QCOMPARE(result.reason, reason);
    // Kept means the holding copy is byte for byte the input.
    QCOMPARE(ReadFile(result.holding), ReadFile(f.input(QStringLiteral("three.pdf"))));
}

void TestEngine::endlessGhostscript_isStoppedAtItsBound()
{
    // Its bound counts processor time: one that works without end.
    EngineFixture f("#!/bin/sh\nwhile :; do :; done\n");
    MakePlainPdf(f.input(QStringLiteral("a.pdf")), 1);
    ReductionEngine::Settings settings = f.settings(1);
    settings.jobTimeLimit = 2s;
    ReductionEngine engine(settings);
    QSignalSpy done(&engine, &ReductionEngine::runFinished);
    QVERIFY(engine.start(f.jobs({"a.pdf"})).started());
    QStringList pids;
    // Processes are looked up while the run lives, since its gs-0 folder goes when the run ends;
    // the poll gives up after 30 s.
    QTRY_VERIFY_WITH_TIMEOUT(!(pids = ProcessesIn(engine.runFolder() + "/gs-0")).isEmpty(),
                             30000);
    QVERIFY(done.wait(kRunLimitMs));

    const JobResult& result = engine.results().at(0);
    QCOMPARE(result.outcome, JobOutcome::Failed);
    QCOMPARE(result.reason, QStringLiteral("timed out after 2 s"));
    // Each process seen in gs-0 must be gone within 10 s after the run ends.
    for (const QString& pid : std::as_const(pids))
        QTRY_VERIFY_WITH_TIMEOUT(!ProcessAlive(pid), 10000);
}

void TestEngine::stop_endsEveryProcess_andRunsNoFurtherJob()
{
    // Like Ghostscript, it leaves a file of its own in the temporary folder.
    EngineFixture f("#!/bin/sh\n: > \"$TMPDIR/gs_$$\"\nexec sleep 300\n");
    QStringList names;
    for (int i = 0; i < 4; ++i) {
        names << QStringLiteral("%1.pdf").arg(i);
        MakePlainPdf(f.input(names.last()), 1);
    }
    ReductionEngine engine(f.settings(2));
    QSignalSpy finished(&engine, &ReductionEngine::runFinished);
    QVERIFY(engine.start(f.jobs(names)).started());
    const QString runFolder = engine.runFolder();
    // Two slots, so two gs_ files mean both slots are running a script.
    QTRY_VERIFY_WITH_TIMEOUT(FilesBelow(runFolder).filter("gs_").size() == 2, 30000);
    // Its temporary files are in its own folder, and go with the run.
    QCOMPARE(FilesBelow(runFolder).filter(QRegularExpression("^gs-[01]/gs_")).size(), 2);
    const QStringList pids = ProcessesIn(runFolder + "/gs-0") + ProcessesIn(runFolder + "/gs-1");
    QVERIFY(!pids.isEmpty());

    // Ghostscript and the jobs' helpers alike.
    const QStringList everyone = ProcessesIn(runFolder);
    // More than the two scripts run in the folder, so helpers are counted too.
    QVERIFY(everyone.size() > 2);

    // By the time stop() returns, runFinished has been emitted, its first argument true.
    engine.stop();

    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toBool(), true);
    QVERIFY(!engine.isRunning());
    // All four jobs, including the two that never started, end as Stopped.
    for (const JobResult& result : engine.results())
        QCOMPARE(result.outcome, JobOutcome::Stopped);
    for (const QString& pid : std::as_const(pids))
        QTRY_VERIFY_WITH_TIMEOUT(!ProcessAlive(pid), 10000);
    for (const QString& pid : everyone)
        QTRY_VERIFY_WITH_TIMEOUT(!ProcessAlive(pid), 10000);
    QCOMPARE(FilesBelow(ProgramTempFolder()), QStringList());
    // No gs_ file, hidden or not, is left anywhere under the fixture's temporary folder.
    QDirIterator litter(f.temp.path(), {QStringLiteral("gs_*")}, QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
    QVERIFY(!litter.hasNext());
}

void TestEngine::stop_duringACopy_endsTheCopyThere()
{
    EngineFixture f;
    // Far more than is copied before the test can stop it; holes cost no
    // disk.
    const QString input = WriteFile(f.input(QStringLiteral("large.pdf")), "%PDF-1.4\n");
    // Grows the file to 1 GiB; the bytes past the header are a hole.
    QVERIFY(QFile::resize(input, qint64(1) << 30));
    auto engine = std::make_unique<ReductionEngine>(f.settings(1));
    QVERIFY(engine->start(f.jobs({"large.pdf"})).started());
    // Where the engine copies the job's input inside the run folder.
    const QString copy = engine->runFolder() + QStringLiteral("/job-0/input.pdf");
    // The copy has begun once it has any bytes.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(copy).size() > 0, 30000);
    // Another name keeps the copy once the run has removed it.
    const QString kept = f.temp.path(QStringLiteral("copy.pdf"));
    // A hard link keeps the copied bytes reachable after the run removes its own name for them.
    QVERIFY(::link(QFile::encodeName(copy).constData(), QFile::encodeName(kept).constData()) == 0);

    engine->stop();
    // Destroying the engine, after stop(), is what is waited on below.
    engine.reset();

    // The copy ends where it was when the input is let go.
    QTRY_VERIFY_WITH_TIMEOUT(!openHere(input), kRunLimitMs);
    QVERIFY(QFileInfo(kept).size() < QFileInfo(input).size());
}

void TestEngine::eachGhostscript_getsAFreshFolder_goneWhenItEnds()
{
    // Unconfined, so that Ghostscript can say where it ran; one slot, so that
    // both jobs take turns in it. Each leaves a file in its folder and says
    // whether it found one an earlier job left.
    Unconfined unconfined;
    // A file named "left" in the working folder would add a "shared" line; each script then leaves
    // one and logs its working folder.
    EngineFixture f("#!/bin/sh\n[ -e left ] && echo shared >> '@LOGS@/log'\n"
                    ": > left\npwd >> '@LOGS@/log'\nexec gs \"$@\"\n");
    MakePlainPdf(f.input(QStringLiteral("a.pdf")), 1);
    MakePlainPdf(f.input(QStringLiteral("b.pdf")), 2);
    ReductionEngine engine(f.settings(1));

    QVERIFY(f.run(engine, f.jobs({"a.pdf", "b.pdf"})));

    for (const JobResult& result : engine.results())
        QVERIFY2(result.hasResult(), qPrintable(result.reason));
    const QStringList folders
        = QString::fromUtf8(ReadFile(f.logs.path(QStringLiteral("log")))).split('\n', Qt::SkipEmptyParts);
    // Exactly two lines means two folders logged and no "shared" line, which would have made a
    // third.
    QCOMPARE(folders.size(), 2);
    // The two jobs ran in different folders even in the one slot.
    QVERIFY(folders.at(0) != folders.at(1));
    for (const QString& folder : folders)
        QVERIFY2(!QFileInfo::exists(folder), qPrintable(folder));
}

void TestEngine::privateFolderRenamedAway_getsNothingOfTheRun()
{
    EngineFixture f;
    MakePlainPdf(f.input(QStringLiteral("a.pdf")), 2);
    ReductionEngine engine(f.settings(1));
    QSignalSpy done(&engine, &ReductionEngine::runFinished);
    QVERIFY(engine.start(f.jobs({"a.pdf"})).started());

    // Someone moves the checked folder aside and puts another in its place.
    const QString moved = f.temp.path(QStringLiteral("moved"));
    // The folder is moved aside while the run is under way, and an empty one takes its name.
    QVERIFY(QDir().rename(ProgramTempFolder(), moved));
    QVERIFY(QDir().mkdir(ProgramTempFolder()));
    QVERIFY(done.wait(kRunLimitMs));

    const JobResult& result = engine.results().at(0);
    QVERIFY2(result.hasResult(), qPrintable(result.reason));
    QCOMPARE(PageCount(result.holding), 2);
    // Nothing of the run appears in the new folder.
    QVERIFY(QDir(ProgramTempFolder()).isEmpty());
    // Only one file ends up below the moved folder.
    QCOMPARE(FilesBelow(moved).size(), 1);
}

void TestEngine::ghostscriptThatMetErrors_givesNoCandidate_data()
{
    QTest::addColumn<QByteArray>("complaint");
    // Each complaint is printed by the wrapper to standard output before it execs the real gs.
    QTest::addColumn<QString>("reason"); // how it starts; empty when the output is kept
    const QByteArray summary = "The following errors were encountered at least once while "
                               "processing this file:\n";
    const QByteArray errors = "   **** This file had errors that were repaired or ignored.\n";
    QTest::newRow("errors, unnamed")
        << errors << QStringLiteral("Ghostscript reported errors in the file");
    QTest::newRow("a damaged image") << QByteArray("   **** Error: recoverable image error\n")
                                     << QStringLiteral("Ghostscript could not read an image");
    QTest::newRow("damaged content")
        << summary + "\tcircular reference to indirect object\n" + errors
        << QStringLiteral("Ghostscript met damage in the file's content");
    // What the structure carries is restored and checked anyway.
    QTest::newRow("structure only")
        << summary + "\tbad trailer dictionary\n\tName tree node missing required Limits entry\n"
               + errors
        << QString();
}

// With the rewrite off, the only fallback to a rejected gs output is the input itself; the
// structure-only row expects the output to be kept as Reduced.
void TestEngine::ghostscriptThatMetErrors_givesNoCandidate()
{
    // Its output may lack what it could not read, though it exits 0.
    QFETCH(QByteArray, complaint);
    QFETCH(QString, reason);
    // printf '%s' prints the complaint as given, without treating its backslashes or percent signs
    // as formats; its tabs are already tab bytes.
    EngineFixture f("#!/bin/sh\nprintf '%s' '" + complaint + "'\nexec gs \"$@\"\n");
    f.copySample(QStringLiteral("Scanned-Letter.pdf"));
    ReductionEngine::Settings settings = f.settings(1);
    settings.losslessSqueeze = false;
    ReductionEngine engine(settings);

    QVERIFY(f.run(engine, f.jobs({"Scanned-Letter.pdf"})));

    const JobResult& result = engine.results().at(0);
    if (reason.isEmpty()) {
        QCOMPARE(result.outcome, JobOutcome::Reduced);
        return;
    }
    QCOMPARE(result.outcome, JobOutcome::Kept);
    QVERIFY2(result.reason.startsWith(reason), qPrintable(result.reason));
    QCOMPARE(ReadFile(result.holding), ReadFile(f.input(QStringLiteral("Scanned-Letter.pdf"))));
}

void TestEngine::ghostscriptThatFails_keepsTheInputOrItsRewrite_data()
{
    QTest::addColumn<QByteArray>("gsScript");
    QTest::addColumn<bool>("squeeze");
    QTest::addColumn<QString>("reason");
    // The script sends itself SIGSEGV, so it ends by a signal, not by an exit code.
    const QByteArray crash = "#!/bin/sh\nkill -SEGV $$\n";
    // Prints an error line and exits with status 1.
    const QByteArray error = "#!/bin/sh\necho 'Error: /undefined in --nostringval--'\nexit 1\n";
    QTest::newRow("crashed, rewritten") << crash << true << "Ghostscript failed (it crashed)";
    QTest::newRow("crashed, as it is") << crash << false << "Ghostscript failed (it crashed)";
    QTest::newRow("error, rewritten")
        << error << true << "Ghostscript failed: Error: /undefined in --nostringval--";
    QTest::newRow("error, as it is")
        << error << false << "Ghostscript failed: Error: /undefined in --nostringval--";
}

void TestEngine::ghostscriptThatFails_keepsTheInputOrItsRewrite()
{
    QFETCH(QByteArray, gsScript);
    QFETCH(bool, squeeze);
    QFETCH(QString, reason);
    EngineFixture f(gsScript);
    MakePlainPdf(f.input(QStringLiteral("a.pdf")), 3);
    ReductionEngine::Settings settings = f.settings(1);
    settings.losslessSqueeze = squeeze;
    ReductionEngine engine(settings);

    QVERIFY(f.run(engine, f.jobs({"a.pdf"})));

    const JobResult& result = engine.results().at(0);
    QCOMPARE(result.reason, reason);
    // With the rewrite on, the rewritten input is the result, kept as Reduced with the recipe
    // "input rewritten" and all 3 pages.
    if (squeeze) {
        QCOMPARE(result.outcome, JobOutcome::Reduced);
        QCOMPARE(result.recipe, QStringLiteral("input rewritten"));
        QCOMPARE(PageCount(result.holding), 3);
    } else {
        QCOMPARE(result.outcome, JobOutcome::Kept);
        QCOMPARE(ReadFile(result.holding), ReadFile(f.input(QStringLiteral("a.pdf"))));
    }
}

void TestEngine::inputRewrite_isAskedToBeatTheSmallestWholeCandidate()
{
    EngineFixture f;
    // The wrapper notes the requests outside the job's folder.
    Unconfined unconfined;
    // Replaces the helper with a wrapper that logs each request line and pipes that line alone
    // into the built helper.
    QFile::remove(f.program.squeezeHelper());
    f.program.writeExecutable(QStringLiteral("tollhaven-squeeze"),
                              "#!/bin/sh\nwhile IFS= read -r line; do\n"
                              "  printf '%s\\n' \"$line\" >> '"
                                  + QFile::encodeName(f.logs.path(QStringLiteral("requests")))
                                  + "'\n"
                                    "  printf '%s\\n' \"$line\" | '" TOLLHAVEN_BUILD_PROGRAM_FOLDER
                                    "/tollhaven-squeeze'\ndone\n");
    // Ghostscript gives its input back: a whole candidate that no rewrite
    // halves, so the input's rewrite is asked for.
    f.program.setGsLines("cp \"$input\" \"$output\"\nexit 0");
    f.copySample(QStringLiteral("Scanned-Letter.pdf"));
    const qint64 size = QFileInfo(f.input(QStringLiteral("Scanned-Letter.pdf"))).size();
    ReductionEngine engine(f.settings(1));

    QVERIFY(f.run(engine, f.jobs({"Scanned-Letter.pdf"})));

    QVERIFY2(engine.results().at(0).hasResult(), qPrintable(engine.results().at(0).reason));
    QStringList rewrites;
    // Lines that are not requests, or are requests other than rewrites, are skipped.
    for (const QByteArray& line : ReadFile(f.logs.path(QStringLiteral("requests"))).split('\n')) {
        const std::optional<HelperProtocol::Request> request
            = HelperProtocol::RequestFromLine(line);
        const auto* rewrite
            = request ? std::get_if<HelperProtocol::Rewrite>(&request->what) : nullptr;
        if (!rewrite)
            continue;
        rewrites << rewrite->in;
        // The rewrite of the input must have a size to beat between 1 byte and the input's size;
        // every other rewrite carries -1.
        if (rewrite->in == QLatin1String("../input.pdf"))
            QVERIFY2(rewrite->beat > 0 && rewrite->beat <= size, line.constData());
        else
            QCOMPARE(rewrite->beat, qint64(-1));
    }
    // At least one rewrite of the input was asked for.
    QVERIFY2(rewrites.contains(QStringLiteral("../input.pdf")), qPrintable(rewrites.join(' ')));
}

void TestEngine::pageProgress_followsGhostscript()
{
    EngineFixture f;
    MakePlainPdf(f.input(QStringLiteral("three.pdf")), 3);
    ReductionEngine engine(f.settings(1));
    QList<int> events; // 0 for the start, then page numbers
    connect(&engine, &ReductionEngine::jobStarted, this, [&](int index) {
        QCOMPARE(index, 0);
        events.append(0);
    });
    // Every progress signal is for job 0 and counts 3 pages.
    connect(&engine, &ReductionEngine::jobProgress, this, [&](int index, int page, int pages) {
        QCOMPARE(index, 0);
        QCOMPARE(pages, 3);
        events.append(page);
    });

    QVERIFY(f.run(engine, f.jobs({"three.pdf"})));

    // One start, then pages 1, 2 and 3 in order, with no page repeated or missing.
    QCOMPARE(events, (QList<int>{0, 1, 2, 3}));
}

void TestEngine::helperThatCannotStart_failsFast_saysSoOnce()
{
    EngineFixture f;
    // The interpreter does not exist, so the helper cannot be started at all.
    f.program.writeExecutable(QStringLiteral("tollhaven-squeeze"), "#!/no/such/interpreter\n");
    MakePlainPdf(f.input(QStringLiteral("a.pdf")), 1);
    MakePlainPdf(f.input(QStringLiteral("b.pdf")), 1);
    ReductionEngine engine(f.settings(1));
    QSignalSpy notices(&engine, &ReductionEngine::notice);
    QSignalSpy done(&engine, &ReductionEngine::runFinished);

    QVERIFY(engine.start(f.jobs({"a.pdf", "b.pdf"})).started());
    // Far inside the two minutes a check may take.
    QVERIFY(done.wait(20000));

    for (const JobResult& result : engine.results()) {
        QCOMPARE(result.outcome, JobOutcome::Failed);
        QVERIFY2(result.reason.startsWith(
                     QLatin1String("could not be checked: tollhaven-squeeze could not be started")),
                 qPrintable(result.reason));
    }
    // Both jobs fail, yet the notice is emitted just once for the run.
    QCOMPARE(notices.count(), 1);
}

void TestEngine::helperPastItsBound_keepsTheInput_andSaysWhy()
{
    EngineFixture f;
    // The wrapper runs the built helper from the build folder.
    Unconfined unconfined;
    // The helper answers every request but the restoring, which works
    // without end.
    QFile::remove(f.program.squeezeHelper());
    // Every request line but one naming "restore" is passed to the built helper; a restore loops
    // without end.
    f.program.writeExecutable(QStringLiteral("tollhaven-squeeze"),
                              "#!/bin/sh\nwhile IFS= read -r line; do\n"
                              "  case \"$line\" in *'\"restore\"'*) while :; do :; done;; esac\n"
                              "  printf '%s\\n' \"$line\" | '" TOLLHAVEN_BUILD_PROGRAM_FOLDER
                              "/tollhaven-squeeze'\ndone\n");
    // As many files as cores, so that every core is busy and the inputs'
    // rewrites wait for Ghostscript's candidates rather than run beside them.
    const int cores = std::max(1, QThread::idealThreadCount());
    QStringList names;
    for (int i = 0; i < cores; ++i) {
        names << QStringLiteral("%1.pdf").arg(i);
        MakePlainPdf(f.input(names.last()), 2);
    }
    ReductionEngine::Settings settings = f.settings(cores);
    // The helper's steps are bounded at 2 s, so each job's restore is stopped there.
    settings.squeezeTimeLimit = std::chrono::seconds(2);
    ReductionEngine engine(settings);

    QVERIFY(EngineFixture::run(engine, f.jobs(names)));

    for (const JobResult& result : engine.results()) {
        QCOMPARE(result.outcome, JobOutcome::Kept);
        // Not that Ghostscript's output was broken, nor that nothing smaller
        // was possible.
        QCOMPARE(result.reason, QStringLiteral("its last steps were stopped after 2 s"));
    }
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestEngine)
#include "tst_engine.moc"
