// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsStore.h"
#include "joblist/SampleFiles.h"
#include "platform/DirectoryReader.h"
#include "platform/ProgramError.h"
#include "support/TestSettings.h"
#include "support/TreeMaker.h"

#include <QtTest>

namespace {

// Builds a string with one character per given code, so cipher output can be written as numbers.
QString codes(std::initializer_list<int> values)
{
    QString text;
    for (int v : values)
        text.append(QChar(v));
    return text;
}

QString storedSampleList()
{
    // Reads the Snapshot setting and decodes it with the sample-list key, the way the captured
    // list is expected to be stored.
    return DecodeText(SettingsStore::ReadSetting(SettingsStore::Key::Snapshot), kSampleListKey);
}

} // namespace

class TestSampleFiles : public QObject
{
    Q_OBJECT

private slots:
    void cipher_data();
    void cipher();
    void cipher_emptyKey_throws();
    void roundTrip_data();
    void roundTrip();
    void roundTrip_throughTheSettingsStore_data();
    void roundTrip_throughTheSettingsStore();
    void store_keepsEveryCode();
    void capture_storesTheFilesOfTheSampleFolder();
    void capture_withoutSamples_storesTheEmptyText_data();
    void capture_withoutSamples_storesTheEmptyText();
    void staleList_data();
    void staleList();
};

void TestSampleFiles::cipher_data()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("coded");

    // The cipher works on UTF-8 bytes: U+0200 is C8 80, U+00DB is C3 9B and
    // U+00DC is C3 9C; "d" is 100.
    QTest::newRow("200 + 100 wraps to 45") << QStringLiteral("\u0200") << "d" << codes({45, 228});
    // Adding the key byte wraps modulo 255, so codes stay in 1..255: 195 + 100 = 295 becomes 40,
    // while 155 + 100 = 255 stays as it is and 156 + 100 = 256 becomes 1; a code of zero never
    // comes out.
    QTest::newRow("155 + 100 gives 255") << QStringLiteral("\u00DB") << "d" << codes({40, 255});
    QTest::newRow("156 + 100 gives 1") << QStringLiteral("\u00DC") << "d" << codes({40, 1});
    // The key is reused from its start: 97 + 97 = 194, 97 + 98 = 195, 97 + 99 = 196, then 97 + 97
    // = 194 again.
    QTest::newRow("key repeats") << "aaaa"
                                 << "abc" << codes({194, 195, 196, 194});
    QTest::newRow("sample key") << "/Samples/a.pdf"
                                << "vintrolk"
                                << codes({165, 188, 207, 225, 226, 219, 209, 222, 165, 202, 156,
                                          228, 214, 213});
    // Empty text encodes to empty text.
    QTest::newRow("empty text") << ""
                                << "vintrolk"
                                << "";
}

void TestSampleFiles::cipher()
{
    QFETCH(QString, plain);
    QFETCH(QString, key);
    QFETCH(QString, coded);
    QCOMPARE(EncodeText(plain, key), coded);
    // Decoding reverses the encoding and gives back the original text.
    QCOMPARE(DecodeText(coded, key), plain);
    // The key starts afresh with every text.
    QCOMPARE(EncodeText(plain, key), coded);
}

void TestSampleFiles::cipher_emptyKey_throws()
{
    // An empty key is refused in both directions with ProgramError.
    QVERIFY_THROWS_EXCEPTION(ProgramError, EncodeText(QStringLiteral("a"), QString()));
    QVERIFY_THROWS_EXCEPTION(ProgramError, DecodeText(QStringLiteral("a"), QString()));
}

void TestSampleFiles::roundTrip_data()
{
    QTest::addColumn<QString>("plain");
    // Codes 1 to 255 only; NUL is not included.
    QString everyLatin1;
    for (int c = 1; c <= 255; ++c)
        everyLatin1.append(QChar(c));
    QTest::newRow("long path") << QStringLiteral("/opt/tollhaven/Samples/") + QString(300, u'x')
                                      + QStringLiteral(".pdf");
    // Mixes two-, three- and four-byte UTF-8 characters, so the byte count and the character count
    // differ.
    QTest::newRow("non-ASCII path")
        << QStringLiteral("/home/jürgen/Документы/日本語/é ß|/tmp/🙂 sample.pdf");
    QTest::newRow("every Latin-1 character") << everyLatin1;
    QTest::newRow("control characters") << QStringLiteral("\t\r\n\x01\x1f a,b;c=d \"e\"\\f");
}

void TestSampleFiles::roundTrip()
{
    QFETCH(QString, plain);
    const QString coded = EncodeText(plain, kSampleListKey);
    // Each UTF-8 byte gives one output character, so the coded size equals the byte count, not the
    // character count.
    QCOMPARE(coded.size(), plain.toUtf8().size());
    for (const QChar c : coded)
        QVERIFY(c.unicode() >= 1 && c.unicode() <= 255);
    QCOMPARE(DecodeText(coded, kSampleListKey), plain);
}

