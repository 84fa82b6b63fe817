// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Form1.h"
#include "app/Twips.h"
#include "support/MainWindowFixture.h"
#include "support/TestFiles.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {

const QString kLoadLocation = QStringLiteral("in Ferncliffe2021/08/31.Form1.Form_Load ");

using Started = MainWindowFixture;

void moveMouseOver(QWidget* widget)
{
    const QPointF inside(3, 3);
    QMouseEvent move(QEvent::MouseMove, inside, widget->mapToGlobal(inside), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

QColor background(const QWidget* widget)
{
    return widget->palette().color(QPalette::Window);
}

} // namespace

class TestForm1 : public QObject
{
    Q_OBJECT

private slots:
    void window_isFixedCentredAndTitled();
    void controls_matchTheLayout_data();
    void controls_matchTheLayout();
    void fonts();
    void tabOrder();
    void startUp_withNoSettings();
    void startUp_restoresStoredMethod_data();
    void startUp_restoresStoredMethod();
    void skin_absent_keepsWhiteDesign();
    void skin_present_recoloursToButtonFace();
    void handCursor_loadedFromProgramFolder();
    void handCursor_unreadable_isReported();
    void pointerRule();
    void pointerRule_neverReplacesBusyPointer();
    void closing_endsTheProgram();
};

void TestForm1::window_isFixedCentredAndTitled()
{
    Started s;
    QCOMPARE(s.form->objectName(), QStringLiteral("Form1"));
    QCOMPARE(s.form->size(), QSize(536, 372));
    QCOMPARE(s.form->minimumSize(), s.form->maximumSize());
    QVERIFY(!(s.form->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(s.form->windowFlags() & Qt::WindowCloseButtonHint);
    QCOMPARE(s.form->windowTitle(), QStringLiteral("Tollhaven"));
    QVERIFY(!s.form->windowIcon().isNull());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY((s.form->geometry().center() - screen.center()).manhattanLength() <= 2);
}

void TestForm1::controls_matchTheLayout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("twips");

    // Positions in twips, relative to the parent, as the window was drawn.
    QTest::newRow("ListView1") << "ListView1"
                               << "QTreeWidget"
                               << "Form1"
                               << "" << QRect(120, 120, 7800, 2385);
    QTest::newRow("ProgressBar1") << "ProgressBar1"
                                  << "QProgressBar"
                                  << "Form1"
                                  << "Progress Bar" << QRect(120, 5055, 7800, 405);
    QTest::newRow("PushButton1") << "PushButton1"
                                 << "QPushButton"
                                 << "Form1"
                                 << "Add PDF File(s)" << QRect(120, 2610, 3840, 405);
    QTest::newRow("PushButton4") << "PushButton4"
                                 << "QPushButton"
                                 << "Form1"
                                 << "Add All PDF File(s) In Folder" << QRect(4080, 2610, 3840, 405);
    QTest::newRow("PushButton2") << "PushButton2"
                                 << "QPushButton"
                                 << "Form1"
                                 << "Start Reducing" << QRect(120, 4530, 7800, 405);
    QTest::newRow("PushButton3") << "PushButton3"
                                 << "QPushButton"
                                 << "Form1"
                                 << "Clear List" << QRect(120, 3135, 3840, 405);
    QTest::newRow("PushButton5") << "PushButton5"
                                 << "QPushButton"
                                 << "Form1"
                                 << "Load Sample/Example Files" << QRect(4080, 3135, 3840, 405);
    QTest::newRow("Frame1") << "Frame1"
                            << "QGroupBox"
                            << "Form1"
                            << "Compression Method" << QRect(120, 3600, 7800, 800);
    QTest::newRow("Combo1") << "Combo1"
                            << "QComboBox"
                            << "Frame1"
                            << "Default" << QRect(240, 300, 6615, 345);
    QTest::newRow("PushButton6") << "PushButton6"
                                 << "QPushButton"
                                 << "Frame1"
                                 << "?" << QRect(6960, 300, 600, 345);
    QTest::newRow("Frame2") << "Frame2"
                            << "QGroupBox"
                            << "Form1"
                            << "Reduction Options" << QRect(120, 5790, 7800, 795);
    QTest::newRow("Option2") << "Option2"
                             << "QRadioButton"
                             << "Frame2"
                             << "Acrobat Not Installed" << QRect(240, 360, 2295, 255);
    QTest::newRow("Option1") << "Option1"
                             << "QRadioButton"
                             << "Frame2"
                             << "Acrobat Installed" << QRect(2760, 360, 4095, 255);
}

void TestForm1::controls_matchTheLayout()
{
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, parent);
    QFETCH(QString, text);
    QFETCH(QRect, twips);
    Started s;

    auto* control = s.control<QWidget>(qPrintable(name));
    QCOMPARE(QString::fromLatin1(control->metaObject()->className()), kind);
    QCOMPARE(control->parentWidget()->objectName(), parent);
    QCOMPARE(control->geometry(), TwipsRect(twips.x(), twips.y(), twips.width(), twips.height()));

    QString shown;
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        shown = button->text();
    else if (auto* frame = qobject_cast<QGroupBox*>(control))
        shown = frame->title();
    else if (auto* combo = qobject_cast<QComboBox*>(control))
        shown = combo->currentText();
    else if (auto* bar = qobject_cast<QProgressBar*>(control))
        shown = bar->text();
    QCOMPARE(shown, text);
}

void TestForm1::fonts()
{
    Started s;
    QCOMPARE(Twips(8040), 536);
    QCOMPARE(Twips(5580), 372);
    QCOMPARE(Twips(7000), 467);

    for (const char* name : {"Form1", "ListView1"}) {
        const QFont font
            = name == QByteArray("Form1") ? s.form->font() : s.control<QWidget>(name)->font();
        QCOMPARE(font.family(), QStringLiteral("Arial"));
        QCOMPARE(font.pointSizeF(), 9.0);
        QVERIFY(font.bold());
    }
    for (const char* name : {"PushButton1", "PushButton2", "PushButton3", "PushButton4",
                             "PushButton5", "PushButton6"}) {
        const QFont font = s.control<QPushButton>(name)->font();
        QCOMPARE(font.family(), QStringLiteral("Arial"));
        QCOMPARE(font.pointSizeF(), 11.25);
        QVERIFY(font.bold());
    }
    QCOMPARE(s.control<QWidget>("ListView1")->toolTip(),
             QStringLiteral("Drag and drop files here. Double-click item to remove it. Move | "
                            "line to right and out of window to reveal full names."));
    // The options frame starts below the bottom edge: never seen.
    QVERIFY(s.control<QWidget>("Frame2")->y() > s.form->height());
}

void TestForm1::tabOrder()
{
    Started s;
    const QStringList expected
        = {"ListView1",   "PushButton1", "PushButton4", "PushButton2", "PushButton3",
           "PushButton5", "Combo1",      "Option2",     "Option1",     "PushButton6"};
    QStringList chain;
    QWidget* widget = s.control<QWidget>("ListView1");
    do {
        if (widget->focusPolicy() & Qt::TabFocus)
            chain << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget != s.control<QWidget>("ListView1"));
    chain.removeAll(QString()); // the list's own scroll bars and viewport
    QCOMPARE(chain, expected);
}

void TestForm1::startUp_withNoSettings()
{
    Started s;
    QVERIFY(s.platform.messageBoxes.isEmpty());

    auto* list = s.control<QTreeWidget>("ListView1");
    QCOMPARE(list->columnCount(), 1);
    QCOMPARE(list->headerItem()->text(0), QStringLiteral("PDF File(s)"));
    QCOMPARE(list->columnWidth(0), 467);
    QCOMPARE(list->topLevelItemCount(), 0);

    auto* combo = s.control<QComboBox>("Combo1");
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    QCOMPARE(items, (QStringList{"Default", "Screen", "eBook", "Printer", "Prepress"}));
    QCOMPARE(combo->currentIndex(), 0);
    QVERIFY(s.control<QRadioButton>("Option2")->isChecked());
    QVERIFY(!s.control<QRadioButton>("Option1")->isChecked());
    QCOMPARE(s.form->mousePointer().value(), MousePointer::Default);
}

void TestForm1::startUp_restoresStoredMethod_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("report");
    QTest::newRow("4") << "4" << 4 << "";
    QTest::newRow("0") << "0" << 0 << "";
    QTest::newRow("-1 selects nothing") << "-1" << -1 << "";
    QTest::newRow("9") << "9" << -1 << "Invalid property value";
    QTest::newRow("not a number") << "fast" << -1 << "Type mismatch";
    QTest::newRow("too large") << "70000" << -1 << "Overflow";
}

