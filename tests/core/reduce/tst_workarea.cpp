// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ProgramError.h"
#include "reduce/WorkArea.h"
#include "support/TestFiles.h"
#include "support/TreeMaker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QtTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// Checks where the temporary folders are found, which private folders are used or refused, how
// Ghostscript's files are staged, and how run folders come and go.
class TestWorkArea : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void tempFolder_data();
    void tempFolder();
    void privateFolder_isMadeForTheUserOnly();
    void privateFolder_neverUsesWhatOthersCouldChange_data();
    void privateFolder_neverUsesWhatOthersCouldChange();
    void takenName_freshFolderLeftWithFiles_isUsedAgain();
    void copyPSFiles_stagesTheFlatFolder();
    void copyPSFiles_reportsEachFailedCopy();
    void runFolder_isPrivateAndGoesWithTheRun();
    void staleRunFolder_isRemoved_heldOneKept();

private:
    // Made afresh in init and removed in cleanup, so each test function has a TEMP folder of its
    // own.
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
    // TEMP is unset before its folder is removed, so no later test can be pointed at a folder that
    // has gone.
    m_temp.reset();
}

void TestWorkArea::tempFolder_data()
{
    QTest::addColumn<QString>("temp");   // "-" for unset
    QTest::addColumn<QString>("tmpdir"); // "-" for unset
    // In temp and tmpdir, a '$' is replaced by the test's folder, as the set lambda below does.
    QTest::addColumn<QString>("used");   // relative to the test's folder, or absolute
    QTest::newRow("TEMP") << "$/t"
                          << "-"
                          << "t";
    // A relative TEMP is resolved against the current folder, which is the test's folder at that
    // point, and comes back as a full path.
    QTest::newRow("relative TEMP") << "rel"
                                   << "-"
                                   << "rel";
    // TEMP is passed over when it names no folder: a missing path or a file both fall back to
    // /tmp.
    QTest::newRow("missing TEMP") << "$/nowhere"
                                  << "-"
                                  << "/tmp";
    QTest::newRow("TEMP a file") << "$/file"
                                 << "-"
                                 << "/tmp";
    // An empty TEMP counts as unset, so TMPDIR is used in its place.
    QTest::newRow("empty TEMP, TMPDIR") << ""
                                        << "$/t"
                                        << "t";
    QTest::newRow("unset TEMP, missing TMPDIR") << "-"
                                                << "$/nowhere"
                                                << "/tmp";
}

void TestWorkArea::tempFolder()
{
    QFETCH(QString, temp);
    QFETCH(QString, tmpdir);
    QFETCH(QString, used);
    m_temp->make({"t/", "rel/", "file"});
    // TMPDIR and the current folder are restored by the scope guard. TEMP is left to cleanup.
    const QByteArray tmpdirBefore = qgetenv("TMPDIR");
    const QString cwdBefore = QDir::currentPath();
    const auto restore = qScopeGuard([&] {
        qputenv("TMPDIR", tmpdirBefore);
        QDir::setCurrent(cwdBefore);
    });
    QDir::setCurrent(m_temp->path());
    // value is taken by copy, so replacing '$' does not change the fetched row.
    const auto set = [this](const char* name, QString value) {
        if (value == QLatin1String("-"))
            qunsetenv(name);
        else
            qputenv(name, QFile::encodeName(value.replace(QLatin1Char('$'), m_temp->path())));
    };
    set("TEMP", temp);
    set("TMPDIR", tmpdir);

    // Only "/tmp" is absolute among the rows. Every other expected path is under the test's
    // folder.
    const QString expected = used.startsWith(QLatin1Char('/')) ? used : m_temp->path(used);
    QCOMPARE(SystemTempFolder(), expected);
    // The program's own folder is tollhaven-<euid> in the system temporary folder: with euid 1000,
    // under /tmp, it is /tmp/tollhaven-1000.
    QCOMPARE(ProgramTempFolder(), expected + QStringLiteral("/tollhaven-%1").arg(::geteuid()));
}

