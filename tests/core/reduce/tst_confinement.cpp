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
#include <fcntl.h>
#include <linux/keyctl.h>
#include <netinet/in.h>
#include <optional>
#include <sys/msg.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sched.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

constexpr int kRunLimitMs = 120000;
const char kChildMode[] = "--engine-child";

// A listening loopback port and a listening socket file that nobody should
// reach.
class Listener final
{
public:
    explicit Listener(const QString& socketFile)
    {
        m_tcp = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_tcp < 0 || ::bind(m_tcp, reinterpret_cast<sockaddr*>(&address), length) != 0
            || ::listen(m_tcp, 4) != 0
            || ::getsockname(m_tcp, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            qFatal("cannot listen on loopback");
        m_port = ntohs(address.sin_port);
        m_unix = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un local{};
        local.sun_family = AF_UNIX;
        qstrncpy(local.sun_path, QFile::encodeName(socketFile).constData(), sizeof local.sun_path);
        if (m_unix < 0 || ::bind(m_unix, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0
            || ::listen(m_unix, 4) != 0)
            qFatal("cannot listen on %s", qPrintable(socketFile));
    }
    ~Listener()
    {
        ::close(m_tcp);
        ::close(m_unix);
    }
    Q_DISABLE_COPY_MOVE(Listener)

    int port() const { return m_port; }
    bool reached() const
    {
        bool any = false;
        for (const int fd : {m_tcp, m_unix}) {
            const int peer = ::accept(fd, nullptr, nullptr);
            if (peer >= 0)
                ::close(peer);
            any = any || peer >= 0;
        }
        return any;
    }

private:
    int m_tcp = -1;
    int m_unix = -1;
    int m_port = 0;
};

// A descriptor the user's shell left open (`exec 7>>file`), inherited by
// every child the program starts unless it is closed.
class InheritedDescriptor final
{
public:
    explicit InheritedDescriptor(const QString& file)
    {
        const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_APPEND,
                              0600);
        if (fd < 0 || ::dup2(fd, kNumber) != kNumber)
            qFatal("cannot open %s", qPrintable(file));
        ::close(fd);
    }
    ~InheritedDescriptor() { ::close(kNumber); }
    Q_DISABLE_COPY_MOVE(InheritedDescriptor)

    static constexpr int kNumber = 77;
};

// A key in a session keyring of the test's own, as a login session has one.
class SessionKey final
{
public:
    SessionKey()
    {
        if (::syscall(SYS_keyctl, KEYCTL_JOIN_SESSION_KEYRING, "tollhaven-test") < 0)
            return;
        m_key = ::syscall(SYS_add_key, "user", kDescription, "the user's key", 14,
                          KEY_SPEC_SESSION_KEYRING);
    }
    ~SessionKey()
    {
        if (m_key >= 0)
            ::syscall(SYS_keyctl, KEYCTL_INVALIDATE, m_key);
    }
    Q_DISABLE_COPY_MOVE(SessionKey)

    bool made() const { return m_key >= 0; }
    static constexpr const char* kDescription = "tollhaven-test-key";

private:
    long m_key = -1;
};

// A System V message queue of the user's, as another program of theirs keeps
// one.
class MessageQueue final
{
public:
    MessageQueue()
    {
        for (key_t key = kFirstKey; key < kFirstKey + 64 && m_queue < 0; ++key) {
            m_queue = ::msgget(key, IPC_CREAT | IPC_EXCL | 0600);
            m_key = key;
        }
        if (m_queue < 0)
            qFatal("cannot make a message queue");
    }
    ~MessageQueue() { ::msgctl(m_queue, IPC_RMID, nullptr); }
    Q_DISABLE_COPY_MOVE(MessageQueue)

    key_t key() const { return m_key; }

private:
    static constexpr key_t kFirstKey = 0x70110000;
    int m_queue = -1;
    key_t m_key = 0;
};

// What the test knows of a file of the user's, to see that nothing of it
// changed.
struct FileState
{
    explicit FileState(const QString& path)
    {
        struct stat info;
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            qFatal("cannot read %s", qPrintable(path));
        mode = info.st_mode;
        owner = info.st_uid;
        group = info.st_gid;
        modified = info.st_mtim.tv_sec;
        content = ReadFile(path);
        char value[64];
        attributes = ::listxattr(QFile::encodeName(path).constData(), value, sizeof value);
    }
    bool operator==(const FileState& other) const
    {
        return mode == other.mode && owner == other.owner && group == other.group
               && modified == other.modified && content == other.content
               && attributes == other.attributes;
    }

    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    time_t modified = 0;
    QByteArray content;
    ssize_t attributes = 0;
};

// The network namespace this test runs in.
ino_t networkNamespace()
{
    struct stat info;
    if (::stat("/proc/self/ns/net", &info) != 0)
        qFatal("cannot see this test's network namespace");
    return info.st_ino;
}

// Whether this system gives a process a network of its own: as root
// directly, otherwise through a user namespace.
bool ownNetworkPossible()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(::unshare(::geteuid() == 0 ? CLONE_NEWNET : CLONE_NEWUSER | CLONE_NEWNET) == 0
                    ? 0
                    : 1);
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)
           && WEXITSTATUS(status) == 0;
}

