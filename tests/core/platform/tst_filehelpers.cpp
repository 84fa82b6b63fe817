// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileHelpers.h"
#include "platform/ProgramError.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows that the
// slot of the same name then reads with QFETCH.
class TestFileHelpers : public QObject
{
    Q_OBJECT

private slots:
    void fileNameOf_data();
    void fileNameOf();
    void pathExistsAndIsFolder();
    void removeFile_deletesReadOnlyFile();
    void removeFile_onMissingFile_isSilent();
    void removeFile_neverRemovesAFolder();
    void writeTextFile_writesTextAndLineEnd();
    void writeTextFile_replacesOldContent();
    void writeTextFile_intoMissingFolder_throws();
    void nameText_data();
    void nameText();
};

void TestFileHelpers::fileNameOf_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("full path") << "/a/b.pdf"
                               << "b.pdf";
    QTest::newRow("bare name") << "b.pdf"
                               << "b.pdf";
    // A path that ends in a separator names a folder, so the expected file name is empty; an empty
    // path gives an empty name as well.
    QTest::newRow("ends with separator") << "/a/"
                                         << "";
    // Only what follows the last separator is taken, so spaces, several dots and an upper-case
    // extension all pass through unchanged.
    QTest::newRow("name with spaces and dots") << "/my docs/v1.2 report.PDF"
                                               << "v1.2 report.PDF";
    QTest::newRow("empty") << ""
                           << "";
}

void TestFileHelpers::fileNameOf()
{
    QFETCH(QString, path);
    QFETCH(QString, name);
    QCOMPARE(FileNameOf(path), name);
}

void TestFileHelpers::pathExistsAndIsFolder()
{
    QTemporaryDir dir;
    // WriteFile returns the path it wrote, so `file` names a file that exists for the checks
    // below.
    const QString file = WriteFile(dir.filePath(QStringLiteral("a.pdf")), "x");
    const QString missing = dir.filePath(QStringLiteral("missing.pdf"));

    QVERIFY(PathExists(file));
    QVERIFY(PathExists(dir.path()));
    QVERIFY(!PathExists(missing));
    // A null path counts as neither existing nor a folder.
    QVERIFY(!PathExists(QString()));

    QVERIFY(IsFolder(dir.path()));
    QVERIFY(!IsFolder(file));
    QVERIFY(!IsFolder(missing));
    QVERIFY(!IsFolder(QString()));
}

void TestFileHelpers::removeFile_deletesReadOnlyFile()
{
    QTemporaryDir dir;
    const QString file = WriteFile(dir.filePath(QStringLiteral("locked.pdf")), "x");
    // Every write bit is cleared, and RemoveFile must still delete the file.
    QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    RemoveFile(file);
    QVERIFY(!QFile::exists(file));
}

void TestFileHelpers::removeFile_onMissingFile_isSilent()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.pdf"));
    RemoveFile(missing);
    // The two deletions differ in exactly this case: RemoveFile returns quietly on a missing file,
    // while ForceDeleteFile throws ProgramError.
    QVERIFY_THROWS_EXCEPTION(ProgramError, ForceDeleteFile(missing));
}

void TestFileHelpers::removeFile_neverRemovesAFolder()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("sub"));
    QVERIFY(QDir().mkdir(folder));
    // RemoveFile is handed a folder and must leave it in place.
    RemoveFile(folder);
    QVERIFY(IsFolder(folder));
}

void TestFileHelpers::writeTextFile_writesTextAndLineEnd()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pdfreduced.sh"));
    WriteTextFile(path, QStringLiteral("x"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // WriteTextFile adds one '\n' after the text, so "x" becomes the two bytes "x\n".
    QCOMPARE(file.readAll(), QByteArray("x\n"));
}

void TestFileHelpers::writeTextFile_replacesOldContent()
{
    QTemporaryDir dir;
    const QString path = WriteFile(dir.filePath(QStringLiteral("t.txt")), "a much longer old text");
    // The old content is 22 bytes and the new text far shorter, so this passes only when the file
    // is truncated rather than overwritten in place; the text is written as UTF-8.
    WriteTextFile(path, QStringLiteral("Grüße"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The literal is split in two because a hex escape takes every hex digit after it: "\x9fe"
    // would be read as one escape, not as a byte followed by an 'e'.
    QCOMPARE(file.readAll(), QByteArray("Gr\xc3\xbc\xc3\x9f"
                                        "e\n"));
}

void TestFileHelpers::writeTextFile_intoMissingFolder_throws()
{
    QTemporaryDir dir;
    QVERIFY_THROWS_EXCEPTION(
        ProgramError,
        WriteTextFile(dir.filePath(QStringLiteral("no/such/folder/t.txt")), QStringLiteral("x")));
}

void TestFileHelpers::nameText_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("valid");
    QTest::newRow("plain") << QByteArray("report.pdf") << true;
    QTest::newRow("UTF-8") << QByteArray("r\xc3\xa9sum\xc3\xa9 \xe5\xb1\xa5.pdf") << true;
    // These bytes are not valid UTF-8, so the name does not survive being decoded and encoded
    // again.
    QTest::newRow("Latin-1 bytes") << QByteArray("latin1-\xe9t\xe9.pdf") << false;
}

void TestFileHelpers::nameText()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, valid);
    QCOMPARE(NameRoundTrips(name), valid);
    // The same bytes, decoded with QFile::decodeName and put under a folder, must get the same
    // verdict from the whole-path check as from NameRoundTrips.
    QCOMPARE(PathIsValidText(QStringLiteral("/in/") + QFile::decodeName(name)), valid);
}

QTEST_GUILESS_MAIN(TestFileHelpers)
#include "tst_filehelpers.moc"
