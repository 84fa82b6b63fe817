// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/ReductionEngine.h"
#include "support/FakeProgramFolder.h"
#include "support/PdfMaker.h"
#include "support/TestFiles.h"
#include "support/TreeMaker.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <memory>
#include <vector>

// The same document and preset give the same bytes on a quiet machine and on
// one whose every core is kept busy by others, however many jobs run.
class TestSameResult : public QObject
{
    Q_OBJECT

private slots:
    void busyMachine_sameBytes_data();
    void busyMachine_sameBytes();
    void unusableGhostscriptOutput_inputRewritten_data();
    void unusableGhostscriptOutput_inputRewritten();
};

namespace {

// Processes that keep every core busy for as long as this lives.
class BusyCores final
{
public:
    BusyCores()
    {
        for (int i = 0; i < std::max(1, QThread::idealThreadCount()); ++i) {
            auto spinner = std::make_unique<QProcess>();
            spinner->start(QStringLiteral("/bin/sh"),
                           {QStringLiteral("-c"), QStringLiteral("while :; do :; done")});
            if (!spinner->waitForStarted())
                qFatal("cannot start a process to keep a core busy");
            m_spinners.push_back(std::move(spinner));
        }
    }
    ~BusyCores()
    {
        for (auto& spinner : m_spinners) {
            spinner->kill();
            spinner->waitForFinished();
        }
    }
    Q_DISABLE_COPY_MOVE(BusyCores)

private:
    std::vector<std::unique_ptr<QProcess>> m_spinners;
};

// The holding copies of one run over `jobs`, in job order.
QList<QByteArray> reduce(const QString& programFolder, int jobsAtOnce,
                         const QList<ReductionJob>& jobs)
{
    ReductionEngine::Settings settings;
    settings.programFolder = programFolder;
    settings.jobs = jobsAtOnce;
    ReductionEngine engine(settings);
    QSignalSpy finished(&engine, &ReductionEngine::runFinished);
    if (!engine.start(jobs).started() || !finished.wait(600000))
        return {};
    QList<QByteArray> results;
    for (const JobResult& result : engine.results()) {
        if (!result.hasResult())
            qWarning("no result: %s", qPrintable(result.reason));
        results << (result.hasResult() ? ReadFile(result.holding) : QByteArray());
    }
    return results;
}

} // namespace

void TestSameResult::busyMachine_sameBytes_data()
{
    QTest::addColumn<QString>("document"); // empty: a generated one
    QTest::newRow("generated, with text and images") << QString();
    // The smallest of the real documents beside the project, when they are
    // there.
    const QFileInfoList real
        = QDir(QStringLiteral(TOLLHAVEN_REAL_DOCUMENTS))
              .entryInfoList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Size | QDir::Reversed);
    if (!real.isEmpty())
        QTest::newRow(qPrintable(real.first().fileName())) << real.first().filePath();
}

void TestSameResult::busyMachine_sameBytes()
{
    QFETCH(QString, document);
    TreeMaker temp;
    qputenv("TEMP", temp.path().toLocal8Bit());
    const auto restoreTemp = qScopeGuard([] { qunsetenv("TEMP"); });
    FakeProgramFolder program;
    program.writeExecutable(QStringLiteral("ps/gs"), "#!/bin/sh\nexec gs \"$@\"\n");
    TreeMaker inputs;
    const QString input = inputs.path(QStringLiteral("document.pdf"));
    if (document.isEmpty())
        MakePdf(input, 3, true);
    else
        QVERIFY(QFile::copy(document, input));
    const ReductionJob job{input, QStringLiteral("ebook")};

    // Quiet, one job; then busy, with a slot for every core and the document
    // twice, so that no core is left for a job's own steps to use.
    const QList<QByteArray> quiet = reduce(program.path(), 1, {job});
    QCOMPARE(quiet.size(), 1);
    QVERIFY(!quiet.first().isEmpty());
    QList<QByteArray> busy;
    {
        BusyCores cores;
        busy = reduce(program.path(), std::max(2, QThread::idealThreadCount()), {job, job});
    }
    QCOMPARE(busy.size(), 2);
    QVERIFY(busy.at(0) == quiet.first());
    QVERIFY(busy.at(1) == quiet.first());
}

void TestSameResult::unusableGhostscriptOutput_inputRewritten_data()
{
    QTest::addColumn<int>("jobs"); // at once, each on the same document
    QTest::newRow("one job") << 1;
    QTest::newRow("a job for every core") << std::max(2, QThread::idealThreadCount());
}

void TestSameResult::unusableGhostscriptOutput_inputRewritten()
{
    // Ghostscript says it met errors: its output may lack part of the
    // document, so the input's lossless rewrite is what can win.
    QFETCH(int, jobs);
    TreeMaker temp;
    qputenv("TEMP", temp.path().toLocal8Bit());
    const auto restoreTemp = qScopeGuard([] { qunsetenv("TEMP"); });
    FakeProgramFolder program;
    program.writeExecutable(
        QStringLiteral("ps/gs"),
        "#!/bin/sh\nprintf '   **** This file had errors that were repaired or ignored.\\n'\n"
        "exec gs \"$@\"\n");
    TreeMaker inputs;
    const QString input = inputs.path(QStringLiteral("document.pdf"));
    MakePdf(input, 2);
    ReductionEngine::Settings settings;
    settings.programFolder = program.path();
    settings.jobs = jobs;
    ReductionEngine engine(settings);
    QSignalSpy finished(&engine, &ReductionEngine::runFinished);
    QVERIFY(engine.start(QList<ReductionJob>(jobs, {input, QStringLiteral("ebook")})).started());
    QVERIFY(finished.wait(600000));

    for (const JobResult& result : engine.results()) {
        QVERIFY2(result.hasResult(), qPrintable(result.reason));
        QCOMPARE(result.recipe, QStringLiteral("input rewritten"));
        QVERIFY(result.sizeAfter < result.sizeBefore);
        // Where its processor time went: Ghostscript's and the helper's.
        QVERIFY(result.cpu.value(QStringLiteral("ghostscript")) > 0);
        QVERIFY(result.cpu.value(QStringLiteral("helper")) > 0);
    }
}

QTEST_MAIN(TestSameResult)
#include "tst_sameresult.moc"
