// SPDX-License-Identifier: GPL-3.0-or-later
#include "joblist/AddFolder.h"
#include "platform/CancelToken.h"
#include "platform/DirectoryReader.h"
#include "platform/FileHelpers.h"
#include "support/TreeMaker.h"

#include <QFile>
#include <QHash>
#include <QScopeGuard>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The real reader, except that the folders it is told of fail with an error.
class FailingReader final : public DirectoryReader
{
public:
    // The keys carry a trailing separator, so each lookup is normalised with
    // WithTrailingSeparator. Folders absent from the hash get 0 from QHash::value and are read
    // normally.
    QHash<QString, int> failures; // folder with trailing separator -> errno

    DirectoryListing read(const QString& folder) const override
    {
        const int error = failures.value(WithTrailingSeparator(folder));
        if (error == 0)
            return DirectoryReader::read(folder);
        // A failed listing carries only the errno and no entries, the same shape a real read
        // failure would have.
        DirectoryListing failed;
        failed.error = error;
        return failed;
    }
};

// The folders of a walk, relative to the tree and without trailing separator.
QStringList relativeFolders(const TreeMaker& tree, const FolderCollection& folders)
{
    // Every walked folder ends with a separator. chopped(1) removes it, and mid skips the tree
    // path and its slash. For a tree at "/t", "/t/a/" becomes "a", and the root "/t/" becomes "".
    QStringList relative;
    for (const QString& folder : folders)
        relative << folder.chopped(1).mid(tree.path().size() + 1);
    return relative;
}

} // namespace

class TestAddFolder : public QObject
{
    Q_OBJECT

private slots:
    void collapseBackslashes_data();
    void collapseBackslashes();
    void badNameChars_data();
    void badNameChars();
    void wildcard_data();
    void wildcard();
    void extensionFromAnswer_data();
    void extensionFromAnswer();
    void fileIsPresent();
    void attributes();
    void listFolderFiles_takesMatchingFilesOnly();
    void listFolderFiles_ofMissingFolder_isEmpty();
    void walk_goesLevelByLevel();
    void walk_withoutRecursion_takesOneLevel();
    void walk_leavesOutFoldersThatCannotBeListed_data();
    void walk_leavesOutFoldersThatCannotBeListed();
    void walk_reportsOtherFailuresAndGoesOn();
    void walk_skipsBadNamesAndLinks();
    void walk_cancelled_stopsBetweenFolders();
    void walkAndListing_countWhatTheyLeaveOut();
};

// Despite the function's name, these rows use forward slashes. A doubled separator inside a path
// becomes one, while runs of three or four become a pair. A leading pair is kept, and any longer
// leading run shrinks to exactly a pair. Empty input stays empty.
void TestAddFolder::collapseBackslashes_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("cleaned");
    QTest::newRow("nothing doubled") << "/home/u/a.pdf"
                                     << "/home/u/a.pdf";
    QTest::newRow("doubled inside") << "/home//u/a.pdf"
                                    << "/home/u/a.pdf";
    QTest::newRow("three become two") << "/home///a.pdf"
                                      << "/home//a.pdf";
    QTest::newRow("four become two") << "/home////a.pdf"
                                     << "/home//a.pdf";
    QTest::newRow("relative") << "docs//a.pdf"
                              << "docs/a.pdf";
    QTest::newRow("network path keeps its pair") << "//server/share//a.pdf"
                                                 << "//server/share/a.pdf";
    QTest::newRow("leading three become a pair") << "///server/x.pdf"
                                                 << "//server/x.pdf";
    QTest::newRow("leading five become a pair") << "/////server/x.pdf"
                                                << "//server/x.pdf";
    QTest::newRow("empty") << ""
                           << "";
}

void TestAddFolder::collapseBackslashes()
{
    QFETCH(QString, path);
    QFETCH(QString, cleaned);
    QCOMPARE(CollapseBackslashes(path), cleaned);
}

