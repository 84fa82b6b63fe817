// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsStore.h"
#include "support/TestFiles.h"
#include "support/TestSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// Qt Test runs each private slot below as a test, and a slot ending in _data fills the rows that
// the slot of the same name reads through QFETCH, once per row.
class TestSettingsStore : public QObject
{
    Q_OBJECT

private slots:
    void absentKey_givesTheDefault_data();
    void absentKey_givesTheDefault();
    void emptyValue_isNotReplacedByTheDefault();
    void write_landsInTheSectionAtOnce();
    void write_overwritesEarlierValue();
    void brokenStore_isToldOnce_andDefaultsServe_data();
    void brokenStore_isToldOnce_andDefaultsServe();
};

void TestSettingsStore::absentKey_givesTheDefault_data()
{
    // Each row pairs a key with the default it is read with; the two rows with an empty default
    // check that an empty default comes back as an empty string and not as some other value.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("defaultValue");
    QTest::newRow("Combo1") << "Combo1"
                            << "0";
    QTest::newRow("Extension") << "Extension"
                               << "pdf";
    QTest::newRow("LastFolder") << "LastFolder"
                                << "";
    QTest::newRow("Snapshot") << "Snapshot"
                              << "";
}

void TestSettingsStore::absentKey_givesTheDefault()
{
    QFETCH(QString, key);
    QFETCH(QString, defaultValue);
    // The TestSettings object is built before any store call, and filePath() gives the INI file
    // the store would use while it lives.
    TestSettings settings;
    QCOMPARE(SettingsStore::ReadSetting(key, defaultValue), defaultValue);
    // A read alone must leave nothing on disk: asking for an absent key returns the default
    // without creating the file.
    QVERIFY(!QFile::exists(settings.filePath()));
}

void TestSettingsStore::emptyValue_isNotReplacedByTheDefault()
{
    TestSettings settings;
    // The key is stored with an empty value, so it is present but empty; the read must return that
    // empty string and not fall back to "pdf".
    settings.preset(QStringLiteral("Extension"), QString());
    QCOMPARE(SettingsStore::ReadSetting(QStringLiteral("Extension"), QStringLiteral("pdf")),
             QString());
}

void TestSettingsStore::write_landsInTheSectionAtOnce()
{
    TestSettings settings;
    // A single WriteSetting with no later call must already be enough for the value to be found in
    // the file.
    SettingsStore::WriteSetting(QStringLiteral("Output Folder"), QStringLiteral("/home/u/Out/"));

    // Read the file itself, not through the store: the write must be on disk.
    QSettings file(settings.filePath(), QSettings::IniFormat);
    // The key is looked up under the Tollhaven group, so WriteSetting places every plain key in
    // that section; a fresh QSettings on the path sees only what reached the file.
    QCOMPARE(file.value(QStringLiteral("Tollhaven/Output Folder")).toString(),
             QStringLiteral("/home/u/Out/"));
    QCOMPARE(SettingsStore::ReadSetting(QStringLiteral("Output Folder"), QStringLiteral("x")),
             QStringLiteral("/home/u/Out/"));
}

void TestSettingsStore::write_overwritesEarlierValue()
{
    TestSettings settings;
    SettingsStore::WriteSetting(QStringLiteral("Combo1"), QStringLiteral("4"));
    // The second write to the same key replaces the first, so the read gives "2", not "4" or the
    // default "0".
    SettingsStore::WriteSetting(QStringLiteral("Combo1"), QStringLiteral("2"));
    QCOMPARE(SettingsStore::ReadSetting(QStringLiteral("Combo1"), QStringLiteral("0")),
             QStringLiteral("2"));
}

void TestSettingsStore::brokenStore_isToldOnce_andDefaultsServe_data()
{
    // The kind column picks how the store is made unusable; the test body branches on it.
    QTest::addColumn<QString>("kind");
    QTest::newRow("random bytes") << "bytes";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("inside a plain file") << "blocked";
    // The stored choice reads well, but the file breaks further down: a file
    // that is broken is not half believed.
    QTest::newRow("format error below a good key") << "format";
}

void TestSettingsStore::brokenStore_isToldOnce_andDefaultsServe()
{
    QFETCH(QString, kind);
    TestSettings settings;
    // The message must name this path; only the blocked case changes it below.
    QString file = settings.filePath();
    QTemporaryDir dir;
    if (kind == QLatin1String("bytes")) {
        // 4096 zero bytes are filled as 1024 random 32-bit words, so the content differs on every
        // run and no test outcome rests on particular bytes.
        QByteArray noise(4096, '\0');
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(noise.data()),
                                              noise.size() / 4);
        // The parent folder is made first, since WriteFile writes only the file.
        QDir().mkpath(QFileInfo(file).path());
        WriteFile(file, noise);
    } else if (kind == QLatin1String("format")) {
        QDir().mkpath(QFileInfo(file).path());
        // Combo1=3 would be readable on its own, but the unclosed group header after it makes the
        // file broken, so the read below must still give the default "0", not "3".
        WriteFile(file, "[Tollhaven]\nCombo1=3\n[broken\n");
    } else if (kind == QLatin1String("folder")) {
        // A folder at the file's path exists but cannot be read or written as a settings file.
        QVERIFY(QDir().mkpath(file));
    } else {
        // The store's folder would have to be made inside a plain file.
        const QString blocker = WriteFile(dir.filePath(QStringLiteral("blocker")), QByteArray());
        // User-scope INI files are now looked for below the blocker, which is a plain file, so no
        // folder can be made there.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, blocker);
        file = blocker + QStringLiteral("/Brackwater/Tollhaven.ini");
    }
    QStringList told;
    // The handler keeps a reference to the local told list, so it is cleared again at the end
    // before told goes out of scope.
    SettingsStore::SetProblemHandler([&told](const QString& message) { told << message; });

    // A broken store still answers reads with the caller's default.
    QCOMPARE(SettingsStore::ReadSetting(QStringLiteral("Combo1"), QStringLiteral("0")),
             QStringLiteral("0"));
    // Three more writes and three more reads meet the same broken store: seven calls in all,
    // counting the first read.
    for (int i = 0; i < 3; ++i) {
        SettingsStore::WriteSetting(QStringLiteral("Combo1"), QStringLiteral("1"));
        SettingsStore::ReadSetting(QStringLiteral("Combo1"));
    }

    // However many calls meet the broken store, the problem is told exactly once, and the message
    // carries the path of the file it concerns.
    QCOMPARE(told.size(), 1);
    QVERIFY2(told[0].contains(file), qPrintable(told[0]));
    // An empty handler is set so no later call reaches the lambda that holds a reference to the
    // finished test's list.
    SettingsStore::SetProblemHandler({});
}

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