void TestForm1::startUp_restoresStoredMethod()
{
    QFETCH(QString, stored);
    QFETCH(int, selected);
    QFETCH(QString, report);

    TestSettings settings;
    settings.preset(QStringLiteral("Combo1"), stored);
    QTemporaryDir folder;
    FakePlatform platform;
    Form1 form(platform, folder.path());

    auto* combo = form.findChild<QComboBox*>(QStringLiteral("Combo1"));
    QCOMPARE(combo->currentIndex(), selected);
    if (report.isEmpty()) {
        QVERIFY(platform.messageBoxes.isEmpty());
    } else {
        QCOMPARE(platform.messageBoxes.size(), 1);
        QCOMPARE(platform.messageBoxes[0].title, QStringLiteral("Application Error"));
        QVERIFY(platform.messageBoxes[0].text.startsWith(
            report + QStringLiteral("\r\n") + kLoadLocation + QStringLiteral("at line 120\r\r")));
    }
    // Start-up goes on after the failed step.
    QVERIFY(form.findChild<QRadioButton*>(QStringLiteral("Option2"))->isChecked());
}

void TestForm1::skin_absent_keepsWhiteDesign()
{
    Started s;
    for (QWidget* widget : {static_cast<QWidget*>(s.form.get()), s.control<QWidget>("Frame1"),
                            s.control<QWidget>("Frame2"), s.control<QWidget>("Option1"),
                            s.control<QWidget>("Option2")})
        QCOMPARE(background(widget), QColor(Qt::white));
    QVERIFY(s.form->styleSheet().isEmpty());
}