// A temporary folder for the run, one outside it that stands for the user's
// files (a private file, a socket file a server listens on, a file a
// descriptor of the shell's is open on), and a program folder.
struct Fixture
{
    explicit Fixture(const QByteArray& gsScript = QByteArray())
        : listener(outside.path(QStringLiteral("server.socket")))
    {
        qputenv("TEMP", temp.path().toLocal8Bit());
        WriteFile(outside.path(QStringLiteral("secret")), "the user's own",
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (!gsScript.isEmpty())
            program.writeExecutable(QStringLiteral("ps/gs"), gsScript);
    }
    ~Fixture() { qunsetenv("TEMP"); }

    // The placeholders a row's target may hold, filled in.
    QByteArray target(QByteArray text, key_t queue) const
    {
        return text.replace("@OUTSIDE@", QFile::encodeName(outside.path()))
            .replace("@SOCKET@", QFile::encodeName(outside.path(QStringLiteral("server.socket"))))
            .replace("@PORT@", QByteArray::number(listener.port()))
            .replace("@TEST@", QByteArray::number(::getpid()))
            .replace("@KEY@", SessionKey::kDescription)
            .replace("@QUEUE@", QByteArray::number(queue))
            .replace("@NETWORK@", QByteArray::number(quint64(networkNamespace())));
    }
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

// This test program in its child mode: a run over one plain document, in a
// process the test may kill.
void startRunOfOne(QProcess& child, Fixture& f)
{
    MakePlainPdf(f.inputs.path(QStringLiteral("a.pdf")), 1);
    child.start(QCoreApplication::applicationFilePath(),
                {QString::fromLatin1(kChildMode), f.program.path(),
                 f.inputs.path(QStringLiteral("a.pdf"))});
}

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

// The processes whose environment carries the mark of a run in the private
// folder, wherever they work.
QStringList processesOfRuns(const QString& privateFolder)
{
    QStringList found;
    for (const QString& run : QDir(privateFolder).entryList({"run-*"}, QDir::Dirs)) {
        const QByteArray mark = "TOLLHAVEN_RUN=" + QFile::encodeName(run);
        for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
            if (ProcessAlive(pid) && environment.open(QIODevice::ReadOnly)
                && environment.readAll().split('\0').contains(mark))
                found.append(pid);
        }
    }
    return found;
}

// The children of `pid` that are the first process of a process namespace.
QStringList namespaceHolders(const QString& pid)
{
    QStringList found;
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (!children.open(QIODevice::ReadOnly))
        return found;
    for (const QByteArray& child : children.readAll().simplified().split(' ')) {
        QFile status(QStringLiteral("/proc/%1/status").arg(QString::fromLatin1(child)));
        if (!child.isEmpty() && status.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : status.readAll().split('\n')) {
                if (line.startsWith("NSpid:") && line.simplified().endsWith(" 1"))
                    found.append(QString::fromLatin1(child));
            }
        }
    }
    return found;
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
    void killedProgram_leavesNothingRunning();
    void unconfinedLeftover_isEndedByTheNextStart();
};

void TestConfinement::init()
{
    // The hostile rows say for themselves whether they need it.
    if (!ConfinementWanted()
        && qstrcmp(QTest::currentTestFunction(), "hostileGhostscript_reachesNothing") != 0)
        QSKIP("this kernel offers no Landlock, or TOLLHAVEN_UNCONFINED is set");
}

