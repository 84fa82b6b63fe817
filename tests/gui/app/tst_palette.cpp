// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Form1.h"
#include "joblist/JobList.h"
#include "reduce/Job.h"
#include "results/Form2.h"
#include "support/MainWindowFixture.h"

#include <QApplication>
#include <QGroupBox>
#include <QHash>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionGroupBox>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <algorithm>
#include <cmath>

namespace {

// Relative luminance and contrast ratio as the web's accessibility
// guidelines define them; 4.5 is their floor for ordinary text.
double luminance(QColor colour)
{
    const auto channel
        = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    // The three weights add up to 1, so white comes to 1 and black to 0. Under a dark palette,
    // Base (30, 30, 30) comes to about 0.013 and the text colour (235, 235, 235) to about 0.83.
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF())
           + 0.0722 * channel(colour.blueF());
}

double contrast(QColor a, QColor b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The most common colour in a part of an image: what its text lies on.
QRgb backgroundOf(const QImage& image, const QRect& part)
{
    // Both edges are inclusive: QRect::bottom() and right() are the last row and column inside the
    // rectangle. The part must lie within the image.
    QHash<QRgb, int> counts;
    for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x <= part.right(); ++x)
            ++counts[image.pixel(x, y)];
    // An empty part leaves the counts empty and gives 0. When two colours tie, the one QHash
    // happens to visit first wins.
    QRgb background = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            background = it.key();
        }
    }
    return background;
}

// The contrast of the text drawn in a part of an image: its most common
// colour is the background, and the glyphs' cores are the pixels that stand
// out from it most.
double textContrast(const QImage& image, const QRect& part)
{
    // Every distinct colour in the part is weighed against the background, and only the strongest
    // contrast is kept. Anti-aliased edge pixels, which contrast less, therefore do not pull the
    // result down. A single stray pixel of any colour can still raise it.
    QHash<QRgb, int> counts;
    for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x <= part.right(); ++x)
            ++counts[image.pixel(x, y)];
    const QRgb background = backgroundOf(image, part);
    // Starting at 1 means a part with no text, all one colour, scores 1 and fails the 4.5 floor.
    double best = 1.0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, contrast(QColor(background), QColor(it.key())));
    return best;
}

// Only these roles are set. Every other role keeps the value a default-constructed QPalette gives
// it.
QPalette darkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(45, 45, 45));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::AlternateBase, QColor(45, 45, 45));
    dark.setColor(QPalette::Text, QColor(235, 235, 235));
    dark.setColor(QPalette::Button, QColor(53, 53, 53));
    dark.setColor(QPalette::ButtonText, QColor(235, 235, 235));
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(QPalette::HighlightedText, Qt::black);
    dark.setColor(QPalette::ToolTipBase, QColor(60, 60, 60));
    dark.setColor(QPalette::ToolTipText, QColor(235, 235, 235));
    return dark;
}

template <typename T>
T* child(const QWidget* window, const char* name)
{
    // findChild searches all descendants by object name and gives null when no child has that
    // name. The callers below use the result without checking.
    return window->findChild<T*>(QLatin1String(name));
}

// Item rectangles are in viewport coordinates, so the viewport is grabbed rather than the tree
// itself. The part is narrowed to column 0's width so only the first column's text is measured.
// The list needs at least one top-level item.
double rowContrast(QTreeWidget* list)
{
    const QRect row = list->visualItemRect(list->topLevelItem(0));
    const QRect text(row.left(), row.top(), list->columnWidth(0), row.height());
    return textContrast(list->viewport()->grab().toImage(), text);
}

// How a control looks: the contrast of its text, and how light what it lies
// on is.
struct Look
{
    double contrast;
    double background;
};

// A null part, the default, stands for the whole control less 3 pixels on every side, which keeps
// its frame out of the count.
Look lookOf(QWidget* control, QRect part = QRect())
{
    const QImage image = control->grab().toImage();
    if (part.isNull())
        part = control->rect().adjusted(3, 3, -3, -3);
    return {textContrast(image, part), luminance(QColor(backgroundOf(image, part)))};
}

} // namespace

class TestPalette : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void text_standsOutFromItsBackground_data();
    void text_standsOutFromItsBackground();
};

