// SPDX-License-Identifier: GPL-3.0-or-later
#include "joblist/AddFolder.h"
#include "platform/DirectoryReader.h"
#include "platform/ShownName.h"
#include "results/OutputFolder.h"
#include "results/ResultSummary.h"
#include "results/SaveReport.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

// Checks the texts shown after saving, names that are not valid text, folder checks and the
// questions asked before results are thrown away.
class TestSaveReport : public QObject
{
    Q_OBJECT

private slots:
    void reportText_data();
    void reportText();
    void reportText_namesFailuresAndNumberedNames();
    void numberedNames_sayWhichInputGotWhichName();
    void shownName_data();
    void shownName();
    void walk_showsANameThatIsNotText_byItsBytes();
    void folderWriteProblem_data();
    void folderWriteProblem();
    void folderWriteError_triesTheFolder_leavesNothing();
    void questions();
    void expandHome_data();
    void expandHome();
    void folderProblem_data();
    void folderProblem();
};

void TestSaveReport::reportText_data()
{
    QTest::addColumn<int>("written");
    QTest::addColumn<int>("leftAlone");
    QTest::addColumn<int>("failed");
    QTest::addColumn<QString>("text");
    // The text opens with "Done." and the saved count only when something was written, and with
    // "Nothing was saved in" otherwise. The kept and failed lines appear only when their counts
    // are not zero.
    QTest::newRow("all written") << 3 << 0 << 0 << "Done.\nSaved 3 file(s) in /out";
    QTest::newRow("some kept") << 1 << 2 << 0
                               << "Done.\nSaved 1 file(s) in /out\n2 left as they were";
    QTest::newRow("nothing written, all kept")
        << 0 << 12 << 0 << "Nothing was saved in /out.\n12 left as they were";
    QTest::newRow("nothing written, failed")
        << 0 << 0 << 1 << "Nothing was saved in /out.\n1 could not be saved";
    QTest::newRow("all three") << 2 << 1 << 1
                               << "Done.\nSaved 2 file(s) in /out\n1 left as they were\n"
                                  "1 could not be saved";
}

void TestSaveReport::reportText()
{
    QFETCH(int, written);
    QFETCH(int, leftAlone);
    QFETCH(int, failed);
    QFETCH(QString, text);
    SaveTally tally;
    tally.written = written;
    tally.leftAlone = leftAlone;
    tally.failed = failed;
    // The trailing slash of "/out/" is dropped in the text.
    QCOMPARE(SaveReportText(tally, QStringLiteral("/out/")), text);
}

void TestSaveReport::reportText_namesFailuresAndNumberedNames()
{
    SaveTally tally;
    tally.written = 2;
    tally.numbered = {QStringLiteral("report.pdf from b/ saved as report (2).pdf")};
    // kListedFailures + 2 failures are added. The expected "12 could not be saved", ending at f10
    // and "and 2 more", makes kListedFailures 10.
    for (int i = 1; i <= kListedFailures + 2; ++i) {
        ++tally.failed;
        tally.failures << QStringLiteral("f%1.pdf: read-only").arg(i);
    }
    const QString text = SaveReportText(tally, QStringLiteral("/out"));
    QVERIFY(text.startsWith(QStringLiteral("Done.\nSaved 2 file(s) in /out\n"
                                           "report.pdf from b/ saved as report (2).pdf\n"
                                           "12 could not be saved:\nf1.pdf: read-only\n")));
    QVERIFY(text.endsWith(QStringLiteral("f10.pdf: read-only\nand 2 more")));
    // Every one of them, where the box can unfold them.
    QCOMPARE(SaveReportDetails(tally).split(QLatin1Char('\n')), tally.failures);
    tally.failures.resize(kListedFailures);
    // With no more failures than are listed in the text, the details are empty.
    QCOMPARE(SaveReportDetails(tally), QString());
}

