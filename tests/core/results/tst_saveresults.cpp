// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ProgramError.h"
#include "results/SaveResults.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestSaveResults : public QObject
{
    Q_OBJECT

private slots:
    void outputName_data();
    void outputName();
    void copy_replacesTheDestination();
    void copy_ofMissingHoldingCopy_leavesDestination();
    void copy_ontoReadOnlyFile_leavesIt();
};

void TestSaveResults::outputName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("same");
    QTest::addColumn<QString>("reduced");
    QTest::newRow("plain") << "Report.pdf"
                           << "Report.pdf"
                           << "Report-reduced.pdf";
    QTest::newRow("case kept") << "Report.PDF"
                               << "Report.PDF"
                               << "Report-reduced.PDF";
    QTest::newRow("several dots") << "minutes.2024.final.pdf"
                                  << "minutes.2024.final.pdf"
                                  << "minutes.2024.final-reduced.pdf";
    QTest::newRow("ends with a dot") << "notes."
                                     << "notes."
                                     << "notes-reduced.";
    QTest::newRow("no dot") << "README"
                            << "README"
                            << "README-reduced";
    QTest::newRow("hidden name") << ".scan.pdf"
                                 << ".scan.pdf"
                                 << ".scan-reduced.pdf";
}

void TestSaveResults::outputName()
{
    QFETCH(QString, name);
    QFETCH(QString, same);
    QFETCH(QString, reduced);
    QCOMPARE(MakeOutputName(name, false), same);
    QCOMPARE(MakeOutputName(name, true), reduced);
}

void TestSaveResults::copy_replacesTheDestination()
{
    QTemporaryDir dir;
    const QString holding = dir.filePath(QStringLiteral("ocarrick12345678.pdf"));
    const QString destination = dir.filePath(QStringLiteral("Report.pdf"));
    WriteFile(holding, "reduced");
    WriteFile(destination, "the original, longer");

    SaveCopy(holding, destination);
    QCOMPARE(ReadFile(destination), QByteArray("reduced"));
    QCOMPARE(ReadFile(holding), QByteArray("reduced"));
    // Nothing half written is left beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

void TestSaveResults::copy_ofMissingHoldingCopy_leavesDestination()
{
    QTemporaryDir dir;
    const QString destination = dir.filePath(QStringLiteral("Report.pdf"));
    WriteFile(destination, "original");
    QVERIFY_THROWS_EXCEPTION(ProgramError,
                             SaveCopy(dir.filePath(QStringLiteral("missing.pdf")), destination));
    QCOMPARE(ReadFile(destination), QByteArray("original"));
}

void TestSaveResults::copy_ontoReadOnlyFile_leavesIt()
{
    QTemporaryDir dir;
    const QString holding = dir.filePath(QStringLiteral("ocarrick12345678.pdf"));
    const QString destination = dir.filePath(QStringLiteral("Report.pdf"));
    WriteFile(holding, "reduced");
    WriteFile(destination, "original");
    QVERIFY(QFile::setPermissions(destination, QFileDevice::ReadOwner));

    QVERIFY_THROWS_EXCEPTION(ProgramError, SaveCopy(holding, destination));
    QCOMPARE(ReadFile(destination), QByteArray("original"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

QTEST_GUILESS_MAIN(TestSaveResults)
#include "tst_saveresults.moc"