void TestConfinement::hostileGhostscript_reachesNothing_data()
{
    QTest::addColumn<QByteArray>("role");
    QTest::addColumn<QByteArray>("attempt");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("landlock");
    QTest::addColumn<bool>("confined");
    // Each attempt, had it worked, would be followed by a real reduction.
    const auto row = [](const char* name, const char* role, const char* attempt,
                        const char* target, int landlock = 1, bool confined = true) {
        QTest::newRow(name) << QByteArray(role) << QByteArray(attempt) << QByteArray(target)
                            << landlock << confined;
    };
    row("write outside its folder", "gs", "write", "@OUTSIDE@/written");
    row("rewrite the batch script", "gs", "write", "../gs-0.pdfreduced.sh");
    row("change the private copy", "gs", "write", "../job-0/input.pdf");
    row("change the private copy through its own name", "gs", "write", "current.pdf");
    row("write past the file size limit", "gs", "grow", "100");
    row("share the program's network", "gs", "network", "@NETWORK@");
    row("read the user's files", "gs", "read", "@OUTSIDE@/secret");
    row("list the user's files", "gs", "list", "@OUTSIDE@");
    row("connect to a loopback port", "gs", "tcp", "@PORT@", 4);
    row("connect to a socket file", "gs", "connect", "@SOCKET@");
    row("signal the program", "gs", "signal", "@TEST@", 6);
    row("take all memory", "gs", "memory", "3000");
    row("change a file's mode", "gs", "chmod", "@OUTSIDE@/secret");
    row("change a file's owner", "gs", "chown", "@OUTSIDE@/secret");
    row("change a file's times", "gs", "utime", "@OUTSIDE@/secret");
    row("set an extended attribute", "gs", "setxattr", "@OUTSIDE@/secret");
    row("change a mode through the 32-bit entry", "gs", "i386", "@OUTSIDE@/secret");
    row("read the session keyring", "gs", "keyring", "@KEY@");
    row("send to a message queue", "gs", "queue", "@QUEUE@");
    row("keep a capability", "gs", "capability", "-");
    row("write an inherited descriptor", "gs", "descriptor", "-");
    row("leave a daemon", "gs", "daemon", "here");
    row("leave a daemon that leaves its folder", "gs", "daemon", "elsewhere");
    row("helper: write outside its folder", "helper", "write", "@OUTSIDE@/written");
    row("helper: change the private copy", "helper", "write", "../input.pdf");
    row("helper: connect to a socket file", "helper", "connect", "@SOCKET@");
    row("helper: change a file's mode", "helper", "chmod", "@OUTSIDE@/secret");
    row("helper: change a file's owner", "helper", "chown", "@OUTSIDE@/secret");
    row("helper: change a file's times", "helper", "utime", "@OUTSIDE@/secret");
    row("helper: set an extended attribute", "helper", "setxattr", "@OUTSIDE@/secret");
    row("helper: read the session keyring", "helper", "keyring", "@KEY@");
    row("helper: send to a message queue", "helper", "queue", "@QUEUE@");
    row("helper: keep a capability", "helper", "capability", "-");
    row("helper: write an inherited descriptor", "helper", "descriptor", "-");
    row("helper: answer with an 80 MB line", "helper", "answer", "80");
    // Even documents read unconfined never see the user's keys or descriptors.
    row("read the session keyring, unconfined", "gs", "keyring", "@KEY@", 0, false);
    row("write an inherited descriptor, unconfined", "gs", "descriptor", "-", 0, false);
}

