// SPDX-License-Identifier: GPL-3.0-or-later
// A later start of the window program hands its files to the first window.
#include "app/SingleInstance.h"
#include "reduce/WorkArea.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <future>

namespace {

const QString kProgram = QStringLiteral(TOLLHAVEN_BUILD_PROGRAM_FOLDER "/tollhaven");
constexpr int kLimitMs = 10000;

// The second start, on a thread of its own: it waits for its answer, and the
// first answers on the test's thread.
std::future<bool> handOverAside(const QString& folder, const QStringList& paths,
                                uid_t owner = ::getuid())
{
    return std::async(std::launch::async,
                      [=] { return HandToRunningInstance(folder, paths, kLimitMs, owner); });
}

bool isDone(const std::future<bool>& future)
{
    return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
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

private:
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
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<QStringList>("arrived");
    const QString here = QDir::currentPath();
    QTest::newRow("no files: the window comes forward") << QStringList{} << QStringList{};
    QTest::newRow("absolute and relative")
        << QStringList{"/docs/a.pdf", "b.pdf"} << QStringList{"/docs/a.pdf", here + "/b.pdf"};
    QTest::newRow("names with a line break and in other scripts")
        << QStringList{"/docs/two\nlines.pdf", "/docs/請求書.pdf"}
        << QStringList{"/docs/two\nlines.pdf", "/docs/請求書.pdf"};
}

void TestSingleInstance::handOver_reachesTheFirstWindow()
{
    QFETCH(QStringList, given);
    QFETCH(QStringList, arrived);
    InstanceServer first(m_folder->path());
    QVERIFY(first.listen());
    QSignalSpy spy(&first, &InstanceServer::pathsArrived);
    std::future<bool> handed = handOverAside(m_folder->path(), given);
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, kLimitMs);
    QCOMPARE(spy.first().first().toStringList(), arrived);
    QTRY_VERIFY_WITH_TIMEOUT(isDone(handed), kLimitMs);
    QVERIFY(handed.get());
}

void TestSingleInstance::secondListener_isRefusedWhileTheFirstListens()
{
    auto first = std::make_unique<InstanceServer>(m_folder->path());
    QVERIFY(first->listen());
    InstanceServer second(m_folder->path());
    QVERIFY(!second.listen());
    // Once the first window has gone, the next start listens.
    first.reset();
    InstanceServer third(m_folder->path());
    QVERIFY(third.listen());
}

void TestSingleInstance::anotherUsersStart_isNotHeard()
{
    InstanceServer first(m_folder->path(), ::getuid() + 1);
    QVERIFY(first.listen());
    QSignalSpy spy(&first, &InstanceServer::pathsArrived);
    std::future<bool> handed = handOverAside(m_folder->path(), {"/docs/a.pdf"});
    QTRY_VERIFY_WITH_TIMEOUT(isDone(handed), kLimitMs);
    QVERIFY(!handed.get());
    QCOMPARE(spy.count(), 0);
}

void TestSingleInstance::anotherUsersWindow_getsNothing()
{
    InstanceServer first(m_folder->path());
    QVERIFY(first.listen());
    QSignalSpy spy(&first, &InstanceServer::pathsArrived);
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
    InstanceServer first(programFolder.path());
    QVERIFY(first.listen());
    QSignalSpy spy(&first, &InstanceServer::pathsArrived);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess second;
    second.setProcessEnvironment(environment);
    second.setWorkingDirectory(m_temp.path());
    second.setProcessChannelMode(QProcess::ForwardedChannels);
    second.start(kProgram, {QStringLiteral("a.pdf"), QStringLiteral("/docs")});
    QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, kLimitMs);
    QCOMPARE(spy.first().first().toStringList(),
             QStringList({m_temp.filePath(QStringLiteral("a.pdf")), QStringLiteral("/docs")}));
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, kLimitMs);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
