// SPDX-License-Identifier: GPL-3.0-or-later
#include "PathList.h"
#include "TerminalText.h"

#include <QtTest>

class TestTerminalText : public QObject
{
    Q_OBJECT

private slots:
    void terminalSafe_data();
    void terminalSafe();
    void displayColumns_data();
    void displayColumns();
    void progressLine_neverPassesTheWidth_data();
    void progressLine_neverPassesTheWidth();
    void progressLine_tellsWhereTheRunStands();
    void pathList_data();
    void pathList();
};

// Each row pairs a raw name with what TerminalSafe must print. Control characters become visible
// backslash escapes with uppercase hex. Printable text from any script passes through unchanged.
void TestTerminalText::terminalSafe_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("plain") << "/docs/a b.pdf"
                           << "/docs/a b.pdf";
    QTest::newRow("escape sequence") << "\x1b[2J\x1b]0;pwned\x07.pdf"
                                     << "\\x1B[2J\\x1B]0;pwned\\x07.pdf";
    QTest::newRow("line end, tab, return") << "a\nb\tc\rd"
                                           << "a\\nb\\tc\\rd";
    // The two UTF-8 bytes decode to the single C1 character U+009B, and the last byte is DEL. Both
    // must come out as escapes ("\\x9B", "\\x7F"), while the plain "1m" between them stays as it
    // is.
    QTest::newRow("C1 control and DEL") << QString::fromUtf8("x\xc2\x9b"
                                                             "1m\x7f")
                                        << "x\\x9B1m\\x7F";
    QTest::newRow("other scripts stay") << "請求書 Ünïcödé.pdf"
                                        << "請求書 Ünïcödé.pdf";
}

void TestTerminalText::terminalSafe()
{
    QFETCH(QString, name);
    QTEST(TerminalSafe(name), "shown");
}

// Columns are what a terminal uses, not string length. Wide East Asian and full-width characters
// count two each, so "請求書.pdf" is 3×2+4 = 10. The emoji counts two plus one for x, and a combining
// accent adds nothing to its base letter.
void TestTerminalText::displayColumns_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("columns");
    QTest::newRow("ASCII") << "abc.pdf" << 7;
    QTest::newRow("Japanese take two") << "請求書.pdf" << 10;
    QTest::newRow("Hangul takes two") << "한국" << 4;
    QTest::newRow("full-width letters") << "ＡＢ" << 4;
    QTest::newRow("emoji outside the first plane") << "😀x" << 3;
    QTest::newRow("combining accent takes none") << "e\u0301" << 1;
    QTest::newRow("accented Latin") << "Ünïcödé" << 7;
}

void TestTerminalText::displayColumns()
{
    QFETCH(QString, text);
    QTEST(DisplayColumns(text), "columns");
}

// Two long names are each tried at five widths, from widths where the name must be shortened up to
// 200. Each row also becomes its own named case.
void TestTerminalText::progressLine_neverPassesTheWidth_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("width");
    const QString japanese = QStringLiteral("/共有/スキャン/二〇二六年十二月の請求書と領収書.pdf");
    const QString latin = QStringLiteral("/very/long/folder/name/the-file.pdf");
    for (int width : {20, 40, 60, 80, 200}) {
        QTest::addRow("Japanese, %d columns", width) << japanese << width;
        QTest::addRow("Latin, %d columns", width) << latin << width;
    }
    // The raw ESC bytes must not reach the line, and the width check must hold after they are
    // turned into escapes.
    QTest::newRow("escape sequences, 40 columns") << "/a/\x1b[31m\x1b[2Jred.pdf" << 40;
    // Even a 5-column terminal must get a line no wider than five columns.
    QTest::newRow("tiny terminal") << latin << 5;
}

// The progress state is fixed, so only the name and the width change between rows. The width is
// checked with DisplayColumns rather than QString::size, because a Japanese character takes two
// columns. From 60 columns up, the line must end with the name's ".pdf" tail.
void TestTerminalText::progressLine_neverPassesTheWidth()
{
    QFETCH(QString, name);
    QFETCH(int, width);
    TerminalProgress progress;
    progress.done = 12;
    progress.files = 340;
    progress.elapsedMs = 83000;
    progress.secondsLeft = 664;
    progress.current = name;
    progress.page = 17;
    progress.pageCount = 230;
    const QString line = ProgressLine(progress, width);
    QVERIFY2(DisplayColumns(line) <= width, qPrintable(line));
    QVERIFY2(!line.contains(QChar(0x1b)), qPrintable(line));
    // With room, the file's own name is shown, and its tail when it is cut.
    if (width >= 60)
        QVERIFY2(line.endsWith(QStringLiteral(".pdf")), qPrintable(line));
}

// The expected text pins the exact layout. The bar has 20 cells, and 3 of 10 done fills 3/10×20 =
// 6 of them. 60000 ms of elapsed time prints as 1:00, and 140 seconds left print as 2:20.
void TestTerminalText::progressLine_tellsWhereTheRunStands()
{
    TerminalProgress progress;
    progress.done = 3;
    progress.files = 10;
    progress.elapsedMs = 60000;
    progress.secondsLeft = 140;
    progress.current = QStringLiteral("scan.pdf");
    progress.page = 12;
    progress.pageCount = 80;
    QCOMPARE(ProgressLine(progress, 200),
             QStringLiteral("[######..............] 3 of 10  1:00, about 2:20 left  "
                            "page 12 of 80  scan.pdf"));
    // Without an estimate there is none, and without a page count no page.
    progress.secondsLeft = -1;
    // With page set to 0 the page part disappears even though pageCount is still 80. With done at
    // 0 the bar stays all dots.
    progress.page = 0;
    progress.done = 0;
    QCOMPARE(ProgressLine(progress, 200),
             QStringLiteral("[....................] 0 of 10  1:00  scan.pdf"));
    // Narrow: the bar goes before the name would have to.
    progress.secondsLeft = 140;
    // The expected line is exactly 40 characters: 7 for "0 of 10", 23 for the times with their
    // gaps, 2 more spaces and 8 for the name. The bar is dropped so that everything else fits.
    QCOMPARE(ProgressLine(progress, 40),
             QStringLiteral("0 of 10  1:00, about 2:20 left  scan.pdf"));
}

// Newline lists skip blank lines and drop the CR before each LF. A NUL-separated list splits only
// on NUL, so a name can hold a newline.
void TestTerminalText::pathList_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<bool>("nul");
    QTest::addColumn<QStringList>("paths");
    QTest::newRow("lines") << QByteArray("a.pdf\nsub dir/b.pdf\n\nc.pdf") << false
                           << QStringList{"a.pdf", "sub dir/b.pdf", "c.pdf"};
    QTest::newRow("lines ending CR LF")
        << QByteArray("a.pdf\r\nb.pdf\r\n") << false << QStringList{"a.pdf", "b.pdf"};
    QTest::newRow("NUL: a name may hold a line end")
        << QByteArray("two\nlines.pdf\0b.pdf\0", 20) << true
        << QStringList{"two\nlines.pdf", "b.pdf"};
    // Empty input must give no paths at all, not a single empty one.
    QTest::newRow("empty") << QByteArray() << true << QStringList{};
}

void TestTerminalText::pathList()
{
    QFETCH(QByteArray, list);
    QFETCH(bool, nul);
    QFETCH(QStringList, paths);
    QStringList got;
    // Only the path field of each PathArgument is compared.
    for (const PathArgument& path : PathsFromList(list, nul))
        got << path.path;
    QCOMPARE(got, paths);
}

QTEST_GUILESS_MAIN(TestTerminalText)
#include "tst_terminaltext.moc"