void TestWorkArea::privateFolder_isMadeForTheUserOnly()
{
    {
        // Making a PrivateFolder creates the program's temporary folder.
        const PrivateFolder folder;
        QFileInfo info(ProgramTempFolder());
        QVERIFY(info.isDir());
        // The folder must give no write to group or others, and no read or search to others. Group
        // read and search are not checked.
        QCOMPARE(info.permissions()
                     & (QFileDevice::WriteGroup | QFileDevice::WriteOther | QFileDevice::ReadOther
                        | QFileDevice::ExeOther),
                 QFileDevice::Permissions());
        // Its path reaches the folder through the checked descriptor.
        WriteFile(folder.path() + QStringLiteral("/probe"), "x");
        // The probe written through folder.path() must also be found under the plain folder name,
        // so the two reach the same folder.
        QVERIFY(QFileInfo(ProgramTempFolder() + QStringLiteral("/probe")).isFile());
    }
    // A second run finds it in order.
    const PrivateFolder again;
}

void TestWorkArea::privateFolder_neverUsesWhatOthersCouldChange_data()
{
    QTest::addColumn<QString>("kind");
    // The four kinds that take the name itself (writable, foreign, link, file) and the sticky
    // parent all leave a folder in use. Only a parent that others can change is refused, with the
    // reason in the why column.
    QTest::addColumn<QString>("why"); // empty when a folder is used
    QTest::newRow("writable by all") << "writable"
                                     << "";
    QTest::newRow("another user's") << "foreign"
                                    << "";
    QTest::newRow("a link to elsewhere") << "link"
                                         << "";
    QTest::newRow("a file") << "file"
                            << "";
    QTest::newRow("in a folder others may change") << "open parent"
                                                   << "which other users can change";
    QTest::newRow("in a sticky folder") << "sticky parent"
                                        << "";
    QTest::newRow("in another user's folder") << "foreign parent"
                                              << "which other users can change";
}