// Tab, DEL and the C1 range up to U+009F count as bad, and U+00A0 is the first character past that
// range that is not. The question mark is also bad, while letters of other scripts are not.
void TestAddFolder::badNameChars_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("bad");
    QTest::newRow("plain") << "Reports 2024" << false;
    QTest::newRow("other scripts are followed") << QStringLiteral("Отчёты 報告 تقارير") << false;
    QTest::newRow("tab") << "a\tb" << true;
    QTest::newRow("DEL") << QStringLiteral("a\x7f") << true;
    QTest::newRow("C1 control") << QString(QChar(0x9f)) << true;
    QTest::newRow("first after C1") << QString(QChar(0xa0)) << false;
    QTest::newRow("question mark") << "why?" << true;
}

void TestAddFolder::badNameChars()
{
    QFETCH(QString, name);
    QFETCH(bool, bad);
    QCOMPARE(HasBadNameChars(name), bad);
}

// Matching ignores letter case and must cover the whole name, so "a.pdf.bak" fails "*.pdf". "*.*"
// also takes a name with no dot. In the backtracking row, the second star must settle on "yba" so
// that "b.pdf" is left for the tail.
void TestAddFolder::wildcard_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("matches");
    QTest::newRow("extension") << "*.pdf"
                               << "a.pdf" << true;
    QTest::newRow("letter case ignored") << "*.PDF"
                                         << "a.pdf" << true;
    QTest::newRow("other extension") << "*.pdf"
                                     << "a.txt" << false;
    QTest::newRow("extension is the end") << "*.pdf"
                                          << "a.pdf.bak" << false;
    QTest::newRow("all files") << "*.*"
                               << "Makefile" << true;
    // Outside "*.*" the dots are literal, so "*..pdf" needs two dots before "pdf".
    QTest::newRow("two dots need two dots") << "*..pdf"
                                            << "a.pdf" << false;
    QTest::newRow("two dots") << "*..pdf"
                              << "a..pdf" << true;
    QTest::newRow("one character") << "?.pdf"
                                   << "x.pdf" << true;
    QTest::newRow("one character, not two") << "?.pdf"
                                            << "xy.pdf" << false;
    QTest::newRow("star backtracks") << "*a*b.pdf"
                                     << "xaybab.pdf" << true;
}

void TestAddFolder::wildcard()
{
    QFETCH(QString, pattern);
    QFETCH(QString, name);
    QFETCH(bool, matches);
    QCOMPARE(WildcardMatch(pattern, name), matches);
}

// Blanks, a leading "*" and a leading "." are stripped, and the rest keeps its case. Any all-files
// form ("*", "*.*", ".*") gives "*", and "*." or a blank answer gives an empty extension. A
// two-part extension is kept whole.
void TestAddFolder::extensionFromAnswer_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("extension");
    QTest::newRow("pdf") << "pdf"
                         << "pdf";
    QTest::newRow(".pdf") << ".pdf"
                          << "pdf";
    QTest::newRow("*.pdf") << "*.pdf"
                           << "pdf";
    QTest::newRow("letter case kept") << "*.PDF"
                                      << "PDF";
    QTest::newRow("blanks around") << "  *.pdf "
                                   << "pdf";
    QTest::newRow("*") << "*"
                       << "*";
    QTest::newRow("*.*") << "*.*"
                         << "*";
    QTest::newRow(".*") << ".*"
                        << "*";
    QTest::newRow("two-part extension") << "*.tar.gz"
                                        << "tar.gz";
    QTest::newRow("nothing named") << "*."
                                   << "";
    QTest::newRow("blank") << "  "
                           << "";
}

void TestAddFolder::extensionFromAnswer()
{
    QFETCH(QString, answer);
    QFETCH(QString, extension);
    QCOMPARE(ExtensionFromAnswer(answer), extension);
}