void TestSampleFiles::roundTrip_throughTheSettingsStore_data()
{
    // Reuses the same rows, so every text is also checked after being written to and read from the
    // settings store.
    roundTrip_data();
}

void TestSampleFiles::roundTrip_throughTheSettingsStore()
{
    QFETCH(QString, plain);
    TestSettings settings;
    SettingsStore::WriteSetting(SettingsStore::Key::Snapshot, EncodeText(plain, kSampleListKey));
    QCOMPARE(storedSampleList(), plain);
}

void TestSampleFiles::store_keepsEveryCode()
{
    // Whatever the cipher writes must come back from the INI file unchanged:
    // every code 1 to 255, also where the file format gives characters a
    // meaning (leading blanks, quotes, separators, escapes, "@").
    TestSettings settings;
    QString every;
    for (int c = 1; c <= 255; ++c)
        every.append(QChar(c));
    // Each value is written and read back in turn under the same key.
    for (const QString& value : {every, QStringLiteral(" lead and trail "),
                                 QStringLiteral("@Variant(x)"), QStringLiteral("a,b"),
                                 QStringLiteral("\x01"
                                                "A\x1f"
                                                "f"),
                                 QStringLiteral("\\x41;#[x]=\"q\"")}) {
        SettingsStore::WriteSetting(SettingsStore::Key::Snapshot, value);
        QCOMPARE(SettingsStore::ReadSetting(SettingsStore::Key::Snapshot), value);
    }
}

void TestSampleFiles::capture_storesTheFilesOfTheSampleFolder()
{
    TestSettings settings;
    TreeMaker program;
    // Files directly in Samples, a file in a subfolder of it, and a file beside it.
    program.make({"Samples/b.pdf", "Samples/a notes.txt", "Samples/inner/c.pdf", "other.pdf"});
    CaptureSampleList(DirectoryReader(), program.path());
    const QString samples = program.path(QStringLiteral("Samples/"));
    // Only files directly in Samples are listed, as full paths sorted by name and joined by "|";
    // the subfolder's file and other.pdf are left out.
    QCOMPARE(storedSampleList(), samples + "a notes.txt|" + samples + "b.pdf");
}

void TestSampleFiles::capture_withoutSamples_storesTheEmptyText_data()
{
    QTest::addColumn<bool>("folderExists");
    QTest::newRow("empty folder") << true;
    QTest::newRow("no folder") << false;
}

void TestSampleFiles::capture_withoutSamples_storesTheEmptyText()
{
    QFETCH(bool, folderExists);
    TestSettings settings;
    // The old value must be replaced, not kept.
    settings.preset(SettingsStore::Key::Snapshot, QStringLiteral("old"));
    TreeMaker program;
    if (folderExists)
        program.make({"Samples/"});
    CaptureSampleList(DirectoryReader(), program.path());
    // Reading with the default "absent" tells an empty stored value apart from a missing key:
    // capture writes the empty text rather than removing the setting.
    QCOMPARE(SettingsStore::ReadSetting(SettingsStore::Key::Snapshot, QStringLiteral("absent")),
             QString());
}

void TestSampleFiles::staleList_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<bool>("stale");
    // Relative to the program folder; "@" stands for another copy's folder.
    QTest::newRow("all there") << QStringList{"Samples/a.pdf", "Samples/b.pdf"} << false;
    // One stored file that is still present is enough for the list to count as current.
    QTest::newRow("one of two gone") << QStringList{"Samples/a.pdf", "Samples/gone.pdf"} << false;
    QTest::newRow("all gone") << QStringList{"Samples/gone.pdf", "Samples/lost.pdf"} << true;
    QTest::newRow("another copy's samples") << QStringList{"@/Samples/a.pdf"} << true;
    // Only files directly in this program's Samples folder count; paths elsewhere do not, even
    // when the file exists.
    QTest::newRow("beside the sample folder") << QStringList{"other.pdf"} << true;
    QTest::newRow("below the sample folder") << QStringList{"Samples/inner/c.pdf"} << true;
    // An empty stored list is never stale.
    QTest::newRow("no samples") << QStringList{} << false;
}

void TestSampleFiles::staleList()
{
    QFETCH(QStringList, stored);
    QFETCH(bool, stale);
    TreeMaker program;
    TreeMaker other;
    program.make({"Samples/a.pdf", "Samples/b.pdf", "Samples/inner/c.pdf", "other.pdf"});
    other.make({"Samples/a.pdf"});
    QStringList paths;
    for (const QString& path : std::as_const(stored))
        paths << (path.startsWith(QLatin1Char('@')) ? other.path() + path.mid(1)
                                                    : program.path(path));
    // The paths are handed over as one text joined by "|", the same form that capture stores.
    QCOMPARE(SampleListIsStale(paths.join(QLatin1Char('|')), program.path()), stale);
}

// QTEST_MAIN supplies main and runs each private slot; the moc file is included because the test
// class is declared here.
QTEST_MAIN(TestSampleFiles)
#include "tst_samplefiles.moc"
