// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Form1.h"
#include "app/Twips.h"
#include "joblist/JobList.h"
#include "platform/TerminationSignals.h"
#include "reduce/ProgramFiles.h"
#include "reduce/ReductionEngine.h"
#include "results/Form2.h"
#include "settings/SettingsStore.h"
#include "support/CorePdf.h"
#include "support/FakeProgramFolder.h"
#include "support/MainWindowFixture.h"
#include "support/TerminationSignalRows.h"
#include "support/TestFiles.h"
#include "support/TreeMaker.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <cmath>
#include <csignal>
#include <memory>

namespace {

// The location of the start-up procedure; reports put "at line N" straight after its trailing
// space.
const QString kLoadLocation = QStringLiteral("in Ferncliffe2021/08/31.Form1.Form_Load ");

using Started = MainWindowFixture;

// The move is sent straight to the widget and handled before sendEvent returns, so the pointer
// rule runs without a real mouse; (3, 3) is just inside the widget's top-left corner.
void moveMouseOver(QWidget* widget)
{
    const QPointF inside(3, 3);
    QMouseEvent move(QEvent::MouseMove, inside, widget->mapToGlobal(inside), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

QColor background(const QWidget* widget)
{
    // The Window role of the palette is the background colour the skin tests compare.
    return widget->palette().color(QPalette::Window);
}

// The names a screen reader finds below the widget, leaving out what is not
// on screen.
QStringList namesShown(QAccessibleInterface* node)
{
    // A child marked invisible is skipped together with everything below it, since the recursion
    // only goes into children that are shown.
    QStringList names;
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        if (child->state().invisible)
            continue;
        names << child->text(QAccessible::Name) << namesShown(child);
    }
    return names;
}

// True while the process exists and has not ended.
bool processAlive(const QByteArray& pid)
{
    // A process that has ended and been reaped has no stat file, so a failed open counts as not
    // alive.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromLatin1(pid)));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The state letter comes two characters after the last ')', past the command name in
    // parentheses; searching from the end keeps a ')' inside that name from misleading it. "Z"
    // means the process has ended but not been reaped.
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) != "Z";
}

// PATH for as long as it lives.
class PathSetting final
{
public:
    // The old PATH is saved before the new one is set, and the destructor puts it back; copying
    // and moving are disabled so it is put back exactly once.
    explicit PathSetting(const QByteArray& path)
        : m_saved(qgetenv("PATH"))
    {
        qputenv("PATH", path);
    }
    ~PathSetting() { qputenv("PATH", m_saved); }
    Q_DISABLE_COPY_MOVE(PathSetting)

private:
    QByteArray m_saved;
};

} // namespace

// Most tests build a Started fixture, optionally on a program folder path, and reach controls by
// object name through it; its fake platform records message boxes and calls to end the program
// instead of showing or doing them.
class TestForm1 : public QObject
{
    Q_OBJECT

private slots:
    void window_isCentredTitledAndMayGrow();
    void controls_matchTheLayout_data();
    void controls_matchTheLayout();
    void fonts();
    void desktopFont_scalesTheWindow_data();
    void desktopFont_scalesTheWindow();
    void growing_givesTheListTheRoom();
    void mnemonics_areUniqueInEachWindow();
    void tab_followsTheWindowTopToBottom_data();
    void tab_followsTheWindowTopToBottom();
    void hiddenOptions_areOutOfReach();
    void accessibleNames();
    void windows_haveNamesAndRolesOfTheirOwn();
    void enter_pressesTheFocusedButton_data();
    void enter_pressesTheFocusedButton();
    void enter_elsewhere_pressesTheWindowsMainButton();
    void presets_explainThemselves();
    void ghostscript_missingIsToldAtStartAndAtStart_data();
    void ghostscript_missingIsToldAtStartAndAtStart();
    void ghostscript_onPath_isStagedIntoTheRun();
    void terminationSignal_stopsTheRunAndEndsTheProgram_data();
    void terminationSignal_stopsTheRunAndEndsTheProgram();
    void terminationSignal_withResultsNeverSaved_endsWithoutAsking_data();
    void terminationSignal_withResultsNeverSaved_endsWithoutAsking();
    void startUp_withNoSettings();
    void startUp_restoresStoredMethod_data();
    void startUp_restoresStoredMethod();
    void fitUnder_isStoredAndRestored_data();
    void fitUnder_isStoredAndRestored();
    void skin_absent_keepsWhiteDesign();
    void skin_present_recoloursToButtonFace();
    void handCursor_loadedFromProgramFolder();
    void handCursor_unreadable_isReported();
    void pointerRule();
    void pointerRule_neverReplacesBusyPointer();
    void closing_endsTheProgram();
};

