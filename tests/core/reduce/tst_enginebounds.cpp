// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/ReductionEngine.h"
#include "support/CorePdf.h"
#include "support/FakeProgramFolder.h"
#include "support/TreeMaker.h"

#include <QSignalSpy>
#include <QtTest>

using namespace std::chrono_literals;

// The bounds of a job count the processor time of the process at work, so
// that a busy machine, or a process that only waits, makes no job come out
// otherwise; only a process that does nothing at all for the stall limit is
// ended for waiting.
class TestEngineBounds : public QObject
{
    Q_OBJECT

private slots:
    void processorTimeBound_data();
    void processorTimeBound();
};

namespace {

// Runs the built helper for each request; `lines` come first, with the
// request in $line.
QByteArray helperScript(const QByteArray& lines)
{
    return "#!/bin/sh\nwhile IFS= read -r line; do\n" + lines
           + "  printf '%s\\n' \"$line\" | '" TOLLHAVEN_BUILD_PROGRAM_FOLDER
             "/tollhaven-squeeze'\ndone\n";
}

const QByteArray kSpin = "while :; do :; done";

} // namespace

void TestEngineBounds::processorTimeBound_data()
{
    QTest::addColumn<QByteArray>("gs");     // ps/gs; empty: the real one
    QTest::addColumn<QByteArray>("helper"); // lines before each request; empty: none
    QTest::addColumn<int>("stall");         // seconds without progress allowed
    QTest::addColumn<QString>("reason");    // empty: the job is not cut short

    // Each bound is 1 s of processor time; a process that waits 3 s uses
    // almost none. (The helper's stand-in hands each request to a helper of
    // its own, whose time it does not count: the stall limit leaves room for
    // that.)
    QTest::newRow("Ghostscript that spins") << "#!/bin/sh\n" + kSpin + "\n"
                                            << QByteArray() << 60 << "timed out after 1 s";
    QTest::newRow("Ghostscript that waits, then works")
        << QByteArray("#!/bin/sh\nsleep 3\nexec gs \"$@\"\n") << QByteArray() << 60 << QString();
    QTest::newRow("Ghostscript that does nothing at all")
        << QByteArray("#!/bin/sh\nexec sleep 300\n") << QByteArray() << 4
        << "timed out: Ghostscript made no progress for 4 s";
    QTest::newRow("helper that spins reading the input")
        << QByteArray() << "  case \"$line\" in *'\"check\"'*) " + kSpin + ";; esac\n"
        << 60 << "timed out after 1 s while reading it";
    QTest::newRow("helper that waits, then works")
        << QByteArray() << QByteArray("  sleep 3\n") << 60 << QString();
    QTest::newRow("helper that does nothing at all while reading")
        << QByteArray() << QByteArray("  exec sleep 300\n") << 4
        << "timed out: reading it made no progress for 4 s";
    QTest::newRow("helper that spins on the last steps")
        << QByteArray() << "  case \"$line\" in *'\"restore\"'*) " + kSpin + ";; esac\n"
        << 60 << "its last steps were stopped after 1 s";
    QTest::newRow("helper that does nothing at all on the last steps")
        << QByteArray()
        << QByteArray("  case \"$line\" in *'\"restore\"'*) exec sleep 300;; esac\n") << 4
        << "its last steps were stopped: they made no progress for 4 s";
}

void TestEngineBounds::processorTimeBound()
{
    QFETCH(QByteArray, gs);
    QFETCH(QByteArray, helper);
    QFETCH(int, stall);
    QFETCH(QString, reason);

    TreeMaker temp;
    qputenv("TEMP", temp.path().toLocal8Bit());
    const auto restoreTemp = qScopeGuard([] { qunsetenv("TEMP"); });
    // The fakes wait with `sleep` and run the built programs from the build
    // folder: neither works confined.
    Unconfined unconfined;
    FakeProgramFolder program;
    program.writeExecutable(QStringLiteral("ps/gs"),
                            gs.isEmpty() ? QByteArray("#!/bin/sh\nexec gs \"$@\"\n") : gs);
    if (!helper.isEmpty()) {
        QFile::remove(program.squeezeHelper());
        program.writeExecutable(QStringLiteral("tollhaven-squeeze"), helperScript(helper));
    }
    TreeMaker inputs;
    MakePlainPdf(inputs.path(QStringLiteral("a.pdf")), 2);

    ReductionEngine::Settings settings;
    settings.programFolder = program.path();
    settings.jobTimeLimit = 1s;
    settings.readTimeLimit = 1s;
    settings.squeezeTimeLimit = 1s;
    settings.stallTimeLimit = std::chrono::seconds(stall);
    ReductionEngine engine(settings);
    QSignalSpy finished(&engine, &ReductionEngine::runFinished);
    QVERIFY(
        engine.start({{inputs.path(QStringLiteral("a.pdf")), QStringLiteral("screen")}}).started());
    QVERIFY(finished.wait(120000));

    const JobResult& result = engine.results().at(0);
    if (reason.isEmpty()) {
        QVERIFY2(result.hasResult(), qPrintable(result.reason));
        QVERIFY2(!result.reason.contains(QLatin1String("timed out"))
                     && !result.reason.contains(QLatin1String("stopped")),
                 qPrintable(result.reason));
    } else {
        QCOMPARE(result.reason, reason);
    }
}

QTEST_GUILESS_MAIN(TestEngineBounds)
#include "tst_enginebounds.moc"
