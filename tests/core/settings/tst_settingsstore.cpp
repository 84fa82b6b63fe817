// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/SettingsStore.h"
#include "platform/ProgramError.h"
#include "support/TestSettings.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class TestSettingsStore : public QObject
{
    Q_OBJECT

private slots:
    void absentKey_givesTheDefault_data();
    void absentKey_givesTheDefault();
    void emptyValue_isNotReplacedByTheDefault();
    void write_landsInTheSectionAtOnce();
    void write_overwritesEarlierValue();
    void unwritableStore_throws();
};

void TestSettingsStore::absentKey_givesTheDefault_data()
{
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
    TestSettings settings;
    QCOMPARE(SettingsStore::ReadSetting(key, defaultValue), defaultValue);
    QVERIFY(!QFile::exists(settings.filePath()));
}

void TestSettingsStore::emptyValue_isNotReplacedByTheDefault()
{
    TestSettings settings;
    settings.preset(QStringLiteral("Extension"), QString());
    QCOMPARE(SettingsStore::ReadSetting(QStringLiteral("Extension"), QStringLiteral("pdf")),
             QString());
}

void TestSettingsStore::write_landsInTheSectionAtOnce()
{
    TestSettings settings;
    SettingsStore::WriteSetting(QStringLiteral("Output Folder"), QStringLiteral("/home/u/Out/"));

    // Read the file itself, not through the store: the write must be on disk.
    QSettings file(settings.filePath(), QSettings::IniFormat);
    QCOMPARE(file.value(QStringLiteral("Tollhaven/Output Folder")).toString(),
             QStringLiteral("/home/u/Out/"));
    QCOMPARE(SettingsStore::ReadSetting(QStringLiteral("Output Folder"), QStringLiteral("x")),
             QStringLiteral("/home/u/Out/"));
}

void TestSettingsStore::write_overwritesEarlierValue()
{
    TestSettings settings;
    SettingsStore::WriteSetting(QStringLiteral("Combo1"), QStringLiteral("4"));
    SettingsStore::WriteSetting(QStringLiteral("Combo1"), QStringLiteral("2"));
    QCOMPARE(SettingsStore::ReadSetting(QStringLiteral("Combo1"), QStringLiteral("0")),
             QStringLiteral("2"));
}

void TestSettingsStore::unwritableStore_throws()
{
    // The store's folder would have to be made inside a plain file.
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, blocker.fileName());

    QVERIFY_THROWS_EXCEPTION(
        ProgramError, SettingsStore::WriteSetting(QStringLiteral("Combo1"), QStringLiteral("1")));
}

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
