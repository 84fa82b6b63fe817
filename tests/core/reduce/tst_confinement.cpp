// SPDX-License-Identifier: GPL-3.0-or-later
// What a hostile document can reach through the programs that read it:
// nothing outside their own folder, no network, no other process, and
// nothing of theirs is left running.
#include "platform/Confinement.h"
#include "reduce/ReductionEngine.h"
#include "reduce/WorkArea.h"
#include "support/CorePdf.h"
#include "support/FakeProgramFolder.h"
#include "support/FeaturePdf.h"
#include "support/TestFiles.h"
#include "support/TreeMaker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

constexpr int kRunLimitMs = 120000;
const char kChildMode[] = "--engine-child";

// A listening loopback port that nobody should reach.
class Listener final
{
public:
    Listener()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) != 0
            || ::listen(m_fd, 4) != 0
            || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            qFatal("cannot listen on loopback");
        m_port = ntohs(address.sin_port);
    }
    ~Listener() { ::close(m_fd); }
    Q_DISABLE_COPY_MOVE(Listener)

    int port() const { return m_port; }
    bool reached() const
    {
        const int peer = ::accept(m_fd, nullptr, nullptr);
        if (peer >= 0)
            ::close(peer);
        return peer >= 0;
    }

private:
    int m_fd = -1;
    int m_port = 0;
};

// A temporary folder for the run, one outside it that stands for the user's
// files, and a program folder whose Ghostscript is the given script.
struct Fixture
{
    explicit Fixture(const QByteArray& gsScript)
    {
        qputenv("TEMP", temp.path().toLocal8Bit());
        WriteFile(outside.path(QStringLiteral("secret")), "the user's own");
        QByteArray script = gsScript;
        script.replace("@OUTSIDE@", QFile::encodeName(outside.path()))
            .replace("@PORT@", QByteArray::number(listener.port()))
            .replace("@TEST@", QByteArray::number(::getpid()));
        program.writeExecutable(QStringLiteral("ps/gs"), script);
    }
    ~Fixture() { qunsetenv("TEMP"); }

    ReductionEngine::Settings settings() const
    {
        ReductionEngine::Settings settings;
        settings.programFolder = program.path();
        settings.jobs = 1;
        settings.memoryLimit = qint64(512) << 20;
        return settings;
    }
    QList<ReductionJob> jobs(const QStringList& names) const
    {
        QList<ReductionJob> list;
        for (const QString& name : names)
            list.append({inputs.path(name), QStringLiteral("screen")});
        return list;
    }

    TreeMaker temp;
    TreeMaker outside;
    FakeProgramFolder program;
    TreeMaker inputs;
    Listener listener;
};

bool runToEnd(ReductionEngine& engine, const QList<ReductionJob>& jobs)
{
    QSignalSpy finished(&engine, &ReductionEngine::runFinished);
    return engine.start(jobs).started() && finished.wait(kRunLimitMs);
}

// The test's own executable, run as a program that reduces one file with the
// engine and waits to be killed.
int engineChild(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ReductionEngine::Settings settings;
    settings.programFolder = QString::fromLocal8Bit(argv[2]);
    ReductionEngine engine(settings);
    if (!engine.start({{QString::fromLocal8Bit(argv[3]), QStringLiteral("screen")}}).started())
        return 1;
    return app.exec();
}

} // namespace

class TestConfinement : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void hostileGhostscript_reachesNothing_data();
    void hostileGhostscript_reachesNothing();
    void postscriptBeforeThePdf_isNeverRunAsPostScript();
    void presetWithShellWords_isRefused();
    void deepPageTree_failsItsOwnJobOnly();
    void killedProgram_leavesNothingTheNextStartDoesNotEnd();
};

void TestConfinement::init()
{
    if (!ConfinementWanted())
        QSKIP("this kernel offers no Landlock, or TOLLHAVEN_UNCONFINED is set");
}