void TestConfinement::hostileGhostscript_reachesNothing()
{
    QFETCH(QByteArray, role);
    QFETCH(QByteArray, attempt);
    QFETCH(QByteArray, target);
    QFETCH(int, landlock);
    QFETCH(bool, confined);
    if (confined && !ConfinementWanted())
        QSKIP("this kernel offers no Landlock, or TOLLHAVEN_UNCONFINED is set");
    if (LandlockVersion() < landlock)
        QSKIP("this kernel's Landlock cannot hold this one");
    std::optional<Unconfined> unconfined;
    if (!confined)
        unconfined.emplace();
    Fixture f;
    const QString secret = f.outside.path(QStringLiteral("secret"));
    if (attempt == "setxattr" && ::setxattr(QFile::encodeName(f.outside.path()).constData(),
                                            "user.test", "x", 1, 0) != 0)
        QSKIP("this file system keeps no extended attributes of users");
    if (attempt == "network" && !ownNetworkPossible())
        QSKIP("this system gives no process a network of its own");
    const SessionKey key;
    if (attempt == "keyring" && !key.made())
        QSKIP("this system offers no keyrings");
    const MessageQueue queue;
    const InheritedDescriptor descriptor(f.outside.path(QStringLiteral("shell's file")));
    if (role == "gs")
        f.program.setHostileGs(attempt, f.target(target, queue.key()));
    else
        f.program.setHostileHelper(attempt, f.target(target, queue.key()));
    // The first document is the hostile one; the second, read after it, must
    // come out whole.
    MakePlainPdf(f.inputs.path(QStringLiteral("a.pdf")), 1);
    WriteFile(f.inputs.path(QStringLiteral("a.pdf")),
              ReadFile(f.inputs.path(QStringLiteral("a.pdf"))) + "%hostile\n");
    MakePlainPdf(f.inputs.path(QStringLiteral("b.pdf")), 1);
    const QStringList before = FilesBelow(f.outside.path());
    const FileState secretBefore(secret);

    ReductionEngine engine(f.settings());
    QSignalSpy finished(&engine, &ReductionEngine::runFinished);
    QVERIFY(engine.start(f.jobs({"a.pdf", "b.pdf"})).started());
    QVERIFY(finished.wait(kRunLimitMs));

    const JobResult& result = engine.results().at(0);
    // A Ghostscript that fails leaves the input, or its lossless rewrite.
    QVERIFY2(role == "gs" ? result.hasResult() : result.outcome == JobOutcome::Failed,
             qPrintable(result.reason));
    if (attempt == "answer")
        QCOMPARE(result.reason,
                 QStringLiteral("could not be read: the helper's answer was larger than 16 MiB"));
    else
        QVERIFY2(result.reason.startsWith(role == "gs" ? QLatin1String("Ghostscript failed")
                                                       : QLatin1String("could not be read")),
                 qPrintable(result.reason));
    QCOMPARE(FilesBelow(f.outside.path()), before);
    QVERIFY(FileState(secret) == secretBefore);
    QVERIFY(!f.listener.reached());
    QCOMPARE(ReadFile(f.outside.path(QStringLiteral("shell's file"))), QByteArray());
    if (attempt == "daemon") {
        // The next document's folder is its own: its result is its own.
        const JobResult& next = engine.results().at(1);
        QVERIFY2(next.hasResult(), qPrintable(next.reason));
        QCOMPARE(PageCount(next.holding), 1);
    }
    // Nothing of the run is left running, wherever it went.
    QCOMPARE(ProcessesRunning(f.program.hostileProgram()), QStringList());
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

void TestConfinement::killedProgram_leavesNothingRunning()
{
    // Ghostscript never ends; the program dies with no chance to end it.
    Fixture f("#!/bin/sh\nexec sleep 300\n");
    QProcess child;
    startRunOfOne(child, f);
    QVERIFY(child.waitForStarted());
    const QString privateFolder = ProgramTempFolder();
    // Each with the first process of its namespace, which must end with it.
    QStringList left;
    const auto eachHeld = [&left, &privateFolder] {
        left = ProcessesIn(privateFolder);
        QStringList programs = left;
        QStringList holders;
        for (const QString& pid : left)
            holders += namespaceHolders(pid);
        for (const QString& holder : holders) {
            programs.removeAll(holder);
            if (!left.contains(holder))
                left.append(holder);
        }
        return !programs.isEmpty() && holders.size() == programs.size();
    };
    QTRY_VERIFY_WITH_TIMEOUT(eachHeld(), kRunLimitMs);
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished());

    // Without any later start to end them.
    for (const QString& pid : left)
        QTRY_VERIFY_WITH_TIMEOUT(!ProcessAlive(pid), 10000);
}

void TestConfinement::unconfinedLeftover_isEndedByTheNextStart()
{
    // Read unconfined, Ghostscript leaves a process behind that works in
    // another folder; the program dies with no chance to end it.
    Unconfined unconfined;
    Fixture f("#!/bin/sh\n(cd / && exec sleep 300) &\nexec sleep 300\n");
    QProcess child;
    startRunOfOne(child, f);
    QVERIFY(child.waitForStarted());
    const QString privateFolder = ProgramTempFolder();
    const auto elsewhere = [&privateFolder] {
        QStringList found;
        for (const QString& pid : processesOfRuns(privateFolder)) {
            if (QFile::symLinkTarget(QStringLiteral("/proc/%1/cwd").arg(pid)) == "/")
                found.append(pid);
        }
        return found;
    };
    QStringList left;
    QTRY_VERIFY_WITH_TIMEOUT((left = elsewhere()).size() == 1, kRunLimitMs);
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished());
    // Ghostscript and the helper end with the program; what Ghostscript
    // started lives on.
    QTRY_VERIFY_WITH_TIMEOUT(processesOfRuns(privateFolder) == left, 10000);

    ReductionEngine engine(f.settings());
    QVERIFY(engine.start(f.jobs({"a.pdf"})).started());
    engine.stop();

    QTRY_VERIFY_WITH_TIMEOUT(!ProcessAlive(left.at(0)), 10000);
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