void TestForm1::window_isCentredTitledAndMayGrow()
{
    Started s;
    QCOMPARE(s.form->objectName(), QStringLiteral("Form1"));
    // 536 by 372 pixels are Twips(8040) by Twips(5580), as the fonts test checks; the start size
    // is also the minimum, so the window can grow but never shrink below its drawing.
    QCOMPARE(s.form->size(), QSize(536, 372));
    QCOMPARE(s.form->minimumSize(), QSize(536, 372));
    QVERIFY(s.form->maximumSize().width() > 536 && s.form->maximumSize().height() > 372);
    QVERIFY(s.form->windowFlags() & Qt::WindowMaximizeButtonHint);
    QVERIFY(s.form->windowFlags() & Qt::WindowCloseButtonHint);
    QCOMPARE(s.form->windowTitle(), QStringLiteral("Tollhaven"));
    QVERIFY(!s.form->windowIcon().isNull());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The centre may be off by up to two pixels in all, one per axis for rounding.
    QVERIFY((s.form->geometry().center() - screen.center()).manhattanLength() <= 2);
}

void TestForm1::controls_matchTheLayout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("text");
    // The twips column is turned into pixels through TwipsRect, so the check holds at whatever
    // scale Twips uses.
    QTest::addColumn<QRect>("twips");

    // Positions in twips, relative to the parent, as the window was drawn.
    QTest::newRow("ListView1") << "ListView1"
                               << "QTreeWidget"
                               << "Form1"
                               << "" << QRect(120, 120, 7800, 2385);
    QTest::newRow("ProgressBar1") << "ProgressBar1"
                                  << "QProgressBar"
                                  << "Form1"
                                  << "" << QRect(120, 5055, 7800, 405);
    QTest::newRow("PushButton1") << "PushButton1"
                                 << "QPushButton"
                                 << "Form1"
                                 << "&Add PDF File(s)" << QRect(120, 2610, 3840, 405);
    QTest::newRow("PushButton4") << "PushButton4"
                                 << "QPushButton"
                                 << "Form1"
                                 << "Add All PDF File(s) In &Folder" << QRect(4080, 2610, 3840, 405);
    QTest::newRow("PushButton2") << "PushButton2"
                                 << "QPushButton"
                                 << "Form1"
                                 << "&Start Reducing" << QRect(120, 4530, 7800, 405);
    QTest::newRow("PushButton3") << "PushButton3"
                                 << "QPushButton"
                                 << "Form1"
                                 << "&Clear List" << QRect(120, 3135, 3840, 405);
    QTest::newRow("PushButton5") << "PushButton5"
                                 << "QPushButton"
                                 << "Form1"
                                 << "&Load Sample/Example Files" << QRect(4080, 3135, 3840, 405);
    QTest::newRow("Frame1") << "Frame1"
                            << "QGroupBox"
                            << "Form1"
                            << "Compression Method" << QRect(120, 3600, 7800, 800);
    QTest::newRow("Combo1") << "Combo1"
                            << "QComboBox"
                            << "Frame1"
                            << "Default" << QRect(240, 300, 3735, 345);
    QTest::newRow("Check1") << "Check1"
                            << "QCheckBox"
                            << "Frame1"
                            << "Fit &under" << QRect(4095, 300, 1260, 345);
    QTest::newRow("SpinBox1") << "SpinBox1"
                              << "QDoubleSpinBox"
                              << "Frame1"
                              << "10.0 MB" << QRect(5415, 300, 1440, 345);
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
    // The class name must match exactly: a subclass of the expected kind would fail.
    QCOMPARE(QString::fromLatin1(control->metaObject()->className()), kind);
    QCOMPARE(control->parentWidget()->objectName(), parent);
    // Geometry is relative to the parent, so the controls inside Frame1 and Frame2 are placed
    // within their frame.
    QCOMPARE(control->geometry(), TwipsRect(twips.x(), twips.y(), twips.width(), twips.height()));

    QString shown;
    // Check boxes and radio buttons are also QAbstractButton, so they are matched first by their
    // text; the tree matches no case and shows "", as its row expects.
    if (auto* button = qobject_cast<QAbstractButton*>(control))
        shown = button->text();
    else if (auto* frame = qobject_cast<QGroupBox*>(control))
        shown = frame->title();
    else if (auto* combo = qobject_cast<QComboBox*>(control))
        shown = combo->currentText();
    else if (auto* bar = qobject_cast<QProgressBar*>(control))
        shown = bar->text();
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(control))
        shown = spin->text();
    QCOMPARE(shown, text);
}

