// SPDX-License-Identifier: GPL-3.0-or-later
// A later start of the window program hands its files to the first window
// on its display.
#include "app/SingleInstance.h"
#include "reduce/WorkArea.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <future>
#include <utility>

namespace {

// The window program from the build tree, which two of the tests start.
const QString kProgram = QStringLiteral(TOLLHAVEN_BUILD_PROGRAM_FOLDER "/tollhaven");
// One limit serves for every wait and for the hand-over's own time limit.
constexpr int kLimitMs = 10000;
// The key is shared by the listeners and the hand-overs in the tests that call the API directly.
const QString kKey = QStringLiteral("test-display");

// The second start, on a thread of its own: it waits for its answer, and the
// first answers on the test's thread.
std::future<bool> handOverAside(const QString& folder, const QStringList& paths,
                                uid_t owner = ::getuid())
{
    // The lambda copies the folder and the paths, so they outlive the caller's references. The
    // QTRY_ macros spin the test thread's event loop, which is where the listener answers.
    return std::async(std::launch::async,
                      [=] { return HandToRunningInstance(folder, kKey, paths, kLimitMs, owner); });
}

// A zero wait only polls, so this can sit inside QTRY_ conditions without blocking the event loop
// they spin.
bool isDone(const std::future<bool>& future)
{
    return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

QProcessEnvironment session(const QString& runtime, const QString& wayland, const QString& x11)
{
    QProcessEnvironment environment;
    // A null QString, written {} in the rows, leaves the variable out altogether. An empty string
    // would set it to empty.
    for (const auto& [name, value] :
         {std::pair{"XDG_RUNTIME_DIR", runtime}, {"WAYLAND_DISPLAY", wayland}, {"DISPLAY", x11}}) {
        if (!value.isNull())
            environment.insert(QLatin1String(name), value);
    }
    return environment;
}

// The window program on the offscreen platform, with settings of its own.
QProcessEnvironment programEnvironment(const QString& temp)
{
    // Starting from the system environment keeps PATH and the rest. The offscreen platform lets
    // the window program run with no real display.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("TEMP"), temp);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), temp + QStringLiteral("/config"));
    return environment;
}

// The window program, started as a file manager would start it again.
void startProgram(QProcess& program, const QProcessEnvironment& environment,
                  const QString& folder, const QStringList& arguments)
{
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(folder);
    // Forwarded channels put the program's output in the test's own log.
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    // start() returns at once. The callers wait on the program's state with QTRY_ macros.
    program.start(kProgram, arguments);
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void handOver_reachesTheFirstWindow_data();
    void handOver_reachesTheFirstWindow();
    void secondListener_isRefusedWhileTheFirstListens();
    void anotherUsersStart_isNotHeard();
    void anotherUsersWindow_getsNothing();
    void secondStartOfTheProgram_handsItsFilesOverAndEnds();
    void instanceKey_isTheSessionsDisplay_data();
    void instanceKey_isTheSessionsDisplay();
    void secondStartOnAnotherDisplay_opensItsOwnWindow();

private:
    // The temporary folder lives as long as the test object, so all test functions share it.
    // init() runs before each one and makes a new PrivateFolder at the same path.
    QTemporaryDir m_temp;
    std::unique_ptr<PrivateFolder> m_folder;
};

void TestSingleInstance::init()
{
    QVERIFY(m_temp.isValid());
    m_folder = std::make_unique<PrivateFolder>(m_temp.filePath(QStringLiteral("private")));
}

void TestSingleInstance::handOver_reachesTheFirstWindow_data()
{
    // The arrived paths are what the listener should emit. Relative paths come out absolute,
    // resolved against the current folder of the handing side, here the test process itself.
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<QStringList>("arrived");
    const QString here = QDir::currentPath();
    // Even with no files, the listener still emits once, with an empty list.
    QTest::newRow("no files: the window comes forward") << QStringList{} << QStringList{};
    QTest::newRow("absolute and relative")
        << QStringList{"/docs/a.pdf", "b.pdf"} << QStringList{"/docs/a.pdf", here + "/b.pdf"};
    // Line breaks and non-Latin characters must arrive unchanged.
    QTest::newRow("names with a line break and in other scripts")
        << QStringList{"/docs/two\nlines.pdf", "/docs/請求書.pdf"}
        << QStringList{"/docs/two\nlines.pdf", "/docs/請求書.pdf"};
}

void TestSingleInstance::handOver_reachesTheFirstWindow()
{
    QFETCH(QStringList, given);
    QFETCH(QStringList, arrived);
    InstanceServer first(m_folder->path(), kKey);
    QVERIFY(first.listen());
    QSignalSpy spy(&first, &InstanceServer::pathsArrived);
    std::future<bool> handed = handOverAside(m_folder->path(), given);
    // The signal is awaited first and the hand-over's result second. The listener has to answer on
    // this thread for the hand-over to finish.
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, kLimitMs);
    QCOMPARE(spy.first().first().toStringList(), arrived);
    QTRY_VERIFY_WITH_TIMEOUT(isDone(handed), kLimitMs);
    QVERIFY(handed.get());
}

void TestSingleInstance::secondListener_isRefusedWhileTheFirstListens()
{
    // Held in a unique_ptr so the first listener can be destroyed partway through the test.
    auto first = std::make_unique<InstanceServer>(m_folder->path(), kKey);
    QVERIFY(first->listen());
    InstanceServer second(m_folder->path(), kKey);
    QVERIFY(!second.listen());
    // Once the first window has gone, the next start listens.
    first.reset();
    InstanceServer third(m_folder->path(), kKey);
    QVERIFY(third.listen());
}

void TestSingleInstance::anotherUsersStart_isNotHeard()
{
    // The listener is given a uid one above the test's own, while the hand-over runs as the test's
    // user. The hand-over must fail and nothing may arrive.
    InstanceServer first(m_folder->path(), kKey, ::getuid() + 1);
    QVERIFY(first.listen());
    QSignalSpy spy(&first, &InstanceServer::pathsArrived);
    std::future<bool> handed = handOverAside(m_folder->path(), {"/docs/a.pdf"});
    QTRY_VERIFY_WITH_TIMEOUT(isDone(handed), kLimitMs);
    QVERIFY(!handed.get());
    QCOMPARE(spy.count(), 0);
}

void TestSingleInstance::anotherUsersWindow_getsNothing()
{
    InstanceServer first(m_folder->path(), kKey);
    QVERIFY(first.listen());
    QSignalSpy spy(&first, &InstanceServer::pathsArrived);
    // Here it is the hand-over that expects a listener owned by uid + 1. The real listener belongs
    // to the test's user, so the hand-over must fail.
    std::future<bool> handed = handOverAside(m_folder->path(), {"/docs/a.pdf"}, ::getuid() + 1);
    QTRY_VERIFY_WITH_TIMEOUT(isDone(handed), kLimitMs);
    QVERIFY(!handed.get());
    QCOMPARE(spy.count(), 0);
}

void TestSingleInstance::secondStartOfTheProgram_handsItsFilesOverAndEnds()
{
    // This test stands for the first window; the program is the second start.
    qputenv("TEMP", m_temp.path().toLocal8Bit());
    PrivateFolder programFolder;
    const QProcessEnvironment environment = programEnvironment(m_temp.path());
    // The key is worked out from the program's environment, so it matches the key the program
    // itself works out.
    InstanceServer first(programFolder.path(), InstanceKey(environment));
    QVERIFY(first.listen());
    QSignalSpy spy(&first, &InstanceServer::pathsArrived);
    QProcess second;
    // The working folder is the temporary folder, so "a.pdf" must arrive as a path inside it,
    // while "/docs" arrives as given.
    startProgram(second, environment, m_temp.path(),
                 {QStringLiteral("a.pdf"), QStringLiteral("/docs")});
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, kLimitMs);
    QCOMPARE(spy.first().first().toStringList(),
             QStringList({m_temp.filePath(QStringLiteral("a.pdf")), QStringLiteral("/docs")}));
    // After handing over, the program must end on its own with exit code 0.
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, kLimitMs);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
}