// Only an existing regular file counts. A folder, a missing path and an empty path all give false.
void TestAddFolder::fileIsPresent()
{
    TreeMaker tree;
    const QString file = tree.make({"a.pdf"});
    QVERIFY(FileIsPresent(file));
    QVERIFY(!FileIsPresent(tree.path()));
    QVERIFY(!FileIsPresent(tree.path(QStringLiteral("missing.pdf"))));
    QVERIFY(!FileIsPresent(QString()));

    // A named pipe would block whoever reads it.
    const QString pipe = tree.path(QStringLiteral("pipe.pdf"));
    // The pipe carries a ".pdf" name, so FileIsPresent has to reject it by its kind, not its name.
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QVERIFY(!FileIsPresent(pipe));
}

void TestAddFolder::attributes()
{
    TreeMaker tree;
    const QString hidden = tree.make({".hidden.pdf"});
    const QString hiddenReadOnly = tree.make({".locked.pdf"});
    QVERIFY(QFile::setPermissions(hiddenReadOnly, QFileDevice::ReadOwner));
    const QString plain = tree.make({"plain.pdf"});
    tree.make({"sub/", ".dot/"});
    QVERIFY(QFile::link(plain, tree.path(QStringLiteral("link.pdf"))));

    // The values differ by fixed amounts. A plain file is 32, and a leading dot adds 2 (34).
    // Owner-read-only adds 1 more (35). A folder is 16, or 18 with a leading dot, a link is 1024
    // on top of the plain file's 32, and a missing path is -1.
    QCOMPARE(FileAttributes(hidden), 34);
    QCOMPARE(FileAttributes(hiddenReadOnly), 35);
    QCOMPARE(FileAttributes(plain), 32);
    QCOMPARE(FileAttributes(tree.path(QStringLiteral("sub"))), 16);
    QCOMPARE(FileAttributes(tree.path(QStringLiteral(".dot"))), 18);
    QCOMPARE(FileAttributes(tree.path(QStringLiteral("link.pdf"))), 1024 + 32);
    QCOMPARE(FileAttributes(tree.path(QStringLiteral("missing"))), -1);
}

void TestAddFolder::listFolderFiles_takesMatchingFilesOnly()
{
    TreeMaker tree;
    // A trailing slash makes a folder. "folder.pdf/" and the directory link match "*.pdf" by name
    // but must be left out, and "sub/c.pdf" lies one level down, so only direct files are listed.
    tree.make({"a.pdf", "B.PDF", ".hidden.pdf", "notes.txt", "folder.pdf/", "sub/c.pdf"});
    QVERIFY(
        QFile::link(tree.path(QStringLiteral("sub")), tree.path(QStringLiteral("dirlink.pdf"))));
    DirectoryReader reader;

    // The comparison is exact, so the listing must come out in this order, with "B.PDF" after
    // "a.pdf" and the hidden file included.
    QCOMPARE(ListFolderFiles(reader, tree.path(), QStringLiteral("*.pdf")),
             (QStringList{".hidden.pdf", "a.pdf", "B.PDF"}));
    // With or without the trailing separator.
    QCOMPARE(ListFolderFiles(reader, tree.path() + QLatin1Char('/'), QStringLiteral("*.*")),
             (QStringList{".hidden.pdf", "a.pdf", "B.PDF", "notes.txt"}));
}

void TestAddFolder::listFolderFiles_ofMissingFolder_isEmpty()
{
    TreeMaker tree;
    DirectoryReader reader;
    // A folder that does not exist gives an empty list.
    QVERIFY(ListFolderFiles(reader, tree.path(QStringLiteral("gone")), QStringLiteral("*.*"))
                .isEmpty());
}

// The collection is both the starting point and the result. It starts with the root, and the
// expected order is breadth-first: every child of the root, then their children in parent order,
// then the next level.
void TestAddFolder::walk_goesLevelByLevel()
{
    TreeMaker tree;
    tree.make({"a/a1/a11/", "a/a2/", "b/b1/", "c/"});
    DirectoryReader reader;
    QStringList reports;
    const auto report = [&reports](const QString& description) { reports << description; };
    // The root is given with its trailing separator, as every other walked folder has one and
    // relativeFolders chops it.
    FolderCollection folders{tree.path() + QLatin1Char('/')};

    GetSubDirectories2016(reader, folders, true, report);

    // Each level follows the one above, in the order of the parents.
    QCOMPARE(relativeFolders(tree, folders),
             (QStringList{"", "a", "b", "c", "a/a1", "a/a2", "b/b1", "a/a1/a11"}));
    QVERIFY(reports.isEmpty());
}

