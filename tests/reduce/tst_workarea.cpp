// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ProgramError.h"
#include "reduce/WorkArea.h"
#include "support/FakePlatform.h"
#include "support/TestFiles.h"
#include "support/TreeMaker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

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

private:
    std::unique_ptr<TreeMaker> m_temp;
};

// Each test function, and each data row, gets a fresh tree that TEMP points at, so
// ProgramTempFolder does not exist yet when the test body starts.
void TestWorkArea::init()
{
    m_temp = std::make_unique<TreeMaker>();
    qputenv("TEMP", m_temp->path().toLocal8Bit());
}

// TEMP is unset before the tree is deleted along with whatever the test made in it.
void TestWorkArea::cleanup()
{
    qunsetenv("TEMP");
    m_temp.reset();
}

void TestWorkArea::tempFolder_followsTEMP()
{
    // The folder name carries the effective user id, giving each user a folder of their own under
    // one TEMP.
    const QString own = QStringLiteral("tollhaven-%1").arg(::geteuid());
    QCOMPARE(ProgramTempFolder(), m_temp->path() + QLatin1Char('/') + own);
    QCOMPARE(WorkAreaFolder(), ProgramTempFolder() + QStringLiteral("/ps"));
    // An empty TEMP counts as unset, and the folder falls back to Qt's own temporary path.
    qputenv("TEMP", "");
    QCOMPARE(ProgramTempFolder(), QDir::tempPath() + QLatin1Char('/') + own);
}

void TestWorkArea::privateFolder_isMadeForTheUserOnly()
{
    PrepareWorkArea();
    for (const QString& folder : {ProgramTempFolder(), WorkAreaFolder()}) {
        QFileInfo info(folder);
        QVERIFY(info.isDir());
        // Neither folder may be writable by the group, nor readable, writable or enterable by
        // others.
        QCOMPARE(info.permissions()
                     & (QFileDevice::WriteGroup | QFileDevice::WriteOther | QFileDevice::ReadOther
                        | QFileDevice::ExeOther),
                 QFileDevice::Permissions());
    }
    // A second run finds it in order.
    PrepareWorkArea();
}

void TestWorkArea::privateFolder_refusesWhatOthersCouldWrite_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("writable by all") << "writable";
    QTest::newRow("another user's") << "foreign";
    QTest::newRow("a link to elsewhere") << "link";
    QTest::newRow("a file") << "file";
}

// Each row puts something other than a fresh private folder where ProgramTempFolder goes, and
// PrepareWorkArea must throw ProgramError for every one.
void TestWorkArea::privateFolder_refusesWhatOthersCouldWrite()
{
    QFETCH(QString, kind);
    const QString folder = ProgramTempFolder();
    if (kind == QLatin1String("writable")) {
        QVERIFY(QDir().mkdir(folder));
        // Every Qt permission flag is set, which makes the folder writable by anyone.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x7777)));
    } else if (kind == QLatin1String("foreign")) {
        QVERIFY(QDir().mkdir(folder));
        // The folder is made before the skip, and cleanup removes it with the tree.
        if (::geteuid() != 0)
            QSKIP("only root can give a folder to another user");
        // Hands the folder to user and group 65534, which only root may do.
        QCOMPARE(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
    } else if (kind == QLatin1String("link")) {
        m_temp->make({"elsewhere/"});
        // A symbolic link in the folder's place, pointing at a real folder in the tree.
        QVERIFY(QFile::link(m_temp->path(QStringLiteral("elsewhere")), folder));
    } else {
        // An empty file where the folder should be.
        WriteFile(folder, QByteArray());
    }
    QVERIFY_THROWS_EXCEPTION(ProgramError, PrepareWorkArea());
}

void TestWorkArea::copyPSFiles_stagesTheFlatFolder()
{
    TreeMaker program;
    // Beside the runtime itself: a hidden file, names with a tilde first or inside, and a
    // subfolder.
    program.make({"ps/gs", "ps/.hidden-resource", "ps/~backup", "ps/keep~this", "ps/sub/inner"});
    QVERIFY(QFile::setPermissions(program.path(QStringLiteral("ps/gs")),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                      | QFileDevice::ExeOwner));
    PrepareWorkArea();
    const QString workArea = WorkAreaFolder();
    // Stale content in the work area. The 16-byte gs is to be replaced, while other, which the
    // program folder lacks, is to be kept.
    WriteFile(workArea + QStringLiteral("/gs"), "an older runtime");
    WriteFile(workArea + QStringLiteral("/other"), QByteArray());

    FakePlatform platform;
    CopyPSFiles(platform, nullptr, program.path());

    // Hidden is included so the dot file counts.
    QStringList staged = QDir(workArea).entryList(QDir::Files | QDir::Hidden);
    staged.sort();
    // The hidden file and keep~this are copied and ~backup is not. other survives, so staging
    // removes nothing from the work area.
    QCOMPARE(staged, (QStringList{".hidden-resource", "gs", "keep~this", "other"}));
    // Only the flat ps folder is staged; its subfolder is left out.
    QVERIFY(!QFileInfo::exists(workArea + QStringLiteral("/sub")));
    // The size no longer matches the older file's 16 bytes, so gs was overwritten, and it still
    // carries execute rights.
    QCOMPARE(QFileInfo(workArea + QStringLiteral("/gs")).size(), 8); // replaced
    QVERIFY(QFileInfo(workArea + QStringLiteral("/gs")).isExecutable());
    QVERIFY(platform.messageBoxes.isEmpty());
}

void TestWorkArea::copyPSFiles_reportsEachFailedCopy()
{
    TreeMaker program;
    program.make({"ps/a", "ps/b", "ps/c"});
    PrepareWorkArea();
    // A folder in the way cannot be replaced by a file.
    QVERIFY(QDir().mkpath(WorkAreaFolder() + QStringLiteral("/a/x")));
    QVERIFY(QDir().mkpath(WorkAreaFolder() + QStringLiteral("/c/x")));

    FakePlatform platform;
    // Copying goes on past each failure: a and c are each reported, and b is still copied.
    CopyPSFiles(platform, nullptr, program.path());
    QCOMPARE(platform.messageBoxes.size(), 2);
    // The report names CopyPSFiles as the place it was raised.
    QVERIFY(platform.messageBoxes[0].text.contains(
        QStringLiteral("in Ferncliffe2021/08/31.Form1.CopyPSFiles at line ")));
    QVERIFY(QFileInfo(WorkAreaFolder() + QStringLiteral("/b")).isFile());
}

QTEST_GUILESS_MAIN(TestWorkArea)
#include "tst_workarea.moc"
