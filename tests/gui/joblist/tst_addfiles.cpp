// SPDX-License-Identifier: GPL-3.0-or-later
#include "joblist/AddFiles.h"
#include "joblist/FilesToAdd.h"
#include "platform/CancelToken.h"
#include "platform/DirectoryReader.h"
#include "support/FakePlatform.h"
#include "support/TreeMaker.h"

#include <QMimeData>
#include <QUrl>
#include <QtTest>

// Registers AddingTally with the meta-type system so it can be a test-data column and be read back
// with QFETCH in addingSummary.
Q_DECLARE_METATYPE(AddingTally)

namespace {

// The NUL character that PickedFilesText puts between the folder and each name, as the expected
// texts below show.
const QChar kNul(0);

// The same number of paths of equal length in one folder, so that the
// folder-and-names text is exactly `length` characters long.
QStringList pathsOfTextLength(int length)
{
    const QString folder = QStringLiteral("/d");
    // folder, then for each file a NUL and a name of 99 characters
    const int files = (length - folder.size()) / 100;
    // For length 1037 the folder "/d" leaves 1035, so there are 10 files of 100 characters each
    // and a remainder of 35.
    const int rest = (length - folder.size()) % 100;
    QStringList paths;
    for (int i = 0; i < files; ++i) {
        // The number is zero-padded to 95 digits, so with ".pdf" every name is 99 characters long
        // and every name is distinct.
        QString name = QStringLiteral("%1.pdf").arg(i, 95, 10, QLatin1Char('0'));
        if (i == 0)
            name.prepend(QString(rest, u'x'));
        paths << folder + QLatin1Char('/') + name;
    }
    return paths;
}

} // namespace

class TestAddFiles : public QObject
{
    Q_OBJECT

private slots:
    void pickedFilesText_data();
    void pickedFilesText();
    void pickedFileRows_data();
    void pickedFileRows();
    void tooManyPickedFiles_data();
    void tooManyPickedFiles();
    void droppedPaths_data();
    void droppedPaths();
    void dropAction_data();
    void dropAction();
    void droppedFolderFiles_takesEveryFileButLockFiles();
    void addingSummary_data();
    void addingSummary();
};

void TestAddFiles::pickedFilesText_data()
{
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QString>("text");
    // A single path is given back whole, with no folder split off.
    QTest::newRow("one") << QStringList{"/docs/a.pdf"} << "/docs/a.pdf";
    // Several paths in one folder give the folder once, then each name after a NUL, in the given
    // order and not sorted.
    QTest::newRow("three") << QStringList{"/docs/c.pdf", "/docs/a.pdf", "/docs/b.pdf"}
                           << QString("/docs" + QString(kNul) + "c.pdf" + kNul + "a.pdf" + kNul
                                      + "b.pdf");
    // The root folder is written as "/" alone, with no separator added before the names.
    QTest::newRow("root") << QStringList{"/a.pdf", "/b.pdf"}
                          << QString("/" + QString(kNul) + "a.pdf" + kNul + "b.pdf");
    // A path below the first folder is given relative to it ("sub/b.pdf"), and a path outside it
    // is kept whole.
    QTest::newRow("other folders")
        << QStringList{"/docs/a.pdf", "/docs/sub/b.pdf", "/else/c.pdf"}
        << QString("/docs" + QString(kNul) + "a.pdf" + kNul + "sub/b.pdf" + kNul + "/else/c.pdf");
    // No paths give the empty text.
    QTest::newRow("none") << QStringList{} << "";
}

void TestAddFiles::pickedFilesText()
{
    QFETCH(QStringList, paths);
    QFETCH(QString, text);
    QCOMPARE(PickedFilesText(paths), text);
}

void TestAddFiles::pickedFileRows_data()
{
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QStringList>("rows");
    // A lone path is kept exactly as given, doubled separator included, while several paths are
    // cleaned, as the last row shows.
    QTest::newRow("one, exactly as given")
        << QStringList{"/docs//odd.pdf"} << QStringList{"/docs//odd.pdf"};
    QTest::newRow("three, in the dialog's order")
        << QStringList{"/docs/c.pdf", "/docs/a.pdf", "/docs/b.pdf"}
        << QStringList{"/docs/c.pdf", "/docs/a.pdf", "/docs/b.pdf"};
    QTest::newRow("root, no doubled separator")
        << QStringList{"/a.pdf", "/b.pdf"} << QStringList{"/a.pdf", "/b.pdf"};
    QTest::newRow("several, cleaned")
        << QStringList{"/docs//a.pdf", "/docs//b.pdf"} << QStringList{"/docs/a.pdf", "/docs/b.pdf"};
}

void TestAddFiles::pickedFileRows()
{
    QFETCH(QStringList, paths);
    QFETCH(QStringList, rows);
    QCOMPARE(PickedFileRows(paths), rows);
}

void TestAddFiles::tooManyPickedFiles_data()
{
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("tooMany");
    // The bound is inclusive: a text of exactly kMaxPickedFilesText characters is still allowed,
    // and one more is too many.
    QTest::newRow("just under") << kMaxPickedFilesText - 1 << false;
    QTest::newRow("at the bound") << kMaxPickedFilesText << false;
    QTest::newRow("just over") << kMaxPickedFilesText + 1 << true;
}

void TestAddFiles::tooManyPickedFiles()
{
    QFETCH(int, length);
    QFETCH(bool, tooMany);
    const QStringList paths = pathsOfTextLength(length);
    // Checks the helper first, so a wrong length from pathsOfTextLength cannot let the bound test
    // pass by accident.
    QCOMPARE(PickedFilesText(paths).size(), length);
    QCOMPARE(TooManyPickedFiles(paths), tooMany);
}