void TestAddFolder::walk_withoutRecursion_takesOneLevel()
{
    TreeMaker tree;
    tree.make({"a/a1/", "b/"});
    DirectoryReader reader;
    QStringList reports;
    const auto report = [&reports](const QString& description) { reports << description; };
    FolderCollection folders{tree.path() + QLatin1Char('/')};

    // Without recursion only the root's direct children are added, so "a/a1" is missing. The list
    // is sorted because order is not under test here.
    GetSubDirectories2016(reader, folders, false, report);

    QStringList walked = relativeFolders(tree, folders);
    walked.sort();
    QCOMPARE(walked, (QStringList{"", "a", "b"}));
}

void TestAddFolder::walk_leavesOutFoldersThatCannotBeListed_data()
{
    QTest::addColumn<int>("error");
    // Both errnos mean the folder simply cannot be listed. Such a folder is dropped silently, not
    // reported.
    QTest::newRow("permission denied") << EACCES;
    QTest::newRow("vanished") << ENOENT;
}

// "locked" and "other/closed" are dropped along with everything below them. Their parent "other"
// stays, and the report callback is never called.
void TestAddFolder::walk_leavesOutFoldersThatCannotBeListed()
{
    QFETCH(int, error);
    TreeMaker tree;
    tree.make({"ok/deep/", "locked/below/", "other/closed/under/"});
    FailingReader reader;
    reader.failures.insert(tree.path(QStringLiteral("locked/")), error);
    reader.failures.insert(tree.path(QStringLiteral("other/closed/")), error);
    QStringList reports;
    const auto report = [&reports](const QString& description) { reports << description; };
    FolderCollection folders{tree.path() + QLatin1Char('/')};

    GetSubDirectories2016(reader, folders, true, report);

    QStringList walked = relativeFolders(tree, folders);
    walked.sort();
    QCOMPARE(walked, (QStringList{"", "ok", "ok/deep", "other"}));
    QVERIFY(reports.isEmpty());
}

// EIO is treated differently: "broken" stays in the list but its children are not reached. Exactly
// one report names it, and the walk still covers "fine/deep".
void TestAddFolder::walk_reportsOtherFailuresAndGoesOn()
{
    TreeMaker tree;
    tree.make({"broken/below/", "fine/deep/"});
    FailingReader reader;
    reader.failures.insert(tree.path(QStringLiteral("broken/")), EIO);
    QStringList reports;
    const auto report = [&reports](const QString& description) { reports << description; };
    FolderCollection folders{tree.path() + QLatin1Char('/')};

    GetSubDirectories2016(reader, folders, true, report);

    QStringList walked = relativeFolders(tree, folders);
    walked.sort();
    QCOMPARE(walked, (QStringList{"", "broken", "fine", "fine/deep"}));
    QCOMPARE(reports.size(), 1);
    QVERIFY(reports[0].contains(QStringLiteral("could not be listed")));
}

// Folders whose names hold a tab or "?" are skipped with all they contain. The link "real/up" is
// not followed. The skipped count is 2, and each entry is named with its trailing separator.
void TestAddFolder::walk_skipsBadNamesAndLinks()
{
    TreeMaker tree;
    tree.make({"good/", "what?/inside/", QByteArray("tab\there/").constData(), "real/x/"});
    // A link back up the tree would otherwise be walked until the paths grow too long.
    QVERIFY(QFile::link(tree.path(), tree.path(QStringLiteral("real/up"))));
    DirectoryReader reader;
    QStringList reports;
    const auto report = [&reports](const QString& description) { reports << description; };
    FolderCollection folders{tree.path() + QLatin1Char('/')};
    SkippedEntries skipped;

    GetSubDirectories2016(reader, folders, true, report, &skipped);

    QStringList walked = relativeFolders(tree, folders);
    walked.sort();
    QCOMPARE(walked, (QStringList{"", "good", "real", "real/x"}));
    // Left out, but never silently: each one is counted and named.
    QCOMPARE(skipped.badCharacters, 2);
    QStringList named;
    for (const LeftOutEntry& entry : std::as_const(skipped.entries))
        named << entry.path.mid(tree.path().size() + 1);
    named.sort();
    QCOMPARE(named, (QStringList{"tab\there/", "what?/"}));
}

