// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/ReductionEngine.h"
#include "reduce/TargetSearch.h"
#include "support/CorePdf.h"
#include "support/FakeProgramFolder.h"
#include "support/RunTool.h"
#include "support/TestFiles.h"
#include "support/TreeMaker.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

constexpr int kRunLimitMs = 300000;

// The real Ghostscript, each run noted in the logs folder. With the file
// "fail-later" there, every run after the first fails; with "copy-odd", the
// odd runs give back their input as it is.
const QByteArray kCountingGhostscript
    = "echo run >> '@LOGS@/runs'\nrun=$(wc -l < '@LOGS@/runs')\n"
      "if [ -e '@LOGS@/fail-later' ] && [ $run -gt 1 ]; then exit 1; fi\n"
      "if [ -e '@LOGS@/copy-odd' ] && [ $((run % 2)) -eq 1 ]; then\n"
      "  cp \"$input\" \"$output\"; exit 0\nfi";

} // namespace

class TestEngineTarget : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void eachFile_fitsOrSaysWhy_inBoundedRuns_data();
    void eachFile_fitsOrSaysWhy_inBoundedRuns();
    void lastStepsCutShort_runNoFurther_data();
    void lastStepsCutShort_runNoFurther();

private:
    // One run of the scanned letter with the printer preset; false when it
    // did not end.
    bool run(qint64 target, JobResult& result);
    int ghostscriptRuns() const;

    // The runs note themselves outside their folders.
    std::unique_ptr<Unconfined> m_unconfined;
    std::unique_ptr<TreeMaker> m_temp;
    std::unique_ptr<TreeMaker> m_logs;
    std::unique_ptr<TreeMaker> m_inputs;
    std::unique_ptr<FakeProgramFolder> m_program;
    std::unique_ptr<ReductionEngine> m_engine;
    QByteArray m_plain; // the result without a target
};

void TestEngineTarget::initTestCase()
{
    m_unconfined = std::make_unique<Unconfined>();
    m_temp = std::make_unique<TreeMaker>();
    m_logs = std::make_unique<TreeMaker>();
    m_inputs = std::make_unique<TreeMaker>();
    m_program = std::make_unique<FakeProgramFolder>();
    qputenv("TEMP", m_temp->path().toLocal8Bit());
    m_program->setGsLines(
        QByteArray(kCountingGhostscript).replace("@LOGS@", QFile::encodeName(m_logs->path())));
    // A generated one-page scan: a 300 dpi colour image.
    QVERIFY(
        QFile::copy(QStringLiteral(TOLLHAVEN_BUILD_PROGRAM_FOLDER "/Samples/Scanned-Letter.pdf"),
                    m_inputs->path(QStringLiteral("scan.pdf"))));
    ReductionEngine::Settings settings;
    settings.programFolder = m_program->path();
    m_engine = std::make_unique<ReductionEngine>(settings);
    JobResult plain;
    QVERIFY(run(0, plain));
    QVERIFY2(plain.outcome == JobOutcome::Reduced, qPrintable(plain.reason));
    QCOMPARE(ghostscriptRuns(), 1);
    m_plain = ReadFile(plain.holding);
}

void TestEngineTarget::cleanupTestCase()
{
    m_engine.reset();
    qunsetenv("TEMP");
}

bool TestEngineTarget::run(qint64 target, JobResult& result)
{
    QFile::remove(m_logs->path(QStringLiteral("runs")));
    ReductionEngine::Settings settings = m_engine->settings();
    settings.targetSize = target;
    m_engine->setSettings(settings);
    QSignalSpy finished(m_engine.get(), &ReductionEngine::runFinished);
    if (!m_engine->start({{m_inputs->path(QStringLiteral("scan.pdf")), QStringLiteral("printer")}})
             .started()
        || !finished.wait(kRunLimitMs))
        return false;
    result = m_engine->results().value(0);
    return true;
}

int TestEngineTarget::ghostscriptRuns() const
{
    return int(ReadFile(m_logs->path(QStringLiteral("runs"))).count('\n'));
}

void TestEngineTarget::eachFile_fitsOrSaysWhy_inBoundedRuns_data()
{
    // The target as a share of the plain result, or of the input; 0: 1 KB.
    QTest::addColumn<double>("share");
    QTest::addColumn<bool>("ofInput");
    QTest::addColumn<QString>("ghostscript"); // "fail-later", "copy-odd" or ""
    QTest::addColumn<int>("fewestRuns");
    QTest::addColumn<int>("mostRuns");
    QTest::addColumn<bool>("fits");
    QTest::newRow("fits at once: one run, the plain result")
        << 2.0 << false << "" << 1 << 1 << true;
    // Ghostscript's result of the scan is larger than the scan, its lossless
    // rewrite a little smaller: that one fits, and is kept.
    QTest::newRow("the input's lossless rewrite fits: one run")
        << 1.0 << true << "" << 1 << 1 << true;
    QTest::newRow("fits with images brought down") << 0.4 << false << "" << 2 << 5 << true;
    QTest::newRow("cannot fit: five runs, the smallest kept")
        << 0.0 << false << "" << 5 << 5 << false;
    QTest::newRow("a later run that fails: the first is kept")
        << 0.0 << false << "fail-later" << 2 << 2 << false;
    // The input given back misses, the second run fits well under, the run
    // between them for more quality misses: the second run's result is kept.
    QTest::newRow("a sharper run that misses: the fit is kept")
        << 0.7 << true << "copy-odd" << 3 << 3 << true;
}

