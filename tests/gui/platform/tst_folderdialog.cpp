// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FolderDialog.h"
#include "support/FakePlatform.h"

#include <QtTest>

class TestFolderDialog : public QObject
{
    Q_OBJECT

private slots:
    void chosenPath_data();
    void chosenPath();
    void browse_passesTitleAndStart_andCancelGivesEmpty();
};

// Each row pairs what the dialog returned with the path expected from ChosenFolderPath: one
// trailing separator is dropped, but "/" stays as it is because removing it would leave nothing,
// and an empty result from a cancelled dialog stays empty.
void TestFolderDialog::chosenPath_data()
{
    QTest::addColumn<QString>("dialogResult");
    QTest::addColumn<QString>("path");
    QTest::newRow("plain") << "/home/u/Docs" << "/home/u/Docs";
    QTest::newRow("trailing separator dropped") << "/home/u/Docs/" << "/home/u/Docs";
    QTest::newRow("root keeps its own") << "/" << "/";
    QTest::newRow("cancelled") << "" << "";
}

void TestFolderDialog::chosenPath()
{
    QFETCH(QString, dialogResult);
    QFETCH(QString, path);
    QCOMPARE(ChosenFolderPath(dialogResult), path);
}

void TestFolderDialog::browse_passesTitleAndStart_andCancelGivesEmpty()
{
    // FakePlatform records every folder dialog it is asked to show and answers each one from the
    // chosenFolders queue.
    FakePlatform platform;
    platform.chosenFolders.enqueue(QStringLiteral("/srv/scans/"));
    QCOMPARE(BrowseForFolder(platform, nullptr, QStringLiteral("Please select folder:"),
                             QStringLiteral("/srv")),
             QStringLiteral("/srv/scans"));
    QCOMPARE(platform.folderDialogs.size(), 1);
    QCOMPARE(platform.folderDialogs[0].title, QStringLiteral("Please select folder:"));
    QCOMPARE(platform.folderDialogs[0].startFolder, QStringLiteral("/srv"));

    // Nothing is queued for this second call, and the test expects an empty path, the same as a
    // cancelled dialog; an empty start folder is passed through as well.
    QCOMPARE(BrowseForFolder(platform, nullptr, QStringLiteral("Please select folder:"), QString()),
             QString());
}

QTEST_GUILESS_MAIN(TestFolderDialog)
#include "tst_folderdialog.moc"