// The token is cancelled before the walk starts, so only the root remains and no subfolder is
// added. No skipped record is passed, only the token.
void TestAddFolder::walk_cancelled_stopsBetweenFolders()
{
    TreeMaker tree;
    tree.make({"a/deeper/", "b/"});
    const CancelToken cancel;
    cancel.cancel();
    FolderCollection folders{tree.path() + QLatin1Char('/')};

    GetSubDirectories2016(
        DirectoryReader(), folders, true, [](const QString&) {}, nullptr, &cancel);

    QCOMPARE(relativeFolders(tree, folders), QStringList{""});
}

// One case of each kind is left out and counted: the "below" folder past the path limit, "locked"
// failing with EACCES, and a folder whose name is not UTF-8. Each also gets an entry.
void TestAddFolder::walkAndListing_countWhatTheyLeaveOut()
{
    TreeMaker tree;
    // Deep enough that the innermost folder's path passes 260 characters.
    const QString name(90, u'n');
    const QString deep = tree.make({qPrintable(name + "/" + name + "/" + name + "/below/")});
    // This guards the premise, so that a short temporary path cannot make the tooLong count pass
    // by accident.
    QVERIFY(deep.size() >= kMaxWalkedPathLength);
    tree.make({"locked/inside/", "fine/a.pdf"});
    // Names whose bytes are not UTF-8 cannot be turned into text and back.
    const QByteArray root = QFile::encodeName(tree.path());
    // mkdir and open take raw bytes here, because a QString could not carry a byte that is not
    // valid UTF-8.
    QCOMPARE(::mkdir(root + "/caf\xe9", 0700), 0);
    const int file = ::open(root + "/fine/r\xe9sum\xe9.pdf", O_CREAT | O_WRONLY, 0600);
    QVERIFY(file >= 0);
    ::close(file);
    // The temporary folder's own clean-up cannot name them.
    const auto removeOdd = qScopeGuard([&root] {
        ::unlink(root + "/fine/r\xe9sum\xe9.pdf");
        ::rmdir(root + "/caf\xe9");
    });
    FailingReader reader;
    reader.failures.insert(tree.path(QStringLiteral("locked/")), EACCES);
    FolderCollection folders{tree.path() + QLatin1Char('/')};
    SkippedEntries skipped;

    GetSubDirectories2016(
        reader, folders, true, [](const QString&) {}, &skipped);

    QStringList walked = relativeFolders(tree, folders);
    walked.sort();
    QCOMPARE(walked,
             (QStringList{"", "fine", name, name + "/" + name, name + "/" + name + "/" + name}));
    QCOMPARE(skipped.tooLong, 1);
    QCOMPARE(skipped.unreadable, 1);
    QCOMPARE(skipped.invalidNames, 1);
    QCOMPARE(skipped.entries.size(), 3);

    const QString fine = tree.path(QStringLiteral("fine"));
    // The same skipped record keeps counting across calls. The odd-named file in "fine" ends in
    // ".pdf", so the listing counts it (1 to 2) and returns only "a.pdf".
    QCOMPARE(ListFolderFiles(reader, fine, QStringLiteral("*.pdf"), &skipped),
             QStringList{"a.pdf"});
    QCOMPARE(skipped.invalidNames, 2);
    // Only names the pattern asks for count.
    QCOMPARE(ListFolderFiles(reader, fine, QStringLiteral("*.txt"), &skipped), QStringList{});
    QCOMPARE(skipped.invalidNames, 2);
}

QTEST_GUILESS_MAIN(TestAddFolder)
#include "tst_addfolder.moc"
