// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppTitle.h"
#include "app/RandomWebVisit.h"
#include "support/FakePlatform.h"

#include <QtTest>

class TestAppShell : public QObject
{
    Q_OBJECT

private slots:
    void titleRule_data();
    void titleRule();
    void setAppTitle_keepsTheOneWordProductName();
    void webVisit_opensOnlyOnSeven_data();
    void webVisit_opensOnlyOnSeven();
    void webVisit_withEmptyAddress_neverOpens();
};

void TestAppShell::titleRule_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::newRow("one word has no cut point") << "Tollhaven"
                                               << "Tollhaven";
    QTest::newRow("short name still loses its last word") << "Tollhaven PDF Reducer"
                                                          << "Tollhaven PDF";
    QTest::newRow("cut until 40 or shorter")
        << "Tollhaven Batch PDF Size Reducer For Everyone Everywhere"
        << "Tollhaven Batch PDF Size Reducer For";
    QTest::newRow("exactly 40 after one cut") << "Tollhaven Batch PDF Size Reducer Program Extra"
                                              << "Tollhaven Batch PDF Size Reducer Program";
    QTest::newRow("runs out of spaces") << "Tollhavenbatchpdfsizereducerforeveryoneeverywhere x"
                                        << "Tollhavenbatchpdfsizereducerforeveryoneeverywhere";
}

void TestAppShell::titleRule()
{
    QFETCH(QString, name);
    QFETCH(QString, title);
    QCOMPARE(TitleFromProductName(name), title);
}

void TestAppShell::setAppTitle_keepsTheOneWordProductName()
{
    SetAppTitle();
    QCOMPARE(AppTitle(), QStringLiteral("Tollhaven"));
}

void TestAppShell::webVisit_opensOnlyOnSeven_data()
{
    QTest::addColumn<double>("draw");
    QTest::addColumn<bool>("opens");
    QTest::newRow("n = 1") << 0.0 << false;
    QTest::newRow("n = 6") << 0.0599 << false;
    QTest::newRow("n = 7, low") << 0.061 << true;
    QTest::newRow("n = 7, high") << 0.0699 << true;
    QTest::newRow("n = 8") << 0.071 << false;
    QTest::newRow("n = 100") << 0.9999 << false;
}

void TestAppShell::webVisit_opensOnlyOnSeven()
{
    QFETCH(double, draw);
    QFETCH(bool, opens);
    FakePlatform platform;
    platform.randomValues.enqueue(draw);
    QCOMPARE(RandomWebVisit(platform, QStringLiteral("https://maker.example/")), opens);
    QCOMPARE(platform.openedUrls.size(), opens ? 1 : 0);
    if (opens)
        QCOMPARE(platform.openedUrls.first(), QUrl(QStringLiteral("https://maker.example/")));
}

void TestAppShell::webVisit_withEmptyAddress_neverOpens()
{
    FakePlatform platform;
    platform.randomValues.enqueue(0.065);
    QVERIFY(!RandomWebVisit(platform, QString()));
    QVERIFY(platform.openedUrls.isEmpty());
}

QTEST_GUILESS_MAIN(TestAppShell)
#include "tst_appshell.moc"