void TestForm1::fonts()
{
    Started s;
    // The three checks fit 15 twips to a pixel, rounded: 7000 / 15 = 466.67 gives 467, the list's
    // column width at start-up.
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

void TestForm1::desktopFont_scalesTheWindow_data()
{
    QTest::addColumn<double>("desktopPoints");
    QTest::addColumn<double>("scale");
    // The scale is the desktop point size over 10, never below 1: 15 pt gives 1.5, while 8 pt
    // stays at 1.0 instead of 0.8.
    QTest::newRow("the usual size: as drawn") << 10.0 << 1.0;
    QTest::newRow("smaller: never below the drawing") << 8.0 << 1.0;
    QTest::newRow("half as large again") << 15.0 << 1.5;
    QTest::newRow("18 pt") << 18.0 << 1.8;
}

void TestForm1::desktopFont_scalesTheWindow()
{
    QFETCH(double, desktopPoints);
    QFETCH(double, scale);
    const QFont desktop = QApplication::font();
    QFont larger = desktop;
    larger.setPointSizeF(desktopPoints);
    QApplication::setFont(larger);
    // The fixture builds the form after the desktop font is changed; the guard puts the old font
    // back even when a check fails and returns early.
    const auto restore = qScopeGuard([&] { QApplication::setFont(desktop); });
    Started s;

    // The faces and sizes as drawn, times the scale.
    QCOMPARE(s.form->font().family(), QStringLiteral("Arial"));
    QVERIFY(s.form->font().bold());
    QCOMPARE(s.form->font().pointSizeF(), 9.0 * scale);
    QCOMPARE(s.control<QWidget>("ListView1")->font().pointSizeF(), 9.0 * scale);
    for (const char* name : {"PushButton1", "PushButton6"})
        QCOMPARE(s.control<QPushButton>(name)->font().pointSizeF(), 11.25 * scale);
    QCOMPARE(s.control<QComboBox>("Combo1")->font().pointSizeF(), 9.0 * scale);
    // The window and its controls grow alike, and it is never smaller.
    const auto grown = [scale](int pixels) { return int(std::lround(pixels * scale)); };
    // The edges are scaled rather than the size, so controls that touch stay touching; at 1.5, a
    // control from x = 8 to 15 becomes 12 to 23.
    const auto grownRect = [&grown](const QRect& drawn) {
        return QRect(QPoint(grown(drawn.left()), grown(drawn.top())),
                     QPoint(grown(drawn.right() + 1) - 1, grown(drawn.bottom() + 1) - 1));
    };
    QCOMPARE(s.form->minimumSize(), QSize(grown(Twips(8040)), grown(Twips(5580))));
    // The window opens at its grown minimum size.
    QCOMPARE(s.form->size(), s.form->minimumSize());
    QCOMPARE(s.control<QWidget>("PushButton2")->geometry(),
             grownRect(TwipsRect(120, 4530, 7800, 405)));
    QCOMPARE(s.control<QWidget>("Combo1")->geometry(), grownRect(TwipsRect(240, 300, 3735, 345)));
    // The captions still fit their buttons.
    for (const char* name : {"PushButton1", "PushButton4", "PushButton5"}) {
        auto* button = s.control<QPushButton>(name);
        // The '&' marking the mnemonic is not drawn, so it is left out when measuring the caption.
        QVERIFY2(button->fontMetrics().horizontalAdvance(button->text().remove('&'))
                     < button->width(),
                 name);
    }
}

void TestForm1::growing_givesTheListTheRoom()
{
    Started s;
    s.form->show();
    // Waiting for the window to be exposed lets the layout place the controls before their
    // geometry is read.
    QVERIFY(QTest::qWaitForWindowExposed(s.form.get()));
    const auto place = [&s](const char* name) { return s.control<QWidget>(name)->geometry(); };
    const QRect list = place("ListView1");
    const QRect add = place("PushButton1");
    const QRect addAll = place("PushButton4");
    const QRect start = place("PushButton2");
    const QRect bar = place("ProgressBar1");
    const QRect help = place("PushButton6");

    s.form->resize(s.form->width() + 200, s.form->height() + 100);

    // Growing by 200 by 100 gives the list all of the added width and height.
    QCOMPARE(place("ListView1"), list.adjusted(0, 0, 200, 100));
    // The two columns of buttons share the width, under the list.
    QCOMPARE(place("PushButton1"), add.adjusted(0, 100, 100, 100));
    QCOMPARE(place("PushButton4"), addAll.adjusted(100, 100, 200, 100));
    QCOMPARE(place("PushButton2"), start.adjusted(0, 100, 200, 100));
    QCOMPARE(place("ProgressBar1"), bar.adjusted(0, 100, 200, 100));
    // Its geometry is relative to Frame1, so inside the frame it only moves right by the 200 the
    // frame grew.
    QCOMPARE(place("PushButton6"), help.translated(200, 0));
}

void TestForm1::mnemonics_areUniqueInEachWindow()
{
    Started s;
    for (QWidget* window : {static_cast<QWidget*>(s.form.get()),
                            static_cast<QWidget*>(&s.form->resultsWindow())}) {
        QStringList letters;
        const auto buttons = window->findChildren<QAbstractButton*>();
        for (const QAbstractButton* button : buttons) {
            // Buttons hidden within the window, such as the options in Frame2, are left out.
            if (!button->isVisibleTo(window))
                continue;
            const QKeySequence key = QKeySequence::mnemonic(button->text());
            // A button whose caption has a letter can be pressed with Alt.
            const bool hasLetter = button->text().contains(QRegularExpression("[A-Za-z]"));
            // Only push buttons must have a mnemonic when their caption has a letter; check boxes
            // and radio buttons may go without.
            QVERIFY2(!qobject_cast<const QPushButton*>(button) || !hasLetter || !key.isEmpty(),
                     qPrintable(button->text()));
            if (!key.isEmpty())
                letters << key.toString();
        }
        // At least three mnemonics, and the set size catches any letter used twice in the same
        // window.
        QVERIFY(letters.size() >= 3);
        QVERIFY2(QSet<QString>(letters.cbegin(), letters.cend()).size() == letters.size(),
                 qPrintable(letters.join(QLatin1Char(' '))));
    }
}

void TestForm1::tab_followsTheWindowTopToBottom_data()
{
    // From the list, round the window and back to the list.
    QTest::addColumn<bool>("results");
    // Each row lists the widgets reached by successive Tab presses from the list, ending back at
    // the list, which closes the round.
    QTest::addColumn<QStringList>("visited");
    // The options below the main window's edge are never reached, nor the
    // size of "Fit under" while it is off.
    QTest::newRow("main window") << false
                                 << QStringList{"PushButton1", "PushButton4", "PushButton3",
                                                "PushButton5", "Combo1",      "Check1",
                                                "PushButton6", "PushButton2", "ListView1"};
    // Tab reaches the chosen naming option; the arrow keys move between
    // the two.
    QTest::newRow("results window")
        << true << QStringList{"Option1",     "Text1",       "PushButton7", "PushButton8",
                               "PushButton6", "PushButton9", "ListView1"};
}

void TestForm1::tab_followsTheWindowTopToBottom()
{
    QFETCH(bool, results);
    QFETCH(QStringList, visited);
    Started s;
    QWidget* window = s.form.get();
    if (results) {
        window = &s.form->resultsWindow();
        // Open Folder can be pressed once something was saved.
        window->findChild<QWidget*>(QStringLiteral("PushButton9"))->setEnabled(true);
    }
    window->show();
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    // Focus starts on the list; each loop turn presses Tab once on whatever has focus and records
    // the widget that gets it next.
    window->findChild<QWidget*>(QStringLiteral("ListView1"))->setFocus(Qt::TabFocusReason);

    QStringList names;
    for (qsizetype i = 0; i < visited.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        names << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(names, visited);
}

void TestForm1::hiddenOptions_areOutOfReach()
{
    Started s;
    s.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(s.form.get()));
    for (const char* name : {"Frame2", "Option1", "Option2"}) {
        auto* control = s.control<QWidget>(name);
        QVERIFY(!control->isVisible());
        // The controls are both hidden and reported invisible to screen readers.
        QVERIFY(QAccessible::queryAccessibleInterface(control)->state().invisible);
    }
    // The names are gathered from the whole window tree, so the visible frame's name must be found
    // while none of the hidden frame's names are.
    const QStringList shown = namesShown(QAccessible::queryAccessibleInterface(s.form.get()));
    QVERIFY2(shown.contains(QStringLiteral("Compression Method")), qPrintable(shown.join('|')));
    for (const char* hidden : {"Reduction Options", "Acrobat Installed", "Acrobat Not Installed"})
        QVERIFY2(!shown.contains(QLatin1String(hidden)), hidden);
}

void TestForm1::accessibleNames()
{
    Started s;
    const auto name = [](QWidget* widget) {
        return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
    };
    QCOMPARE(name(s.control<QWidget>("ListView1")), QStringLiteral("Job list"));
    QCOMPARE(name(s.control<QWidget>("PushButton6")), QStringLiteral("Compression method help"));
    QCOMPARE(name(s.form->resultsWindow().findChild<QWidget*>(QStringLiteral("PushButton7"))),
             QStringLiteral("Choose output folder"));
    // Buttons with words say them.
    QCOMPARE(name(s.control<QWidget>("PushButton2")), QStringLiteral("Start Reducing"));

    // The preset list is labelled by its frame. (On Linux, Qt gives a
    // closed list's shown entry as its name and the label as a relation.)
    auto* presets = s.control<QWidget>("Combo1");
    // The list's accessible name is set to its frame's title, and a Label relation points back at
    // that frame.
    QCOMPARE(presets->accessibleName(), QStringLiteral("Compression Method"));
    QStringList labels;
    for (const auto& relation :
         QAccessible::queryAccessibleInterface(presets)->relations(QAccessible::Label))
        labels << relation.first->text(QAccessible::Name);
    QCOMPARE(labels, QStringList{QStringLiteral("Compression Method")});
    Form2& results = s.form->resultsWindow();
    QCOMPARE(name(results.findChild<QWidget*>(QStringLiteral("ListView1"))),
             QStringLiteral("Results"));
    QCOMPARE(name(results.findChild<QWidget*>(QStringLiteral("Text1"))),
             QStringLiteral("Save File(s) To This Folder"));

    // The bar's name is what it shows; at rest it shows nothing.
    auto* bar = s.control<QProgressBar>("ProgressBar1");
    QCOMPARE(bar->text(), QString());
    // Whatever the bar shows at rest, its accessible name is "Progress".
    QCOMPARE(name(bar), QStringLiteral("Progress"));
}

void TestForm1::windows_haveNamesAndRolesOfTheirOwn()
{
    Started s;
    QAccessibleInterface* main = QAccessible::queryAccessibleInterface(s.form.get());
    QAccessibleInterface* results = QAccessible::queryAccessibleInterface(&s.form->resultsWindow());
    // Both windows are announced as windows, each with its own name, though their titles are the
    // same.
    QCOMPARE(main->role(), QAccessible::Window);
    QCOMPARE(results->role(), QAccessible::Window);
    QCOMPARE(main->text(QAccessible::Name), QStringLiteral("Tollhaven: files to reduce"));
    QCOMPARE(results->text(QAccessible::Name), QStringLiteral("Tollhaven: results"));
    // Both still carry the program's name as their title.
    QCOMPARE(s.form->windowTitle(), QStringLiteral("Tollhaven"));
    QCOMPARE(s.form->resultsWindow().windowTitle(), QStringLiteral("Tollhaven"));
}

void TestForm1::enter_pressesTheFocusedButton_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter on the number pad") << int(Qt::Key_Enter);
}