void TestSaveReport::numberedNames_sayWhichInputGotWhichName()
{
    OutputPlan plan;
    const auto item = [](const QString& input, const QString& destination) {
        PlannedOutput planned;
        planned.input = input;
        planned.destination = destination;
        return planned;
    };
    // Three inputs named report.pdf meet in one folder: the first keeps the name and the other two
    // are numbered. other.pdf keeps its name.
    plan << item("/home/u/a/report.pdf", "/out/report.pdf")
         << item("/home/u/b/report.pdf", "/out/report (2).pdf")
         << item("/srv/x/a/report.pdf", "/out/report (3).pdf")
         << item("/home/u/a/other.pdf", "/out/other.pdf");
    const QList<SaveReport> saved(plan.size(), SaveReport{SaveStatus::Saved, QString()});

    // "a/" alone would not tell the third from the first.
    QCOMPARE(NumberedNameLines(plan, saved, QString()),
             (QStringList{"report.pdf from b/ saved as report (2).pdf",
                          "report.pdf from x/a/ saved as report (3).pdf"}));
    QList<SaveReport> failed = saved;
    failed[1].status = SaveStatus::Failed;
    // A numbered output that failed to save gets no line, so only the third remains.
    QCOMPARE(NumberedNameLines(plan, failed, QString()).size(), 1);
}

void TestSaveReport::shownName_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    // Valid UTF-8 is shown as text. Each byte outside a valid sequence, including overlong forms
    // and surrogates, is shown as \x and two lower-case hex digits, and the valid text around it
    // is kept.
    QTest::newRow("valid text") << QByteArray("Gr\xc3\xbc\xc3\x9f""e.pdf") << "Grüße.pdf";
    QTest::newRow("Latin-1") << QByteArray("caf\xe9.pdf") << "caf\\xe9.pdf";
    QTest::newRow("a lone byte") << QByteArray("a\xff") << "a\\xff";
    QTest::newRow("cut short") << QByteArray("a\xe2\x82") << "a\\xe2\\x82";
    QTest::newRow("overlong") << QByteArray("\xc0\xaf.pdf") << "\\xc0\\xaf.pdf";
    QTest::newRow("a surrogate") << QByteArray("\xed\xa0\x80") << "\\xed\\xa0\\x80";
    QTest::newRow("valid text around a bad byte")
        << QByteArray("\xe2\x82\xac\x80\xe2\x82\xac") << "€\\x80€";
}

void TestSaveReport::shownName()
{
    QFETCH(QByteArray, bytes);
    // QTEST compares against the row's "shown" column.
    QTEST(ShownName(bytes), "shown");
}

void TestSaveReport::walk_showsANameThatIsNotText_byItsBytes()
{
    QTemporaryDir temp;
    // The 0xff byte cannot be held in a QString name, so the file is made through open with the
    // raw bytes.
    const QByteArray bad = QFile::encodeName(temp.path()) + "/report\xff.pdf";
    const int fd = ::open(bad.constData(), O_CREAT | O_WRONLY, 0600);
    QVERIFY(fd >= 0);
    ::close(fd);
    // The temporary folder cannot remove a name it cannot spell.
    const auto remove = qScopeGuard([&] { ::unlink(bad.constData()); });

    SkippedEntries skipped;
    // The file is not listed. It is recorded in skipped instead.
    QCOMPARE(ListFolderFiles(DirectoryReader(), temp.path(), QStringLiteral("*.pdf"), &skipped),
             QStringList());

    // What the terminal and the window list alike.
    QCOMPARE(LeftOutLines(skipped),
             QStringList{temp.path() + QStringLiteral("/report\\xff.pdf: name is not valid text")});
}

void TestSaveReport::folderWriteProblem_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("why");
    QTest::newRow("read-only disk") << EROFS << "it is on a disk that can only be read";
    QTest::newRow("no permission") << EACCES << "you may not write in it";
    // 5 * 512 * 1024 is 2621440 bytes, shown as 2.5 MB, and only the full-disk reason gives the
    // size.
    QTest::newRow("full") << ENOSPC << "its disk is full (2.5 MB needed)";
}

void TestSaveReport::folderWriteProblem()
{
    QFETCH(int, error);
    QFETCH(QString, why);
    // As in the report, the folder's trailing slash is dropped.
    QCOMPARE(FolderWriteProblem(QStringLiteral("/srv/out/"), error, 5 * 512 * 1024),
             QStringLiteral("Nothing was saved: the folder /srv/out cannot be written, because "
                            "%1. Please select another folder.")
                 .arg(why));
}