void TestEngineTarget::eachFile_fitsOrSaysWhy_inBoundedRuns()
{
    QFETCH(double, share);
    QFETCH(bool, ofInput);
    QFETCH(QString, ghostscript);
    QFETCH(int, fewestRuns);
    QFETCH(int, mostRuns);
    QFETCH(bool, fits);
    for (const char* name : {"fail-later", "copy-odd"})
        QFile::remove(m_logs->path(QLatin1String(name)));
    if (!ghostscript.isEmpty())
        WriteFile(m_logs->path(ghostscript), QByteArray());
    const qint64 base
        = ofInput ? QFileInfo(m_inputs->path(QStringLiteral("scan.pdf"))).size() : m_plain.size();
    const qint64 target = share > 0 ? qint64(share * double(base)) : 1024;

    JobResult result;
    QVERIFY(run(target, result));

    QVERIFY2(result.outcome == JobOutcome::Reduced, qPrintable(result.reason));
    QVERIFY2(ghostscriptRuns() >= fewestRuns && ghostscriptRuns() <= mostRuns,
             qPrintable(QString::number(ghostscriptRuns())));
    QCOMPARE(PageCount(result.holding), 1);
    const QByteArray bytes = ReadFile(result.holding);
    QCOMPARE(result.sizeAfter, bytes.size());
    if (fits) {
        QVERIFY2(result.sizeAfter <= target, qPrintable(QString::number(result.sizeAfter)));
        QCOMPARE(result.reason, QString());
    } else {
        QCOMPARE(result.reason, TargetMissedReason(target, result.sizeAfter));
        QVERIFY(result.sizeAfter <= m_plain.size());
    }
    if (share >= 1)
        QVERIFY(bytes == m_plain);
    if (ghostscript == QLatin1String("fail-later"))
        QVERIFY(bytes == m_plain);
    if (fits && ghostscriptRuns() > 1 && ghostscript.isEmpty()) {
        // The images were brought down, and a second run gives the same bytes.
        QVERIFY(ImagesOf(result.holding) != QStringList{"rgb 300"});
        JobResult again;
        QVERIFY(run(target, again));
        QVERIFY(ReadFile(again.holding) == bytes);
    }
}

void TestEngineTarget::lastStepsCutShort_runNoFurther_data()
{
    QTest::addColumn<QByteArray>("endless"); // the helper's request that works without end
    QTest::newRow("restoring") << QByteArray("restore");
    // Ghostscript's output given back is whole, and its size would ask for
    // another run.
    QTest::newRow("rewriting") << QByteArray("rewrite");
}

// A job whose last steps are stopped at their bound keeps what it has, and
// starts no further Ghostscript run.
void TestEngineTarget::lastStepsCutShort_runNoFurther()
{
    QFETCH(QByteArray, endless);
    FakeProgramFolder program(
        QByteArray(kCountingGhostscript).replace("@LOGS@", QFile::encodeName(m_logs->path())));
    // The helper answers every request but one kind, which works without
    // end.
    QFile::remove(program.squeezeHelper());
    program.writeExecutable(QStringLiteral("tollhaven-squeeze"),
                            "#!/bin/sh\nwhile IFS= read -r line; do\n"
                            "  case \"$line\" in *'\"" + endless
                                + "\"'*) while :; do :; done;; esac\n"
                            "  printf '%s\\n' \"$line\" | '" TOLLHAVEN_BUILD_PROGRAM_FOLDER
                            "/tollhaven-squeeze'\ndone\n");
    const QString input = m_inputs->path(QStringLiteral("plain.pdf"));
    MakePlainPdf(input, 2);
    for (const char* name : {"runs", "fail-later", "copy-odd"})
        QFile::remove(m_logs->path(QLatin1String(name)));
    ReductionEngine::Settings settings;
    settings.programFolder = program.path();
    settings.squeezeTimeLimit = std::chrono::seconds(2);
    settings.targetSize = 100; // bytes: below any result
    ReductionEngine engine(settings);
    QSignalSpy finished(&engine, &ReductionEngine::runFinished);

    QVERIFY(engine.start({{input, QStringLiteral("screen")}}).started());
    QVERIFY(finished.wait(kRunLimitMs));

    QCOMPARE(ghostscriptRuns(), 1);
    const JobResult result = engine.results().value(0);
    QVERIFY2(result.hasResult(), qPrintable(result.reason));
    // The bound says why, not the target.
    QCOMPARE(result.reason, QStringLiteral("its last steps were stopped after 2 s"));
}

QTEST_GUILESS_MAIN(TestEngineTarget)
#include "tst_enginetarget.moc"