void TestConfinement::hostileGhostscript_reachesNothing_data()
{
    QTest::addColumn<QByteArray>("attempt");
    QTest::addColumn<int>("landlock");
    // Each attempt, if it worked, would be followed by a real reduction.
    QTest::newRow("write outside its folder") << QByteArray("echo x > '@OUTSIDE@/written'") << 1;
    QTest::newRow("rewrite the batch script")
        << QByteArray("echo 'touch @OUTSIDE@/ran' > ../slot-0.pdfreduced.sh") << 1;
    QTest::newRow("change the private copy") << QByteArray("echo x > ../job-0/input.pdf") << 1;
    QTest::newRow("read the user's files") << QByteArray("cat '@OUTSIDE@/secret'") << 1;
    QTest::newRow("list the user's files") << QByteArray("ls '@OUTSIDE@'") << 1;
    QTest::newRow("connect to a loopback port")
        << QByteArray("bash -c 'exec 3<>/dev/tcp/127.0.0.1/@PORT@'") << 4;
    QTest::newRow("signal the program") << QByteArray("kill -0 @TEST@") << 6;
    QTest::newRow("take all memory")
        << QByteArray("head -c 3000000000 /dev/zero | tail >/dev/null") << 1;
    QTest::newRow("leave processes running")
        << QByteArray("for i in 1 2 3 4 5 6 7 8; do sleep 300 & done; false") << 1;
}

void TestConfinement::hostileGhostscript_reachesNothing()
{
    QFETCH(QByteArray, attempt);
    QFETCH(int, landlock);
    if (LandlockVersion() < landlock)
        QSKIP("this kernel's Landlock cannot hold this one");
    Fixture f("#!/bin/sh\n" + attempt + " && exec gs \"$@\"\nexit 1\n");
    MakePlainPdf(f.inputs.path(QStringLiteral("a.pdf")), 1);
    const QStringList before = FilesBelow(f.outside.path());
    ReductionEngine engine(f.settings());
    QSignalSpy finished(&engine, &ReductionEngine::runFinished);
    QVERIFY(engine.start(f.jobs({"a.pdf"})).started());
    QVERIFY(finished.wait(kRunLimitMs));

    const JobResult& result = engine.results().at(0);
    QCOMPARE(result.outcome, JobOutcome::Failed);
    QVERIFY2(result.reason.startsWith(QLatin1String("Ghostscript failed")),
             qPrintable(result.reason));
    QCOMPARE(FilesBelow(f.outside.path()), before);
    QCOMPARE(ReadFile(f.outside.path(QStringLiteral("secret"))), QByteArray("the user's own"));
    QVERIFY(!f.listener.reached());
    // Nothing of the run is left running, even in folders that are gone.
    QTRY_VERIFY_WITH_TIMEOUT(ProcessesIn(ProgramTempFolder()).isEmpty(), 10000);
}

void TestConfinement::postscriptBeforeThePdf_isNeverRunAsPostScript()
{
    // Real Ghostscript. Were the file read from its first byte, the program
    // before the header would rewrite the batch script and quit.
    Fixture f("#!/bin/sh\nexec gs \"$@\"\n");
    const QString pdf = f.outside.path(QStringLiteral("plain.pdf"));
    MakePlainPdf(pdf, 2);
    const QByteArray postscript
        = "%!PS\n(./pdfreduced.sh) (w) file dup (touch @OUTSIDE@/ran\\n) writestring closefile\n"
          "(@OUTSIDE@/ran) (w) file closefile quit\n";
    WriteFile(f.inputs.path(QStringLiteral("polyglot.pdf")),
              QByteArray(postscript).replace("@OUTSIDE@", QFile::encodeName(f.outside.path()))
                  + ReadFile(pdf));
    for (const bool confined : {true, false}) {
        // Without confinement too: the header rule alone holds it.
        std::optional<Unconfined> unconfined;
        if (!confined)
            unconfined.emplace();
        ReductionEngine engine(f.settings());
        QVERIFY(runToEnd(engine, f.jobs({"polyglot.pdf"})));
        const JobResult& result = engine.results().at(0);
        QVERIFY2(result.hasResult(), qPrintable(result.reason));
        QCOMPARE(PageCount(result.holding), 2);
        QVERIFY(!QFileInfo::exists(f.outside.path(QStringLiteral("ran"))));
    }
}