void TestWorkArea::privateFolder_neverUsesWhatOthersCouldChange()
{
    QFETCH(QString, kind);
    QFETCH(QString, why);
    // The parent is made first, then handed to uid and gid 65534 and set to 0755, so that only its
    // owner can write in it.
    if (kind == QLatin1String("foreign parent")) {
        // Closed to everyone else, but its owner could swap what is inside.
        const QString theirs = m_temp->make({"theirs/"});
        // Without root, chown cannot give the folder away, so the row is skipped.
        if (::geteuid() != 0)
            QSKIP("only root can give a folder to another user");
        QCOMPARE(::chown(QFile::encodeName(theirs).constData(), 65534, 65534), 0);
        QCOMPARE(::chmod(QFile::encodeName(theirs).constData(), 0755), 0);
        qputenv("TEMP", QFile::encodeName(theirs));
    } else if (kind.endsWith(QLatin1String("parent"))) {
        const QString shared = m_temp->make({"shared/"});
        // Both shared parents are opened to everyone with 0777. Only "sticky parent" adds the
        // sticky bit.
        const int sticky = kind.startsWith(QLatin1String("sticky")) ? S_ISVTX : 0;
        QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 0777 | sticky), 0);
        qputenv("TEMP", QFile::encodeName(shared));
    }
    // The folder name is taken only after TEMP may have changed, so it lies inside whichever
    // parent the row set up.
    const QString folder = ProgramTempFolder();
    if (kind == QLatin1String("writable")) {
        QVERIFY(QDir().mkdir(folder));
        // 0x7777 sets every read, write and execute bit of Qt's permission flags, for owner, user,
        // group and others.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::Permissions(0x7777)));
    } else if (kind == QLatin1String("foreign")) {
        QVERIFY(QDir().mkdir(folder));
        if (::geteuid() != 0)
            QSKIP("only root can give a folder to another user");
        // chown comes after mkdir, since only root can give the folder away. Without root the row
        // is skipped.
        QCOMPARE(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
    } else if (kind == QLatin1String("link")) {
        m_temp->make({"elsewhere/"});
        // The program's folder name becomes a link to another folder.
        QVERIFY(QFile::link(m_temp->path(QStringLiteral("elsewhere")), folder));
    } else if (kind == QLatin1String("file")) {
        // An empty plain file holds the name.
        WriteFile(folder, QByteArray());
    }
    // QFileInfo::exists follows links, so isSymLink is checked as well, so that a link counts as
    // taken wherever it points.
    const bool taken = QFileInfo::exists(folder) || QFileInfo(folder).isSymLink();
    if (why.isEmpty()) {
        QString used;
        {
            const PrivateFolder fresh(folder);
            // The canonical path resolves any link, so a folder reached through the link would
            // show up as "elsewhere".
            used = QFileInfo(fresh.path()).canonicalFilePath();
            WriteFile(fresh.path() + QStringLiteral("/probe"), "x");
            QVERIFY(QFile::exists(used + QStringLiteral("/probe")));
            // 0x0077 masks every group and other bit of Qt's permission flags, so none of them may
            // be set.
            QCOMPARE(QFileInfo(used).permissions() & 0x0077, QFileDevice::Permissions());
            // The probe is removed so that the fresh folder is empty when the PrivateFolder goes.
            QFile::remove(fresh.path() + QStringLiteral("/probe"));
        }
        // A name someone else took is left to them: a fresh folder beside it
        // is used, and goes once it is empty.
        if (taken) {
            // The fresh folder is named after the taken one plus '-' and more, and is gone once
            // its PrivateFolder is destroyed empty.
            QVERIFY(used.startsWith(folder + QLatin1Char('-')));
            QVERIFY(!QFileInfo::exists(used));
        } else {
            // A free name, as under a sticky parent, is used as it is.
            QCOMPARE(used, QFileInfo(folder).canonicalFilePath());
        }
        // Nothing was written through the link into its target.
        QVERIFY(!QFileInfo::exists(m_temp->path(QStringLiteral("elsewhere/probe"))));
        return;
    }
    // A refused folder throws ProgramError, and its description must give both the reason and the
    // folder.
    try {
        const PrivateFolder refused(folder);
        // Reaching this line means the constructor returned, so the folder was used.
        QFAIL("the folder was used");
    } catch (const ProgramError& error) {
        QVERIFY2(error.description().contains(why), qPrintable(error.description()));
        QVERIFY(error.description().contains(folder));
    }
}

// A folder that is not empty is kept when its PrivateFolder goes, and a later PrivateFolder for
// the same taken name finds that same folder again.
void TestWorkArea::takenName_freshFolderLeftWithFiles_isUsedAgain()
{
    const QString folder = m_temp->path(QStringLiteral("tollhaven-%1").arg(::geteuid()));
    WriteFile(folder, QByteArray()); // the name is taken
    QString first;
    {
        const PrivateFolder fresh(folder);
        first = QFileInfo(fresh.path()).canonicalFilePath();
        // What a run that crashed leaves behind.
        WriteFile(fresh.path() + QStringLiteral("/left"), "x");
    }
    // The leftover file stops the fresh folder from being removed.
    QVERIFY(QFileInfo::exists(first + QStringLiteral("/left")));

    // The next start looks there again, where it can clean up.
    const PrivateFolder again(folder);
    QCOMPARE(QFileInfo(again.path()).canonicalFilePath(), first);
}