void TestForm1::skin_present_recoloursToButtonFace()
{
    QTemporaryDir folder;
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("x")));
    WriteFile(folder.filePath(QStringLiteral("x/o.cjs")), "QPushButton { border-radius: 4px; }");

    Started s(folder.path());
    const QColor buttonFace = QApplication::palette().color(QPalette::Button);
    QVERIFY(buttonFace != QColor(Qt::white));
    for (QWidget* widget : {static_cast<QWidget*>(s.form.get()), s.control<QWidget>("Frame1"),
                            s.control<QWidget>("Frame2"), s.control<QWidget>("Option1"),
                            s.control<QWidget>("Option2")})
        QCOMPARE(background(widget), buttonFace);
    QCOMPARE(s.form->styleSheet(), QStringLiteral("QPushButton { border-radius: 4px; }"));
    QVERIFY(s.platform.messageBoxes.isEmpty());
}

void TestForm1::handCursor_loadedFromProgramFolder()
{
    {
        Started built(QStringLiteral(TOLLHAVEN_BUILD_PROGRAM_FOLDER));
        const QCursor& hand = built.form->mousePointer().customCursor();
        QCOMPARE(hand.shape(), Qt::BitmapCursor);
        QCOMPARE(hand.hotSpot(), QPoint(12, 2));
        QVERIFY(built.platform.messageBoxes.isEmpty());
    }
    Started bare;
    QCOMPARE(bare.form->mousePointer().customCursor().shape(), Qt::PointingHandCursor);
}

void TestForm1::handCursor_unreadable_isReported()
{
    QTemporaryDir folder;
    WriteFile(folder.filePath(QStringLiteral("HAND-M.CUR")), "not a cursor");

    Started s(folder.path());
    QCOMPARE(s.platform.messageBoxes.size(), 1);
    QVERIFY(
        s.platform.messageBoxes[0].text.contains(kLoadLocation + QStringLiteral("at line 110")));
    QCOMPARE(s.form->mousePointer().customCursor().shape(), Qt::PointingHandCursor);
    // The steps after the failed one still ran.
    QCOMPARE(s.control<QComboBox>("Combo1")->currentIndex(), 0);
}

void TestForm1::pointerRule()
{
    Started s;
    WindowPointer& pointer = s.form->mousePointer();
    for (const char* button : {"PushButton1", "PushButton2", "PushButton3", "PushButton4",
                               "PushButton5", "PushButton6"}) {
        moveMouseOver(s.form.get());
        QCOMPARE(pointer.value(), MousePointer::Default);
        moveMouseOver(s.control<QWidget>(button));
        QCOMPARE(pointer.value(), MousePointer::Custom);
        QCOMPARE(s.form->cursor().shape(), Qt::PointingHandCursor);
    }
    moveMouseOver(s.control<QWidget>("Frame1"));
    QCOMPARE(pointer.value(), MousePointer::Default);
    QCOMPARE(s.form->cursor().shape(), Qt::ArrowCursor);
}

void TestForm1::pointerRule_neverReplacesBusyPointer()
{
    Started s;
    s.form->mousePointer().set(MousePointer::Busy);
    for (const char* name : {"PushButton2", "Frame1", "Frame2", "PushButton6"}) {
        moveMouseOver(s.control<QWidget>(name));
        QCOMPARE(s.form->mousePointer().value(), MousePointer::Busy);
    }
    moveMouseOver(s.form.get());
    QCOMPARE(s.form->mousePointer().value(), MousePointer::Busy);
    QCOMPARE(s.form->cursor().shape(), Qt::WaitCursor);
}

void TestForm1::closing_endsTheProgram()
{
    Started s;
    s.form->show();
    QVERIFY(s.form->close());
    QCOMPARE(s.platform.endProgramCalls, 1);
}

QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