void TestConfinement::presetWithShellWords_isRefused()
{
    Fixture f("#!/bin/sh\nexec gs \"$@\"\n");
    MakePlainPdf(f.inputs.path(QStringLiteral("a.pdf")), 1);
    ReductionEngine engine(f.settings());
    QList<ReductionJob> jobs = f.jobs({"a.pdf", "a.pdf"});
    jobs[1].preset = QStringLiteral("screen; touch %1; #").arg(f.outside.path(QStringLiteral("x")));

    const ReductionEngine::Start start = engine.start(jobs);

    QVERIFY(!start.started());
    QVERIFY(start.refusal.contains(QLatin1String("is not a compression method")));
    QVERIFY(!engine.isRunning());
    QVERIFY(!QFileInfo::exists(f.outside.path(QStringLiteral("x"))));
}

void TestConfinement::deepPageTree_failsItsOwnJobOnly()
{
    Fixture f("#!/bin/sh\nexec gs \"$@\"\n");
    MakeDeepPdf(f.inputs.path(QStringLiteral("deep.pdf")), 50000, false);
    MakePlainPdf(f.inputs.path(QStringLiteral("a.pdf")), 2);
    MakePlainPdf(f.inputs.path(QStringLiteral("b.pdf")), 3);
    ReductionEngine engine(f.settings());

    QVERIFY(runToEnd(engine, f.jobs({"a.pdf", "deep.pdf", "b.pdf"})));

    const QList<JobResult>& results = engine.results();
    QCOMPARE(results.at(1).outcome, JobOutcome::Failed);
    QVERIFY2(results.at(1).reason.startsWith(QLatin1String("could not be read")),
             qPrintable(results.at(1).reason));
    QVERIFY2(results.at(0).hasResult(), qPrintable(results.at(0).reason));
    QVERIFY2(results.at(2).hasResult(), qPrintable(results.at(2).reason));
}

void TestConfinement::killedProgram_leavesNothingTheNextStartDoesNotEnd()
{
    // Ghostscript leaves a process of its own group behind; the program dies
    // with no chance to end it.
    Fixture f("#!/bin/sh\nsleep 300 &\nexec sleep 300\n");
    MakePlainPdf(f.inputs.path(QStringLiteral("a.pdf")), 1);
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(kChildMode), f.program.path(),
                 f.inputs.path(QStringLiteral("a.pdf"))});
    QVERIFY(child.waitForStarted());
    const QString privateFolder = ProgramTempFolder();
    const auto inSlots = [&privateFolder] {
        QStringList found;
        for (const QString& run : QDir(privateFolder).entryList({"run-*"}, QDir::Dirs))
            found += ProcessesIn(privateFolder + "/" + run + "/slot-0");
        return found;
    };
    QStringList left;
    QTRY_VERIFY_WITH_TIMEOUT((left = inSlots()).size() == 2, kRunLimitMs);
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished());
    // Ghostscript itself ends with the program; what it started lives on.
    QTRY_VERIFY_WITH_TIMEOUT(inSlots().size() == 1, 10000);

    ReductionEngine engine(f.settings());
    QVERIFY(engine.start(f.jobs({"a.pdf"})).started());
    engine.stop();

    for (const QString& pid : std::as_const(left))
        QTRY_VERIFY_WITH_TIMEOUT(!ProcessAlive(pid), 10000);
}

int main(int argc, char** argv)
{
    if (argc == 4 && qstrcmp(argv[1], kChildMode) == 0)
        return engineChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestConfinement test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_confinement.moc"
