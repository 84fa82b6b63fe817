// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/OutputFolder.h"
#include "results/SaveReport.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

class TestSaveReport : public QObject
{
    Q_OBJECT

private slots:
    void reportText_data();
    void reportText();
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
    QCOMPARE(SaveReportText({written, leftAlone, failed}, QStringLiteral("/out/")), text);
}

void TestSaveReport::questions()
{
    QCOMPARE(DiscardQuestion(0), QString());
    QCOMPARE(DiscardQuestion(1), QStringLiteral("1 result is not saved. Discard it?"));
    QCOMPARE(DiscardQuestion(13), QStringLiteral("13 results are not saved. Discard them?"));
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
    QTest::addColumn<QString>("problem");
    QTest::newRow("exists") << "%1"
                            << "";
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
    QCOMPARE(OutputFolderProblem(folder.replace(QLatin1String("%1"), temp.path())),
             problem.replace(QLatin1String("%1"), temp.path()));
}

QTEST_GUILESS_MAIN(TestSaveReport)
#include "tst_savereport.moc"