void TestWorkArea::copyPSFiles_stagesTheFlatFolder()
{
    TreeMaker program;
    // Beside ps/gs this holds a hidden file, a name starting with '~', a name with '~' inside, and
    // a subfolder.
    program.make({"ps/gs", "ps/.hidden-resource", "ps/~backup", "ps/keep~this", "ps/sub/inner"});
    QVERIFY(QFile::setPermissions(program.path(QStringLiteral("ps/gs")),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                      | QFileDevice::ExeOwner));
    const QString workArea = m_temp->make({"run/"});
    // The work area already holds a 16-byte gs that should be replaced, and a file "other" that
    // the program folder does not have.
    WriteFile(workArea + QStringLiteral("/gs"), "an older runtime");
    WriteFile(workArea + QStringLiteral("/other"), QByteArray());

    // An empty list means every file was copied.
    QVERIFY(CopyPSFiles(program.path(), workArea).isEmpty());

    QStringList staged = QDir(workArea).entryList(QDir::Files | QDir::Hidden);
    staged.sort();
    // Only the flat files of ps are staged: the hidden file and "keep~this" are copied, while
    // "~backup" and the subfolder are not. "other" is left where it was.
    QCOMPARE(staged, (QStringList{".hidden-resource", "gs", "keep~this", "other"}));
    QVERIFY(!QFileInfo::exists(workArea + QStringLiteral("/sub")));
    // "an older runtime" is 16 bytes, so a size of 8 shows that the program's copy replaced it.
    QCOMPARE(QFileInfo(workArea + QStringLiteral("/gs")).size(), 8); // replaced
    // The owner execute bit set on ps/gs above comes along with the copy.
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

    // a and c are each blocked by a folder and give one failure apiece, while b between them is
    // still copied.
    const QStringList failures = CopyPSFiles(program.path(), workArea);
    QCOMPARE(failures.size(), 2);
    // The failures keep the order of the files, so the first one names ps/a.
    QVERIFY(failures[0].contains(QStringLiteral("/ps/a could not be copied")));
    QVERIFY(QFileInfo(workArea + QStringLiteral("/b")).isFile());
}

void TestWorkArea::runFolder_isPrivateAndGoesWithTheRun()
{
    const PrivateFolder own;
    QString path;
    {
        // Two run folders in the same private folder get different paths.
        RunFolder first(own.path());
        RunFolder second(own.path());
        path = first.path();
        QVERIFY(first.path() != second.path());
        QCOMPARE(QFileInfo(path).path(), own.path());
        // 0x0077 is every group and other bit, none of which the run folder may have.
        QCOMPARE(QFileInfo(path).permissions() & 0x0077, QFileDevice::Permissions());
        WriteFile(path + QStringLiteral("/inside.pdf"), "work");
        // Another program's clean-up leaves a held folder alone.
        RemoveStaleRunFolders(own.path());
        QVERIFY(QFileInfo(path + QStringLiteral("/inside.pdf")).isFile());
    }
    // The run folder goes with its RunFolder, even with a file still inside.
    QVERIFY(!QFileInfo::exists(path));
}

void TestWorkArea::staleRunFolder_isRemoved_heldOneKept()
{
    const PrivateFolder own;
    // No one holds this folder, and it has a nested folder and file, as a crashed run would leave
    // it.
    const QString stale = ProgramTempFolder() + QStringLiteral("/run-crashed");
    const QString held = ProgramTempFolder() + QStringLiteral("/run-elsewhere");
    QVERIFY(QDir().mkpath(stale + QStringLiteral("/gs-0")));
    WriteFile(stale + QStringLiteral("/gs-0/current.pdf"), "left by a crash");
    QVERIFY(QDir().mkpath(held));
    WriteFile(held + QStringLiteral("/current.pdf"), "another copy's work");
    // Another copy of the program holds its folder's lock.
    const int lock = ::open(QFile::encodeName(held).constData(), O_RDONLY | O_DIRECTORY);
    QVERIFY(lock >= 0);
    // The lock is exclusive and does not wait. It must be granted, since no one else holds the
    // folder.
    QCOMPARE(::flock(lock, LOCK_EX | LOCK_NB), 0);
    // A file in the program's folder that is not a run folder must not be touched.
    const QString unrelated
        = WriteFile(ProgramTempFolder() + QStringLiteral("/ocarrick11111111.pdf"), "kept");

    RemoveStaleRunFolders(own.path());
    ::close(lock);

    // The stale folder is removed together with its nested contents, while the locked one keeps
    // its file.
    QVERIFY(!QFileInfo::exists(stale));
    QVERIFY(QFileInfo(held + QStringLiteral("/current.pdf")).isFile());
    QVERIFY(QFileInfo(unrelated).isFile());
}

QTEST_GUILESS_MAIN(TestWorkArea)
#include "tst_workarea.moc"