void TestPalette::initTestCase()
{
    // Fusion draws with the application palette, so the colours grabbed below follow the palette
    // each row sets.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

void TestPalette::text_standsOutFromItsBackground_data()
{
    // Four rows: each palette, with and without the skin.
    QTest::addColumn<bool>("dark");
    QTest::addColumn<bool>("skin");
    QTest::newRow("light, skin") << false << true;
    QTest::newRow("light, no skin") << false << false;
    QTest::newRow("dark, skin") << true << true;
    QTest::newRow("dark, no skin") << true << false;
}

void TestPalette::text_standsOutFromItsBackground()
{
    QFETCH(bool, dark);
    QFETCH(bool, skin);
    // The light rows use the style's own standard palette.
    QApplication::setPalette(dark ? darkPalette() : QApplication::style()->standardPalette());
    QTemporaryDir bare;
    // Without the skin, the fixture is given an empty temporary folder in place of the build's
    // program folder.
    MainWindowFixture w(skin ? QStringLiteral(TOLLHAVEN_BUILD_PROGRAM_FOLDER) : bare.path());
    w.form->jobList().AddJob(QStringLiteral("/docs/Annual Report.pdf"));
    Form2& results = w.form->resultsWindow();
    // The run is begun and one result is set so that the results list has a row for rowContrast to
    // measure.
    results.beginRun({QStringLiteral("/docs/Annual Report.pdf")});
    JobResult result;
    result.index = 0;
    result.input = QStringLiteral("/docs/Annual Report.pdf");
    result.outcome = JobOutcome::Reduced;
    result.sizeBefore = 2000000;
    result.sizeAfter = 500000;
    results.setJobResult(result);
    w.form->show();
    results.show();
    // Grabs taken before the window is exposed could capture controls that are not yet laid out.
    QVERIFY(QTest::qWaitForWindowExposed(&results));

    QMap<QString, double> contrasts;
    contrasts[QStringLiteral("job list")] = rowContrast(w.control<QTreeWidget>("ListView1"));
    contrasts[QStringLiteral("results list")]
        = rowContrast(child<QTreeWidget>(&results, "ListView1"));
    QHeaderView* header = child<QTreeWidget>(&results, "ListView1")->header();
    contrasts[QStringLiteral("results header")] = textContrast(
        header->grab().toImage(), QRect(2, 2, header->sectionSize(0) - 4, header->height() - 4));
    auto* folder = child<QLineEdit>(&results, "Text1");
    // The field is given text because an empty field scores 1.
    folder->setText(QStringLiteral("/home/me/Reduced/"));
    contrasts[QStringLiteral("output folder")]
        = textContrast(folder->grab().toImage(), folder->rect().adjusted(3, 3, -3, -3));
    auto* frame = w.control<QGroupBox>("Frame1");
    // The option is filled in the way the group box fills it for painting, so the style places the
    // label where it is drawn.
    QStyleOptionGroupBox box;
    box.initFrom(frame);
    box.text = frame->title();
    box.textAlignment = frame->alignment();
    box.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    const QRect title = frame->style()->subControlRect(QStyle::CC_GroupBox, &box,
                                                       QStyle::SC_GroupBoxLabel, frame);
    contrasts[QStringLiteral("method frame title")]
        = textContrast(frame->grab().toImage(), title.intersected(frame->rect()));

    // The controls the skin colours follow the palette, light or dark, with
    // the text colour that goes with each background.
    QMap<QString, Look> looks;
    // These keys repeat the first two in contrasts, so the loop below replaces those values with
    // the whole viewport's contrast.
    looks[QStringLiteral("job list")] = lookOf(w.control<QTreeWidget>("ListView1")->viewport());
    looks[QStringLiteral("results list")]
        = lookOf(child<QTreeWidget>(&results, "ListView1")->viewport());
    looks[QStringLiteral("add button")] = lookOf(w.control<QWidget>("PushButton1"));
    looks[QStringLiteral("start button")] = lookOf(w.control<QWidget>("PushButton2"));
    looks[QStringLiteral("save button")] = lookOf(child<QWidget>(&results, "PushButton6"));
    auto* naming = child<QRadioButton>(&results, "Option2");
    looks[QStringLiteral("naming option")]
        = lookOf(naming, naming->rect().adjusted(naming->height(), 0, 0, 0));
    // The bar half done: its text crosses from the part done to the rest.
    auto* bar = w.control<QProgressBar>("ProgressBar1");
    // With a 0 to 100 range this sets 50, so the filled part ends near the middle of the bar.
    bar->setValue((bar->minimum() + bar->maximum()) / 2);
    bar->setFormat(QStringLiteral("Processing 1 of 2: Annual Report.pdf"));
    const QRect inside = bar->rect().adjusted(4, 4, -4, -4);
    const int middle = bar->width() / 2;
    looks[QStringLiteral("bar, part done")]
        = lookOf(bar, QRect(QPoint(inside.left(), inside.top()), QPoint(middle - 3, inside.bottom())));
    looks[QStringLiteral("bar, the rest")]
        = lookOf(bar, QRect(QPoint(middle + 3, inside.top()), inside.bottomRight()));
    for (auto it = looks.cbegin(); it != looks.cend(); ++it) {
        contrasts[it.key()] = it.value().contrast;
        // Under a dark palette nothing stays light.
        if (dark)
            QVERIFY2(it.value().background < 0.2,
                     qPrintable(QStringLiteral("%1 is light: %2")
                                    .arg(it.key())
                                    .arg(it.value().background)));
    }

    // Every entry must reach 4.5, the ordinary-text floor. On failure the message names the
    // control and its ratio.
    for (auto it = contrasts.cbegin(); it != contrasts.cend(); ++it)
        QVERIFY2(it.value() >= 4.5,
                 qPrintable(QStringLiteral("%1: %2").arg(it.key()).arg(it.value())));
}

QTEST_MAIN(TestPalette)
#include "tst_palette.moc"