void TestSingleInstance::instanceKey_isTheSessionsDisplay_data()
{
    QTest::addColumn<QProcessEnvironment>("one");
    QTest::addColumn<QProcessEnvironment>("other");
    QTest::addColumn<bool>("same");
    const QString run = QStringLiteral("/run/user/1000");
    // Rows where only one of DISPLAY, WAYLAND_DISPLAY or XDG_RUNTIME_DIR differs, or where only
    // one display is set, must give different keys.
    QTest::newRow("the same display") << session(run, {}, ":0") << session(run, {}, ":0") << true;
    QTest::newRow("another X display") << session(run, {}, ":0") << session(run, {}, ":1") << false;
    QTest::newRow("another Wayland display")
        << session(run, "wayland-0", ":0") << session(run, "wayland-1", ":0") << false;
    QTest::newRow("Wayland or X alone")
        << session(run, "wayland-0", {}) << session(run, {}, ":0") << false;
    QTest::newRow("another session's runtime folder")
        << session(run, {}, ":0") << session("/run/user/1001", {}, ":0") << false;
    // Both names are made "_0" for the socket's name; they still differ.
    QTest::newRow("names made alike") << session(run, {}, ":0") << session(run, {}, "_0") << false;
    QTest::newRow("names that steer a path")
        << session(run, "../../../tmp/x", {}) << session(run, "/tmp/x", {}) << false;
}

