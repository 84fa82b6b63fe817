// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ProgramError.h"
#include "reduce/WorkArea.h"
#include "support/TestFiles.h"
#include "support/TreeMaker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>

#include <unistd.h>

class TestWorkArea : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void tempFolder_followsTEMP();
    void privateFolder_isMadeForTheUserOnly();
    void privateFolder_refusesWhatOthersCouldWrite_data();
    void privateFolder_refusesWhatOthersCouldWrite();
    void copyPSFiles_stagesTheFlatFolder();
    void copyPSFiles_reportsEachFailedCopy();
    void runFolder_isPrivateAndGoesWithTheRun();
    void staleRunFolder_isRemoved_heldOneKept();

private:
    std::unique_ptr<TreeMaker> m_temp;
};

void TestWorkArea::init()
{
    m_temp = std::make_unique<TreeMaker>();
    qputenv("TEMP", m_temp->path().toLocal8Bit());
}

void TestWorkArea::cleanup()
{
    qunsetenv("TEMP");
    m_temp.reset();
}

void TestWorkArea::tempFolder_followsTEMP()
{
    const QString own = QStringLiteral("tollhaven-%1").arg(::geteuid());
    QCOMPARE(ProgramTempFolder(), m_temp->path() + QLatin1Char('/') + own);
    qputenv("TEMP", "");
    QCOMPARE(ProgramTempFolder(), QDir::tempPath() + QLatin1Char('/') + own);
}

void TestWorkArea::privateFolder_isMadeForTheUserOnly()
{
    EnsurePrivateFolder(ProgramTempFolder());
    {
        QFileInfo info(ProgramTempFolder());
        QVERIFY(info.isDir());
        QCOMPARE(info.permissions()
                     & (QFileDevice::WriteGroup | QFileDevice::WriteOther | QFileDevice::ReadOther
                        | QFileDevice::ExeOther),
                 QFileDevice::Permissions());
    }
    // A second run finds it in order.
    EnsurePrivateFolder(ProgramTempFolder());
}

void TestWorkArea::privateFolder_refusesWhatOthersCouldWrite_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("writable by all") << "writable";
    QTest::newRow("another user's") << "foreign";
    QTest::newRow("a link to elsewhere") << "link";
    QTest::newRow("a file") << "file";
}

void TestWorkArea::privateFolder_refusesWhatOthersCouldWrite()
{
    QFETCH(QString, kind);
    const QString folder = ProgramTempFolder();
    if (kind == QLatin1String("writable")) {
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x7777)));
    } else if (kind == QLatin1String("foreign")) {
        QVERIFY(QDir().mkdir(folder));
        if (::geteuid() != 0)
            QSKIP("only root can give a folder to another user");
        QCOMPARE(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
    } else if (kind == QLatin1String("link")) {
        m_temp->make({"elsewhere/"});
        QVERIFY(QFile::link(m_temp->path(QStringLiteral("elsewhere")), folder));
    } else {
        WriteFile(folder, QByteArray());
    }
    QVERIFY_THROWS_EXCEPTION(ProgramError, EnsurePrivateFolder(folder));
}

void TestWorkArea::copyPSFiles_stagesTheFlatFolder()
{
    TreeMaker program;
    program.make({"ps/gs", "ps/.hidden-resource", "ps/~backup", "ps/keep~this", "ps/sub/inner"});
    QVERIFY(QFile::setPermissions(program.path(QStringLiteral("ps/gs")),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                      | QFileDevice::ExeOwner));
    const QString workArea = m_temp->make({"run/"});
    WriteFile(workArea + QStringLiteral("/gs"), "an older runtime");
    WriteFile(workArea + QStringLiteral("/other"), QByteArray());

    QVERIFY(CopyPSFiles(program.path(), workArea).isEmpty());

    QStringList staged = QDir(workArea).entryList(QDir::Files | QDir::Hidden);
    staged.sort();
    QCOMPARE(staged, (QStringList{".hidden-resource", "gs", "keep~this", "other"}));
    QVERIFY(!QFileInfo::exists(workArea + QStringLiteral("/sub")));
    QCOMPARE(QFileInfo(workArea + QStringLiteral("/gs")).size(), 8); // replaced
    QVERIFY(QFileInfo(workArea + QStringLiteral("/gs")).isExecutable());
}

void TestWorkArea::copyPSFiles_reportsEachFailedCopy()
{
    TreeMaker program;
    program.make({"ps/a", "ps/b", "ps/c"});
    const QString workArea = m_temp->make({"run/"});
    // A folder in the way cannot be replaced by a file.
    QVERIFY(QDir().mkpath(workArea + QStringLiteral("/a/x")));
    QVERIFY(QDir().mkpath(workArea + QStringLiteral("/c/x")));

    const QStringList failures = CopyPSFiles(program.path(), workArea);
    QCOMPARE(failures.size(), 2);
    QVERIFY(failures[0].contains(QStringLiteral("/ps/a could not be copied")));
    QVERIFY(QFileInfo(workArea + QStringLiteral("/b")).isFile());
}

void TestWorkArea::runFolder_isPrivateAndGoesWithTheRun()
{
    EnsurePrivateFolder(ProgramTempFolder());
    QString path;
    {
        RunFolder first(ProgramTempFolder());
        RunFolder second(ProgramTempFolder());
        path = first.path();
        QVERIFY(first.path() != second.path());
        QCOMPARE(QFileInfo(path).path(), ProgramTempFolder());
        QCOMPARE(QFileInfo(path).permissions() & 0x0077, QFileDevice::Permissions());
        WriteFile(path + QStringLiteral("/inside.pdf"), "work");
        // Another program's clean-up leaves a held folder alone.
        RemoveStaleRunFolders(ProgramTempFolder());
        QVERIFY(QFileInfo(path + QStringLiteral("/inside.pdf")).isFile());
    }
    QVERIFY(!QFileInfo::exists(path));
}

void TestWorkArea::staleRunFolder_isRemoved_heldOneKept()
{
    EnsurePrivateFolder(ProgramTempFolder());
    const QString stale = ProgramTempFolder() + QStringLiteral("/run-crashed");
    const QString held = ProgramTempFolder() + QStringLiteral("/run-elsewhere");
    QVERIFY(QDir().mkpath(stale + QStringLiteral("/slot-0")));
    WriteFile(stale + QStringLiteral("/slot-0/current.pdf"), "left by a crash");
    QVERIFY(QDir().mkpath(held));
    WriteFile(held + QStringLiteral("/current.pdf"), "another copy's work");
    // Another copy of the program holds its folder's lock.
    const int lock = ::open(QFile::encodeName(held).constData(), O_RDONLY | O_DIRECTORY);
    QVERIFY(lock >= 0);
    QCOMPARE(::flock(lock, LOCK_EX | LOCK_NB), 0);
    const QString unrelated = WriteFile(ProgramTempFolder() + QStringLiteral("/ocarrick11111111.pdf"), "kept");

    RemoveStaleRunFolders(ProgramTempFolder());
    ::close(lock);

    QVERIFY(!QFileInfo::exists(stale));
    QVERIFY(QFileInfo(held + QStringLiteral("/current.pdf")).isFile());
    QVERIFY(QFileInfo(unrelated).isFile());
}

QTEST_GUILESS_MAIN(TestWorkArea)
#include "tst_workarea.moc"
