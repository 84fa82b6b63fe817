// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Twips.h"
#include "reduce/Job.h"
#include "results/Form2.h"
#include "support/FakePlatform.h"
#include "support/FindControl.h"
#include "support/TestSettings.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {

// The results window as a run makes it, beside a stand-in main window.
struct Results
{
    Results()
    {
        form = std::make_unique<Form2>(platform, folder.path(), &mainWindow);
    }
    template <typename T>
    T* control(const char* name) const
    {
        return FindControl<T>(form.get(), name);
    }
    QString stored(const QString& key) const { return settings.stored(key); }

    TestSettings settings;
    QTemporaryDir folder;
    FakePlatform platform;
    QWidget mainWindow;
    std::unique_ptr<Form2> form;
};

} // namespace

class TestForm2 : public QObject
{
    Q_OBJECT

private slots:
    void layout_data();
    void layout();
    void load_columnsNamingAndTitle();
    void load_withoutSetting_usesDesktopAndStoresIt();
    void load_withSetting_showsIt();
    void typing_storesEachChange();
    void browse_data();
    void browse();
    void save_intoMissingFolder_copiesNothing();
};

void TestForm2::layout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("twips");
    QTest::newRow("ListView1") << "ListView1"
                               << "Form2"
                               << "" << QRect(120, 120, 7800, 3135);
    QTest::newRow("Frame3") << "Frame3"
                            << "Form2"
                            << "Output Filename" << QRect(120, 3285, 7800, 1035);
    QTest::newRow("Option1") << "Option1"
                             << "Frame3"
                             << "Save x.pdf as x.pdf" << QRect(240, 300, 2895, 255);
    QTest::newRow("Option2") << "Option2"
                             << "Frame3"
                             << "Save x.pdf as x-reduced.pdf" << QRect(240, 650, 2895, 255);
    QTest::newRow("Frame1") << "Frame1"
                            << "Form2"
                            << "Save File(s) To This Folder" << QRect(120, 4410, 7800, 810);
    QTest::newRow("Text1") << "Text1"
                           << "Frame1"
                           << "" << QRect(240, 300, 6540, 345);
    QTest::newRow("PushButton7") << "PushButton7"
                                 << "Frame1"
                                 << "..." << QRect(6840, 300, 720, 345);
    QTest::newRow("PushButton8") << "PushButton8"
                                 << "Form2"
                                 << "< Back" << QRect(120, 5355, 3720, 405);
    QTest::newRow("PushButton6") << "PushButton6"
                                 << "Form2"
                                 << "Save Results" << QRect(3960, 5355, 3960, 405);
}

void TestForm2::layout()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QString, text);
    QFETCH(QRect, twips);
    Results r;
    auto* control = r.control<QWidget>(qPrintable(name));
    QCOMPARE(control->parentWidget()->objectName(), parent);
    QCOMPARE(control->geometry(), TwipsRect(twips.x(), twips.y(), twips.width(), twips.height()));
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        QCOMPARE(button->text(), text);
    if (auto* frame = qobject_cast<QGroupBox*>(control))
        QCOMPARE(frame->title(), text);
    QCOMPARE(r.form->size(), QSize(536, 392));
}

void TestForm2::load_columnsNamingAndTitle()
{
    Results r;
    auto* list = r.control<QTreeWidget>("ListView1");
    QCOMPARE(list->columnCount(), 3);
    QCOMPARE(list->headerItem()->text(0), QStringLiteral("Preview"));
    QCOMPARE(list->headerItem()->text(1), QStringLiteral("Size Before"));
    QCOMPARE(list->headerItem()->text(2), QStringLiteral("Size After"));
    QCOMPARE(list->columnWidth(0), 333);
    QCOMPARE(list->columnWidth(1), 87);
    QVERIFY(r.control<QRadioButton>("Option1")->isChecked());
    QCOMPARE(r.form->windowTitle(), QStringLiteral("Tollhaven"));
    QVERIFY(r.platform.messageBoxes.isEmpty());
}

void TestForm2::load_withoutSetting_usesDesktopAndStoresIt()
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral(".config")).toLocal8Bit());
    Results r;
    const QString desktop = home.filePath(QStringLiteral("Desktop/"));
    QCOMPARE(r.control<QLineEdit>("Text1")->text(), desktop);
    QCOMPARE(r.stored(QStringLiteral("Output Folder")), desktop);
}

void TestForm2::load_withSetting_showsIt()
{
    TestSettings settings;
    settings.preset(QStringLiteral("Output Folder"), QStringLiteral("/srv/out/"));
    QTemporaryDir folder;
    FakePlatform platform;
    QWidget mainWindow;
    Form2 form(platform, folder.path(), &mainWindow);
    QCOMPARE(form.findChild<QLineEdit*>(QStringLiteral("Text1"))->text(),
             QStringLiteral("/srv/out/"));
}

void TestForm2::typing_storesEachChange()
{
    Results r;
    auto* text = r.control<QLineEdit>("Text1");
    text->clear();
    QTest::keyClicks(text, QStringLiteral("/ho"));
    QCOMPARE(r.stored(QStringLiteral("Output Folder")), QStringLiteral("/ho"));
}

void TestForm2::browse_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a folder gets a separator") << "/srv/out"
                                               << "/srv/out/";
    QTest::newRow("the root keeps its own") << "/"
                                            << "/";
    QTest::newRow("cancelled") << ""
                               << "/before/";
}

void TestForm2::browse()
{
    QFETCH(QString, chosen);
    QFETCH(QString, shown);
    Results r;
    r.settings.preset(QStringLiteral("LastFolder"), QStringLiteral("/added/from"));
    r.control<QLineEdit>("Text1")->setText(QStringLiteral("/before/"));
    r.platform.chosenFolders.enqueue(chosen);
    r.control<QPushButton>("PushButton7")->click();

    QCOMPARE(r.platform.folderDialogs.size(), 1);
    QCOMPARE(r.platform.folderDialogs[0].title, QStringLiteral("Please select folder:"));
    QCOMPARE(r.platform.folderDialogs[0].startFolder, QStringLiteral("/added/from"));
    QCOMPARE(r.control<QLineEdit>("Text1")->text(), shown);
    QCOMPARE(r.stored(QStringLiteral("Output Folder")), shown);
    QCOMPARE(r.stored(QStringLiteral("LastFolderDot")), chosen);
    QCOMPARE(r.stored(QStringLiteral("LastFolder")), QStringLiteral("/added/from"));
}

void TestForm2::save_intoMissingFolder_copiesNothing()
{
    Results r;
    r.form->beginRun({QStringLiteral("/in/a.pdf")});
    JobResult result;
    result.index = 0;
    result.input = QStringLiteral("/in/a.pdf");
    result.outcome = JobOutcome::Reduced;
    result.holding = r.folder.filePath(QStringLiteral("ocarrick11111111.pdf"));
    r.form->setJobResult(result);
    r.control<QLineEdit>("Text1")->setText(r.folder.filePath(QStringLiteral("nowhere/")));
    r.control<QPushButton>("PushButton6")->click();
    QCOMPARE(r.platform.messageBoxes.size(), 1);
    QCOMPARE(r.platform.messageBoxes[0].text,
             QStringLiteral("Folder does not exist. Please select another folder."));
    QCOMPARE(r.platform.messageBoxes[0].icon, Platform::Icon::None);
}

QTEST_MAIN(TestForm2)
#include "tst_form2.moc"