void TestSingleInstance::instanceKey_isTheSessionsDisplay()
{
    QFETCH(QProcessEnvironment, one);
    QFETCH(QProcessEnvironment, other);
    QFETCH(bool, same);
    QCOMPARE(InstanceKey(one) == InstanceKey(other), same);
    // A plain file name, short enough for a socket's path, whatever the
    // display is called.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]{1,48}$"));
    for (const QString& key : {InstanceKey(one), InstanceKey(other)})
        QVERIFY2(plain.match(key).hasMatch(), qPrintable(key));
}

void TestSingleInstance::secondStartOnAnotherDisplay_opensItsOwnWindow()
{
    qputenv("TEMP", m_temp.path().toLocal8Bit());
    PrivateFolder programFolder;
    QProcessEnvironment environment = programEnvironment(m_temp.path());
    // WAYLAND_DISPLAY is removed so the two keys differ only in DISPLAY, :71 against :72.
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":71"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    QProcessEnvironment elsewhere = environment;
    elsewhere.insert(QStringLiteral("DISPLAY"), QStringLiteral(":72"));
    // The window on the other display.
    InstanceServer first(programFolder.path(), InstanceKey(elsewhere));
    QVERIFY(first.listen());
    QSignalSpy spy(&first, &InstanceServer::pathsArrived);

    QProcess second;
    startProgram(second, environment, m_temp.path(), QStringList());
    // It listens on its own display: a start there reaches it.
    std::future<bool> reached = std::async(std::launch::async, [&] {
        // No listener has this display's key, so the program must become the listener itself. A
        // true result means it is listening. Capturing by reference is fine because the future is
        // waited on in this scope.
        return HandToRunningInstance(programFolder.path(), InstanceKey(environment), {}, kLimitMs);
    });
    QTRY_VERIFY_WITH_TIMEOUT(isDone(reached), kLimitMs);
    QVERIFY(reached.get());
    // The program must still be running and the other display's window must have received nothing.
    // terminate() then ends the program.
    QCOMPARE(second.state(), QProcess::Running);
    QCOMPARE(spy.count(), 0);
    second.terminate();
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, kLimitMs);
}

// The guiless main makes a QCoreApplication. The window program runs as a separate process.
QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