void TestSaveReport::questions()
{
    // With nothing unsaved there is no question to ask. One result reads in the singular, more in
    // the plural.
    QCOMPARE(DiscardQuestion(0), QString());
    QCOMPARE(DiscardQuestion(1), QStringLiteral("1 result is not saved. Discard it?"));
    QCOMPARE(DiscardQuestion(13), QStringLiteral("13 results are not saved. Discard them?"));
    // With no unsaved results, the stop question leaves out the part about discarding.
    QCOMPARE(StopRunQuestion(0), QStringLiteral("Reducing is still under way. Stop it?"));
    QCOMPARE(
        StopRunQuestion(2),
        QStringLiteral(
            "Reducing is still under way, and 2 results are not saved. Stop and discard them?"));
}

void TestSaveReport::expandHome_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expanded"); // $HOME: the home folder
    // Only "~" alone or a leading "~/" becomes the home folder. Another user's "~name" and a '~'
    // later in the path stay as they are.
    QTest::newRow("alone") << "~"
                           << "$HOME";
    QTest::newRow("leading") << "~/Reduced"
                             << "$HOME/Reduced";
    QTest::newRow("another user's is left") << "~bob/x"
                                            << "~bob/x";
    QTest::newRow("inside a path") << "/srv/~/x"
                                   << "/srv/~/x";
    QTest::newRow("absolute") << "/srv/out/"
                              << "/srv/out/";
}

void TestSaveReport::expandHome()
{
    QFETCH(QString, text);
    QFETCH(QString, expanded);
    QCOMPARE(ExpandHome(text), expanded.replace(QLatin1String("$HOME"), QDir::homePath()));
}

void TestSaveReport::folderProblem_data()
{
    // %1: a temporary folder holding the file "plain".
    QTest::addColumn<QString>("folder");
    // An empty problem means the folder can be used.
    QTest::addColumn<QString>("problem");
    QTest::newRow("exists") << "%1"
                            << "";
    // A folder that is not there yet is accepted when its path could be made.
    QTest::newRow("can be made") << "%1/new/deeper/"
                                 << "";
    QTest::newRow("empty") << ""
                           << "Folder does not exist. Please select another folder.";
    QTest::newRow("relative")
        << "out/"
        << "The folder out/ cannot be used: it is not a full path (one that starts with / or ~). "
           "Please select another folder.";
    QTest::newRow("a file") << "%1/plain"
                            << "%1/plain is a file, not a folder. Please select another folder.";
    // When a file stands in the way, the message names the folder and that file.
    QTest::newRow("below a file")
        << "%1/plain/out/more/"
        << "The folder %1/plain/out/more cannot be made: %1/plain is a file. Please select "
           "another folder.";
}

void TestSaveReport::folderProblem()
{
    QFETCH(QString, folder);
    QFETCH(QString, problem);
    QTemporaryDir temp;
    WriteFile(temp.filePath(QStringLiteral("plain")), "not a folder");
    // %1 is replaced on both sides with the temporary folder.
    QCOMPARE(OutputFolderProblem(folder.replace(QLatin1String("%1"), temp.path())),
             problem.replace(QLatin1String("%1"), temp.path()));
}

void TestSaveReport::folderWriteError_triesTheFolder_leavesNothing()
{
    QTemporaryDir temp;
    // 0 means 1000 bytes can be written. 2^60 bytes gives ENOSPC, and a missing folder gives
    // ENOENT.
    QCOMPARE(FolderWriteError(temp.path(), 1000), 0);
    QCOMPARE(FolderWriteError(temp.path(), qint64(1) << 60), ENOSPC);
    QCOMPARE(FolderWriteError(temp.filePath(QStringLiteral("missing")), 0), ENOENT);
    // Whatever it writes while trying the folder is gone afterwards, so the folder has no entries
    // left.
    QCOMPARE(QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

QTEST_GUILESS_MAIN(TestSaveReport)
#include "tst_savereport.moc"