void TestAddFiles::droppedPaths_data()
{
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("paths");
    // Only local-file URLs become paths; folders are passed on as they are and are not expanded
    // here.
    QTest::newRow("files and folders")
        << QList<QUrl>{QUrl::fromLocalFile("/a/b.txt"), QUrl::fromLocalFile("/a/dir")} << ""
        << QStringList{"/a/b.txt", "/a/dir"};
    QTest::newRow("web links left out")
        << QList<QUrl>{QUrl("https://example.org/x.pdf"), QUrl::fromLocalFile("/c.pdf")} << ""
        << QStringList{"/c.pdf"};
    QTest::newRow("web link only")
        << QList<QUrl>{QUrl("https://example.org/x.pdf")} << "" << QStringList{};
    // Dropped plain text is not read as a path, even when it looks like one.
    QTest::newRow("text") << QList<QUrl>{} << "/a/b.pdf" << QStringList{};
}

void TestAddFiles::droppedPaths()
{
    QFETCH(QList<QUrl>, urls);
    QFETCH(QString, text);
    QFETCH(QStringList, paths);
    QMimeData data;
    // Each format is set only when the row has one, so the "web link only" row carries URLs but no
    // text, and the "text" row carries text but no URLs.
    if (!urls.isEmpty())
        data.setUrls(urls);
    if (!text.isEmpty())
        data.setText(text);
    QCOMPARE(DroppedPaths(&data), paths);
}

void TestAddFiles::dropAction_data()
{
    QTest::addColumn<Qt::DropActions>("offered");
    QTest::addColumn<Qt::DropAction>("taken");
    // Copy is taken whenever it is offered, and link comes next; a move offered alone is refused
    // with IgnoreAction.
    QTest::newRow("copy, move or link")
        << (Qt::CopyAction | Qt::MoveAction | Qt::LinkAction) << Qt::CopyAction;
    QTest::newRow("link or move") << (Qt::LinkAction | Qt::MoveAction) << Qt::LinkAction;
    QTest::newRow("move only") << Qt::DropActions(Qt::MoveAction) << Qt::IgnoreAction;
}

void TestAddFiles::dropAction()
{
    QFETCH(Qt::DropActions, offered);
    QFETCH(Qt::DropAction, taken);
    QCOMPARE(DropActionFor(offered), taken);
}

void TestAddFiles::droppedFolderFiles_takesEveryFileButLockFiles()
{
    TreeMaker tree;
    // The tree mixes lock files whose names start with "~", a hidden file, a name without an
    // extension, an upper-case extension, nested folders and an empty folder.
    tree.make({"b.txt", "a.pdf", "~lock.pdf", ".hidden.doc", "noext", "sub/c.PDF", "sub/~$x.doc",
               "sub/deeper/d.odt", "other/e.pdf", "empty/"});
    const QString root = tree.path();
    FoundFiles found;
    const CancelToken cancel;
    // Every file in every subfolder is taken, whatever its extension and including hidden ones;
    // only names starting with "~" are left out. The result is sorted by path, and the empty
    // folder adds nothing.
    QCOMPARE(DroppedFolderFiles(DirectoryReader(), root, found, cancel),
             (QStringList{root + "/.hidden.doc", root + "/a.pdf", root + "/b.txt", root + "/noext",
                          root + "/other/e.pdf", root + "/sub/c.PDF", root + "/sub/deeper/d.odt"}));
    // A folder given with its trailing separator gives the same paths.
    QCOMPARE(DroppedFolderFiles(DirectoryReader(), root + "/sub/", found, cancel),
             (QStringList{root + "/sub/c.PDF", root + "/sub/deeper/d.odt"}));
    // The same FoundFiles collects over both calls, and neither call reported an error.
    QVERIFY(found.errors.isEmpty());
}

void TestAddFiles::addingSummary_data()
{
    QTest::addColumn<AddingTally>("tally");
    QTest::addColumn<QString>("line");
    AddingTally nothingLeftOut;
    nothingLeftOut.added = 12;
    // A tally with nothing left out gives no line at all, even though files were added.
    QTest::newRow("nothing left out") << nothingLeftOut << "";
    AddingTally duplicates;
    duplicates.added = 1;
    duplicates.duplicates = 3;
    // One added file is written in the singular.
    QTest::newRow("duplicates") << duplicates << "Added 1 file; 3 skipped: already in the list.";
    AddingTally everything;
    everything.duplicates = 2;
    everything.missing = 1;
    everything.skipped.tooLong = 1;
    everything.skipped.unreadable = 4;
    everything.skipped.invalidNames = 1;
    // The reasons appear in a fixed order, each with its own count, joined by semicolons; zero
    // added files take the plural.
    QTest::newRow("every reason")
        << everything
        << "Added 0 files; 2 skipped: already in the list; 1 skipped: not found; 1 skipped: "
           "path too long; 4 skipped: folder could not be read; 1 skipped: name is not valid "
           "text.";
}

void TestAddFiles::addingSummary()
{
    QFETCH(AddingTally, tally);
    QFETCH(QString, line);
    QCOMPARE(AddingSummary(tally), line);
}

// QTEST_MAIN supplies main and runs each private slot; the moc file is included because the test
// class is declared in this source file.
QTEST_MAIN(TestAddFiles)
#include "tst_addfiles.moc"