void TestForm1::enter_pressesTheFocusedButton()
{
    QFETCH(int, key);
    Started s;
    s.form->show();
    QApplication::setActiveWindow(s.form.get());
    QVERIFY(QTest::qWaitForWindowActive(s.form.get()));
    auto* help = s.control<QPushButton>("PushButton6");
    // The help button gets focus as if reached by Tab, and each Enter key must press it and show
    // the help text.
    help->setFocus(Qt::TabFocusReason);
    QTest::keyClick(help, Qt::Key(key));
    QCOMPARE(s.platform.messageBoxes.size(), 1);
    QVERIFY(s.platform.messageBoxes[0].text.startsWith(QStringLiteral("What each compression method")));

    // The results window's buttons take Enter too.
    auto* back = s.form->resultsWindow().findChild<QPushButton*>(QStringLiteral("PushButton8"));
    // The results window is not shown here; the spy counts clicks from a key sent straight to its
    // button.
    QSignalSpy pressed(back, &QPushButton::clicked);
    QTest::keyClick(back, Qt::Key(key));
    QCOMPARE(pressed.count(), 1);
}

void TestForm1::enter_elsewhere_pressesTheWindowsMainButton()
{
    Started s;
    s.form->show();
    QApplication::setActiveWindow(s.form.get());
    QVERIFY(QTest::qWaitForWindowActive(s.form.get()));
    // From the list, Enter starts the run: here, with nothing to run.
    QTest::keyClick(s.control<QWidget>("ListView1"), Qt::Key_Return);
    QCOMPARE(s.platform.messageBoxes.size(), 1);
    QCOMPARE(s.platform.messageBoxes[0].text, QStringLiteral("No files added."));

    // From the folder text, Enter saves: here, into no folder at all.
    Form2& results = s.form->resultsWindow();
    results.show();
    auto* folder = results.findChild<QLineEdit*>(QStringLiteral("Text1"));
    folder->clear();
    // KeypadModifier marks this as the number-pad Enter; with the folder text empty, saving
    // reports a missing folder.
    QTest::keyClick(folder, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(s.platform.messageBoxes.size(), 2);
    QCOMPARE(s.platform.messageBoxes[1].text,
             QStringLiteral("Folder does not exist. Please select another folder."));
}

void TestForm1::presets_explainThemselves()
{
    Started s;
    auto* presets = s.control<QComboBox>("Combo1");
    // The list's texts stay; each says what it does to images and what for.
    const QStringList shown{"Default", "Screen", "eBook", "Printer", "Prepress",
                            "Own settings\u2026"};
    const QStringList said{"as they are", "72 dpi", "150 dpi", "300 dpi", "colour",
                           "on top of a preset"};
    QCOMPARE(presets->count(), shown.size());
    for (int i = 0; i < presets->count(); ++i) {
        QCOMPARE(presets->itemText(i), shown[i]);
        const QString tip = presets->itemData(i, Qt::ToolTipRole).toString();
        QVERIFY2(tip.contains(said[i]), qPrintable(tip));
    }
    // The closed list tells what its method does, and the choice is stored as
    // before.
    QCOMPARE(presets->toolTip(), presets->itemData(0, Qt::ToolTipRole).toString());
    presets->setCurrentIndex(2);
    QCOMPARE(presets->toolTip(), presets->itemData(2, Qt::ToolTipRole).toString());
    // Choosing an index stores it at once, as its number in text.
    QCOMPARE(s.stored(QStringLiteral("Combo1")), QStringLiteral("2"));
}

void TestForm1::ghostscript_missingIsToldAtStartAndAtStart_data()
{
    // staged puts a ps/gs file in the program folder; onPath links the system's gs into a folder
    // that becomes the whole PATH.
    QTest::addColumn<bool>("staged");
    QTest::addColumn<bool>("onPath");
    QTest::newRow("neither staged nor on PATH") << false << false;
    QTest::newRow("on PATH") << false << true;
    QTest::newRow("staged") << true << false;
}

void TestForm1::ghostscript_missingIsToldAtStartAndAtStart()
{
    QFETCH(bool, staged);
    QFETCH(bool, onPath);
    TreeMaker program;
    TreeMaker bin;
    if (staged)
        program.make({"ps/gs"});
    if (onPath)
        QVERIFY(QFile::link(SystemGhostscript(), bin.path(QStringLiteral("gs"))));
    // PATH holds only the bin folder while the test runs, so no other gs on the system can be
    // found.
    const PathSetting path(QFile::encodeName(bin.path()));
    const bool missing = !staged && !onPath;

    // A message box is shown during start-up only when gs is neither staged nor on PATH.
    Started s(program.path());
    QCOMPARE(s.platform.messageBoxes.size(), missing ? 1 : 0);
    if (!missing)
        return;
    const auto& box = s.platform.messageBoxes[0];
    QCOMPARE(box.text, NoGhostscriptMessage());
    QVERIFY(box.text.contains(QStringLiteral("Ghostscript")));
    QVERIFY(box.text.contains(QStringLiteral("apt install ghostscript")));
    QCOMPARE(box.title, QStringLiteral("Tollhaven"));
    QCOMPARE(box.icon, Platform::Icon::Warning);

    // "Start Reducing" tells the same and runs nothing.
    s.form->jobList().AddJob(program.make({"a.pdf"}));
    s.click("PushButton2");
    QCOMPARE(s.platform.messageBoxes.size(), 2);
    QCOMPARE(s.platform.messageBoxes[1].text, NoGhostscriptMessage());
    QVERIFY(!s.form->reductionEngine().isRunning());
    QCOMPARE(s.control<QPushButton>("PushButton2")->text(), QStringLiteral("&Start Reducing"));
}

void TestForm1::ghostscript_onPath_isStagedIntoTheRun()
{
    TreeMaker temp;
    // TEMP points at a folder removed with the test, and the guard unsets it again on any return.
    qputenv("TEMP", QFile::encodeName(temp.path()));
    const auto restore = qScopeGuard([] { qunsetenv("TEMP"); });
    const Unconfined unconfined;
    // The system's Ghostscript behind a script that notes each start.
    TreeMaker bin;
    const QString log = temp.path(QStringLiteral("gs.log"));
    // The script adds a line to the log each time it starts and then becomes the real gs with the
    // same arguments, so the run still produces results.
    WriteFile(bin.path(QStringLiteral("gs")),
              "#!/bin/sh\necho started >> '" + QFile::encodeName(log) + "'\nexec '"
                  + QFile::encodeName(SystemGhostscript()) + "' \"$@\"\n",
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const PathSetting path(QFile::encodeName(bin.path()));
    // Installed: the helper, but no ps/ of its own.
    const FakeProgramFolder program;
    // Removing ps/ leaves the gs on PATH as the only one the run can use.
    QVERIFY(QDir(program.path(QStringLiteral("ps"))).removeRecursively());
    const QString input = program.path(QStringLiteral("a.pdf"));
    MakePlainPdf(input, 2);

    Started s(program.path());
    s.form->jobList().AddJob(input);
    QSignalSpy done(&s.form->reductionEngine(), &ReductionEngine::runFinished);
    s.click("PushButton2");
    QVERIFY(done.wait(120000));
    // One job gives one start of gs, so the log has exactly one line.
    QCOMPARE(ReadFile(log), QByteArray("started\n"));
    QCOMPARE(s.form->resultsWindow().resultCount(), 1);
    QVERIFY(s.platform.messageBoxes.isEmpty());
}

void TestForm1::terminationSignal_stopsTheRunAndEndsTheProgram_data()
{
    AddTerminationSignalRows();
}

void TestForm1::terminationSignal_stopsTheRunAndEndsTheProgram()
{
    QFETCH(int, signalNumber);
    TreeMaker temp;
    qputenv("TEMP", QFile::encodeName(temp.path()));
    const auto restore = qScopeGuard([] { qunsetenv("TEMP"); });
    const Unconfined unconfined;
    // A Ghostscript that notes its process and never ends.
    const QString pids = temp.path(QStringLiteral("gs.pids"));
    // The shell writes its own process number, then exec replaces it with sleep under the same
    // number, so the recorded number is the process left running.
    const FakeProgramFolder program("echo $$ >> '" + QFile::encodeName(pids) + "'\nexec sleep 300");
    TreeMaker inputs;
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf"})
        MakePlainPdf(inputs.path(QLatin1String(name)), 1);

    Started s(program.path());
    TerminationSignals termination;
    // The form's end-on-signal slot is connected by hand here, as the program would do.
    QObject::connect(&termination, &TerminationSignals::terminationRequested, s.form.get(),
                     &Form1::endProgramOnSignal);
    s.form->show();
    s.form->jobList().AddJobs({inputs.path("a.pdf"), inputs.path("b.pdf"), inputs.path("c.pdf")});
    // The settings are copied, changed to two jobs at once, and written back, so the third file
    // waits in the queue.
    ReductionEngine::Settings settings = s.form->reductionEngine().settings();
    settings.jobs = 2;
    s.form->reductionEngine().setSettings(settings);
    s.click("PushButton2");
    // Two recorded numbers mean two gs processes are running and the run folder is in use.
    QTRY_COMPARE_WITH_TIMEOUT(ReadFile(pids).count('\n'), 2, 30000);
    const QString runFolder = s.form->reductionEngine().runFolder();
    QVERIFY(QFileInfo::exists(runFolder));

    QCOMPARE(::raise(signalNumber), 0);
    // The signal has to reach the form through the event loop, which QTRY keeps running while it
    // polls.
    QTRY_COMPARE_WITH_TIMEOUT(s.platform.endProgramCalls, 1, 10000);

    QVERIFY(!s.form->reductionEngine().isRunning());
    for (const QByteArray& pid : ReadFile(pids).trimmed().split('\n'))
        QTRY_VERIFY_WITH_TIMEOUT(!processAlive(pid), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(runFolder), 10000);
    // No third job was started, and nothing asked anything on the way out.
    QCOMPARE(ReadFile(pids).count('\n'), 2);
    QVERIFY(s.platform.messageBoxes.isEmpty());
}

void TestForm1::terminationSignal_withResultsNeverSaved_endsWithoutAsking_data()
{
    AddTerminationSignalRows();
}

void TestForm1::terminationSignal_withResultsNeverSaved_endsWithoutAsking()
{
    // Closing the results window would ask before throwing them away; the
    // system's request to end cannot be answered, so nothing asks.
    QFETCH(int, signalNumber);
    TreeMaker temp;
    qputenv("TEMP", QFile::encodeName(temp.path()));
    const auto restore = qScopeGuard([] { qunsetenv("TEMP"); });
    // The system's Ghostscript, which a confined one may run.
    const FakeProgramFolder program;
    // The staged script runs whatever gs is found on PATH with the same arguments.
    program.writeExecutable(QStringLiteral("ps/gs"), "#!/bin/sh\nexec gs \"$@\"\n");
    TreeMaker inputs;
    MakePlainPdf(inputs.path(QStringLiteral("a.pdf")), 1);

    Started s(program.path());
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, s.form.get(),
                     &Form1::endProgramOnSignal);
    s.form->show();
    s.form->jobList().AddJob(inputs.path(QStringLiteral("a.pdf")));
    QSignalSpy done(&s.form->reductionEngine(), &ReductionEngine::runFinished);
    s.click("PushButton2");
    QVERIFY(done.wait(120000));
    Form2& results = s.form->resultsWindow();
    QTRY_VERIFY_WITH_TIMEOUT(results.isVisible(), 10000);
    // One result is held but was never saved, which is the case where closing the results window
    // would ask.
    QCOMPARE(results.unsavedCount(), 1);
    // The first entry of mColFiles is where the unsaved result is held; ending on the signal must
    // remove it.
    const QString holding = results.mColFiles.first();
    QVERIFY(QFileInfo::exists(holding));

    QCOMPARE(::raise(signalNumber), 0);
    QTRY_COMPARE_WITH_TIMEOUT(s.platform.endProgramCalls, 1, 10000);

    QVERIFY(s.platform.messageBoxes.isEmpty());
    QVERIFY(!QFileInfo::exists(holding));
}

void TestForm1::startUp_withNoSettings()
{
    Started s;
    QVERIFY(s.platform.messageBoxes.isEmpty());

    auto* list = s.control<QTreeWidget>("ListView1");
    QCOMPARE(list->columnCount(), 1);
    QCOMPARE(list->headerItem()->text(0), QStringLiteral("PDF File(s)"));
    // 467 pixels is Twips(7000).
    QCOMPARE(list->columnWidth(0), 467);
    QCOMPARE(list->topLevelItemCount(), 0);

    auto* combo = s.control<QComboBox>("Combo1");
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    QCOMPARE(items, (QStringList{"Default", "Screen", "eBook", "Printer", "Prepress",
                                 "Own settings\u2026"}));
    // With no settings, the first preset is chosen, Option2 is checked and the pointer is the
    // default one.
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
    QTest::newRow("5, own settings") << "5" << 5 << "";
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
    // The preset is stored before the form is built, since the form reads it during construction.
    settings.preset(QStringLiteral("Combo1"), stored);
    QTemporaryDir folder;
    FakePlatform platform;
    Session formSession(folder.path());
    // The form is built directly here, without the fixture, so its own platform records what
    // start-up reports.
    Form1 form(platform, formSession);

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
    // Own settings restored are not asked for again.
    QVERIFY(platform.ownSettingsShown.isEmpty());
}

void TestForm1::fitUnder_isStoredAndRestored_data()
{
    QTest::addColumn<bool>("checked");
    QTest::addColumn<double>("megabytes");
    QTest::newRow("checked, 2.5 MB") << true << 2.5;
    QTest::newRow("not checked, 25 MB") << false << 25.0;
}

void TestForm1::fitUnder_isStoredAndRestored()
{
    QFETCH(bool, checked);
    QFETCH(double, megabytes);
    Started s;
    auto* fit = s.control<QCheckBox>("Check1");
    auto* size = s.control<QDoubleSpinBox>("SpinBox1");
    // Off, at 10 MB, at first; the size waits for the box.
    QVERIFY(!fit->isChecked());
    QCOMPARE(size->value(), 10.0);
    QVERIFY(!size->isEnabled());
    fit->click();
    QVERIFY(size->isEnabled());
    // The size can only be set while the box is checked; in the unchecked row the box is cleared
    // afterwards, yet the size stays stored.
    size->setValue(megabytes);
    if (!checked)
        fit->click();
    // TruthText gives the stored text for a checked or unchecked box.
    QCOMPARE(s.stored(QStringLiteral("Check1")), SettingsStore::TruthText(checked));
    QCOMPARE(s.stored(QStringLiteral("SpinBox1")), QString::number(megabytes));

    // The next start shows them again.
    QTemporaryDir folder;
    FakePlatform platform;
    Session formSession(folder.path());
    // A second form built in the same test reads what the first stored; the size is enabled only
    // when the box is checked.
    Form1 form(platform, formSession);
    QCOMPARE(form.findChild<QCheckBox*>(QStringLiteral("Check1"))->isChecked(), checked);
    auto* restored = form.findChild<QDoubleSpinBox*>(QStringLiteral("SpinBox1"));
    QCOMPARE(restored->value(), megabytes);
    QCOMPARE(restored->isEnabled(), checked);
    QVERIFY(platform.messageBoxes.isEmpty());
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
    // Were the button face white, the recolouring could not be told apart from the white design.
    QVERIFY(buttonFace != QColor(Qt::white));
    for (QWidget* widget : {static_cast<QWidget*>(s.form.get()), s.control<QWidget>("Frame1"),
                            s.control<QWidget>("Frame2"), s.control<QWidget>("Option1"),
                            s.control<QWidget>("Option2")})
        QCOMPARE(background(widget), buttonFace);
    // The file x/o.cjs below the program folder becomes the stylesheet word for word.
    QCOMPARE(s.form->styleSheet(), QStringLiteral("QPushButton { border-radius: 4px; }"));
    QVERIFY(s.platform.messageBoxes.isEmpty());
}

void TestForm1::handCursor_loadedFromProgramFolder()
{
    {
        // The inner braces end the first fixture before the second is built.
        Started built(QStringLiteral(TOLLHAVEN_BUILD_PROGRAM_FOLDER));
        const QCursor& hand = built.form->mousePointer().customCursor();
        QCOMPARE(hand.shape(), Qt::BitmapCursor);
        // The cursor from the built program folder is a bitmap with its hot spot at (12, 2);
        // without that file the hand shape stands in.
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
        // Moving over the bare window first sets the default pointer, so each button shows its own
        // change.
        moveMouseOver(s.form.get());
        QCOMPARE(pointer.value(), MousePointer::Default);
        moveMouseOver(s.control<QWidget>(button));
        QCOMPARE(pointer.value(), MousePointer::Custom);
        // With no cursor file the custom pointer falls back to the pointing hand, so that is the
        // shape the window shows.
        QCOMPARE(s.form->cursor().shape(), Qt::PointingHandCursor);
    }
    moveMouseOver(s.control<QWidget>("Frame1"));
    QCOMPARE(pointer.value(), MousePointer::Default);
    QCOMPARE(s.form->cursor().shape(), Qt::ArrowCursor);
}

void TestForm1::pointerRule_neverReplacesBusyPointer()
{
    Started s;
    // While the busy pointer is set, no mouse move over buttons, frames or the window changes it,
    // and the window shows the wait cursor.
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
    // Closing succeeds and asks the platform to end the program exactly once.
    QVERIFY(s.form->close());
    QCOMPARE(s.platform.endProgramCalls, 1);
}

QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
