// SPDX-License-Identifier: GPL-3.0-or-later
#include "PdfCheck.h"
#include "support/CorePdf.h"
#include "support/TestFiles.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <qpdf/QPDF.hh>

class TestPdfCheck : public QObject
{
    Q_OBJECT

private slots:
    void pdfCheck_data();
    void pdfCheck();
};

// Each row names how the file at `kind`.pdf is built, the outcome expected (as an int, since the
// column stores int), the page count expected and the start of the reason; an empty reason means
// the check must give none.
void TestPdfCheck::pdfCheck_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("reason");
    QTest::newRow("three pages") << "good" << int(PdfCheck::Outcome::Readable) << 3 << "";
    QTest::newRow("open password")
        << "password" << int(PdfCheck::Outcome::NeedsPassword) << 0 << "needs a password";
    QTest::newRow("zero bytes") << "empty" << int(PdfCheck::Outcome::Unreadable) << 0
                                << "not a PDF file";
    QTest::newRow("text named .pdf")
        << "text" << int(PdfCheck::Outcome::Unreadable) << 0 << "not a PDF file";
    // Only this prefix is compared, because the check uses startsWith and the text after it may
    // vary.
    QTest::newRow("cut in half") << "cut" << int(PdfCheck::Outcome::Unreadable) << 0 << "damaged: ";
    // Nothing is written for this kind, so the path never exists on disk.
    QTest::newRow("missing") << "missing" << int(PdfCheck::Outcome::Unreadable) << 0
                             << "not a PDF file";
}

void TestPdfCheck::pdfCheck()
{
    QFETCH(QString, kind);
    QFETCH(int, outcome);
    QFETCH(int, pages);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.pdf"));
    // The good file is always built, because the password and cut kinds are derived from it; for
    // kind "good" the path below is this same file.
    MakePlainPdf(good, 3);
    const QString path = dir.filePath(kind + QStringLiteral(".pdf"));
    if (kind == QLatin1String("password")) {
        MakeEncryptedPdf(good, path, QStringLiteral("secret"));
    } else if (kind == QLatin1String("cut")) {
        MakeTruncatedCopy(good, path, QFileInfo(good).size() / 2);
    } else if (kind != QLatin1String("good") && kind != QLatin1String("missing")) {
        WriteFile(path, kind == QLatin1String("text")
                            ? QByteArray("Dear reader,\nthis is not a PDF at all.\n")
                            : QByteArray());
    }
    QPDF pdf;
    const PdfCheck check = CheckPdf(path, pdf, {});
    QCOMPARE(int(check.outcome), outcome);
    QCOMPARE(check.pageCount, pages);
    // On failure, the actual reason is printed so the mismatch can be seen.
    QVERIFY2(reason.isEmpty() ? check.reason.isEmpty() : check.reason.startsWith(reason),
             qPrintable(check.reason));
}

QTEST_GUILESS_MAIN(TestPdfCheck)
#include "tst_pdfcheck.moc"
