// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the sample PDF files that the program offers to new users: a brochure
// full of smooth colour pictures, a noisy greyscale scan of a letter and a
// report of text and vector charts. Every picture is computed here from a
// fixed seed, so each build draws the same pages.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QRadialGradient>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace {

constexpr double kPi = 3.14159265358979323846;

// A small generator with a fixed sequence for a given seed.
class Random final
{
public:
    // A zero state would stay zero under the shifts and xors of next, so a seed of 0 is replaced
    // by 1.
    explicit Random(std::uint32_t seed)
        : m_state(seed ? seed : 1u)
    {
    }

    // Each call xors the state with three shifted copies of itself. The same seed always gives the
    // same sequence, which keeps the sample files identical from build to build.
    std::uint32_t next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 17;
        m_state ^= m_state << 5;
        return m_state;
    }

    // In [0, 1).
    double fraction() { return (next() >> 8) * (1.0 / 16777216.0); }
    // This scales fraction into [low, high): between(0.2, 0.8) gives 0.2 up to just under 0.8.
    double between(double low, double high) { return low + (high - low) * fraction(); }
    // The product is truncated, so the result runs from 0 to n - 1; below(10) never gives 10.
    int below(int n) { return static_cast<int>(fraction() * n); }

private:
    std::uint32_t m_state;
};

int clampByte(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// Adds fine grain, as a photograph or a scanner shows it.
void addGrain(QImage& image, Random& random, int amplitude)
{
    // Each pixel gets one offset n from -amplitude to amplitude, added alike to red, green and
    // blue, so the grain changes brightness, not colour. With amplitude 3, span is 7 and r % 7 of
    // 0 to 6 gives -3 to 3; clampByte then keeps each channel within 0 to 255.
    const int span = 2 * amplitude + 1;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const std::uint32_t r = random.next();
            const int n = static_cast<int>(r % span) - amplitude;
            const QRgb p = line[x];
            line[x]
                = qRgb(clampByte(qRed(p) + n), clampByte(qGreen(p) + n), clampByte(qBlue(p) + n));
        }
    }
}

// A ridge line across the picture, made of a few sine waves.
QPainterPath ridge(Random& random, QSizeF size, double base, double height, double roughness)
{
    // The three phases are drawn first, so each call takes exactly three numbers from the
    // generator, whatever the size.
    const double phase1 = random.between(0, 2 * kPi);
    const double phase2 = random.between(0, 2 * kPi);
    const double phase3 = random.between(0, 2 * kPi);
    // The path starts at the bottom-left corner, runs along 201 crest points and returns down the
    // right edge, so closing it fills everything below the ridge.
    QPainterPath path(QPointF(0, size.height()));
    for (int i = 0; i <= 200; ++i) {
        const double x = size.width() * i / 200.0;
        const double t = x / size.width();
        // The wave factor lies between 0.15 - roughness and 0.95 + roughness, and the crest rises
        // that many times height above base. For the far hills, with height 0.28 of the picture
        // and roughness 0.03, the crest stands between about 0.034 and 0.27 of the picture above
        // the horizon.
        const double y = base
                         - height
                               * (0.55 + 0.25 * std::sin(2 * kPi * 1.3 * t + phase1)
                                  + 0.15 * std::sin(2 * kPi * 3.7 * t + phase2)
                                  + roughness * std::sin(2 * kPi * 11.0 * t + phase3));
        path.lineTo(x, y);
    }
    path.lineTo(size.width(), size.height());
    path.closeSubpath();
    return path;
}

struct Scene
{
    QColor skyTop;
    QColor skyLow;
    QColor sun;
    QColor farHills;
    QColor nearHills;
    QColor water; // transparent for a landscape without a lake or sea
};

// A landscape with sky, sun, hills and water: smooth tones that a reduced
// resolution hardly changes, which is what a brochure's photographs are like.
QImage landscape(int width, int height, const Scene& scene, std::uint32_t seed)
{
    // Every number comes from this one generator in a fixed order, so changing or reordering any
    // step changes all the later clouds, hills, sparkles and grain of the picture.
    Random random(seed);
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSizeF size(width, height);

    // The sky gradient ends at 0.7 of the height; below that, the fill keeps the lower sky colour.
    QLinearGradient sky(0, 0, 0, height * 0.7);
    sky.setColorAt(0, scene.skyTop);
    sky.setColorAt(1, scene.skyLow);
    painter.fillRect(image.rect(), sky);

    const QPointF sunAt(width * random.between(0.2, 0.8), height * random.between(0.2, 0.4));
    // The sun is solid out to 8% of a glow radius of 0.45 times the height, then fades to fully
    // transparent at that radius.
    QRadialGradient glow(sunAt, height * 0.45);
    glow.setColorAt(0, scene.sun);
    glow.setColorAt(0.08, scene.sun);
    QColor fade = scene.sun;
    fade.setAlpha(0);
    glow.setColorAt(1, fade);
    painter.fillRect(image.rect(), glow);

    for (int i = 0; i < 6; ++i) {
        // Soft clouds: wide, faint ellipses.
        QColor cloud(255, 255, 255, 40 + random.below(40));
        painter.setPen(Qt::NoPen);
        painter.setBrush(cloud);
        const double cw = width * random.between(0.15, 0.35);
        painter.drawEllipse(QPointF(width * random.fraction(), height * random.between(0.05, 0.3)),
                            cw, cw * 0.12);
    }

    // A fully transparent water colour marks a scene without water. The horizon then sits at 0.8
    // of the height instead of 0.62, and the near hills reach down to 0.98.
    const bool hasWater = scene.water.alpha() > 0;
    const double horizon = height * (hasWater ? 0.62 : 0.8);
    painter.setBrush(scene.farHills);
    painter.drawPath(ridge(random, size, horizon, height * 0.28, 0.03));
    QLinearGradient near(0, horizon - height * 0.2, 0, height);
    near.setColorAt(0, scene.nearHills);
    near.setColorAt(1, scene.nearHills.darker(180));
    painter.setBrush(near);
    painter.drawPath(ridge(random, size, hasWater ? horizon + height * 0.02 : height * 0.98,
                           height * 0.16, 0.05));

    if (hasWater) {
        QLinearGradient sea(0, horizon, 0, height);
        sea.setColorAt(0, scene.water.lighter(130));
        sea.setColorAt(1, scene.water.darker(160));
        painter.setBrush(sea);
        // The sea starts 0.03 of the height below the horizon, just under the near hills' base.
        // The rectangle's height runs past the bottom of the picture, and the image clips it.
        painter.drawRect(QRectF(0, horizon + height * 0.03, width, height));
        // The sun's path on the water.
        for (int i = 0; i < 40; ++i) {
            QColor sparkle = scene.sun;
            sparkle.setAlpha(60 + random.below(90));
            painter.setBrush(sparkle);
            // The strips step down the water in 40 rows of 3 units each. They widen toward the
            // viewer from 2% to about 7% of the width, each scaled by 0.5 to 1.5 and shifted up to
            // 20 units sideways around the sun's x.
            const double y = horizon + height * 0.04 + (height - horizon) * i / 40.0;
            const double w = width * (0.02 + 0.05 * i / 40.0) * random.between(0.5, 1.5);
            painter.drawRect(QRectF(sunAt.x() - w / 2 + random.between(-20, 20), y, w, 3));
        }
    }
    // The painter is ended before addGrain writes pixels directly through scanLine.
    painter.end();
    addGrain(image, random, 3);
    return image;
}

const char* const kTravelWords[]
    = {"coast",  "morning", "harbour", "quiet",  "light",   "walk",  "village", "view",
       "garden", "summer",  "water",   "path",   "cliffs",  "bay",   "stone",   "market",
       "guests", "rooms",   "table",   "season", "evening", "local", "island",  "shore"};
const char* const kBusinessWords[]
    = {"results", "quarter", "growth", "costs",  "plan",   "team",   "customer", "service",
       "report",  "figures", "level",  "year",   "demand", "supply", "region",   "target",
       "margin",  "sales",   "budget", "market", "review", "output", "orders",   "staff"};

// Sentences of words drawn from a vocabulary, for body text.
template <std::size_t N>
QString prose(Random& random, const char* const (&words)[N], int sentences)
{
    QStringList text;
    for (int s = 0; s < sentences; ++s) {
        QStringList sentence;
        // Sentences have 8 to 17 words. A comma follows word 5, then every seventh word while at
        // least two words follow it, counting from 0. A 17-word sentence gets commas after words 5
        // and 12; an 8-word sentence only after word 5.
        const int length = 8 + random.below(10);
        for (int w = 0; w < length; ++w)
            sentence << QLatin1String(words[random.below(static_cast<int>(N))]);
        for (int w = 5; w < length - 2; w += 7)
            sentence[w] += QLatin1Char(',');
        QString joined = sentence.join(QLatin1Char(' '));
        // Only the first letter is raised. N, the size of the vocabulary, is taken from the array
        // type.
        joined[0] = joined[0].toUpper();
        text << joined + QLatin1Char('.');
    }
    return text.join(QLatin1Char(' '));
}

QFont font(const char* family, double points, bool bold = false)
{
    QFont f{QString::fromLatin1(family)};
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// A PDF file being drawn, in units of 1/dpi inch inside its margins. The
// file is complete when the document goes.
struct Document
{
    Document(const QString& path, const QString& title, QPageSize::PageSizeId size, double marginMm,
             int dpi)
        : writer(path)
    {
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Tollhaven"));
        writer.setPageSize(QPageSize(size));
        writer.setPageMargins(QMarginsF(marginMm, marginMm, marginMm, marginMm),
                              QPageLayout::Millimeter);
        writer.setResolution(dpi);
        // Painting begins here, so the painter can be used as soon as the document exists.
        painter.begin(&writer);
    }

    QPdfWriter writer;
    // The painter is declared after the writer, so it is destroyed first and ends painting while
    // the writer still exists; declaring them the other way round would reverse that order.
    QPainter painter;
};

void writeBrochure(const QString& path)
{
    Document brochure(path, QStringLiteral("Coastal Retreats - Brochure"), QPageSize::A4, 15, 300);
    QPainter& painter = brochure.painter;
    // The viewport is the page inside its margins, in 1/300-inch dots; every position in the
    // brochure is derived from it.
    const QRect page = painter.viewport();
    // The brochure text draws its words from this generator in order. Each picture has its own
    // seed, so a landscape does not depend on the text drawn before it.
    Random random(20210831);

    // Each scene lists the sky top, lower sky, sun, far hills, near hills and water. The second
    // and fourth scenes have transparent water, so their land reaches the bottom.
    const Scene scenes[] = {
        {QColor(40, 70, 140), QColor(250, 170, 110), QColor(255, 230, 170), QColor(90, 80, 120),
         QColor(40, 60, 50), QColor(40, 80, 120)},
        {QColor(90, 150, 220), QColor(200, 230, 250), QColor(255, 255, 230), QColor(110, 140, 160),
         QColor(50, 110, 50), QColor(0, 0, 0, 0)},
        {QColor(70, 120, 200), QColor(220, 235, 245), QColor(255, 250, 220), QColor(120, 150, 170),
         QColor(70, 120, 60), QColor(30, 110, 140)},
        {QColor(60, 40, 90), QColor(240, 140, 90), QColor(255, 210, 150), QColor(120, 70, 90),
         QColor(70, 50, 40), QColor(0, 0, 0, 0)},
        {QColor(110, 170, 230), QColor(235, 240, 250), QColor(255, 255, 240), QColor(150, 160, 180),
         QColor(180, 160, 110), QColor(40, 130, 160)},
    };

    // Cover: one large picture at about 300 dots per inch, title and text.
    const QRect cover(page.left(), page.top(), page.width(), page.width() * 2 / 3);
    // The 1800 by 1200 pixels match the cover's 3:2 shape: the page width by two thirds of it.
    painter.drawImage(cover, landscape(1800, 1200, scenes[0], 1));
    painter.setFont(font("Arial", 30, true));
    painter.setPen(QColor(20, 50, 90));
    const QRect title(page.left(), cover.bottom() + 60, page.width(), 200);
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Coastal Retreats"));
    painter.setFont(font("Arial", 12));
    painter.setPen(Qt::black);
    painter.drawText(
        QRect(page.left(), title.bottom() + 40, page.width(), page.bottom() - title.bottom() - 40),
        Qt::TextWordWrap, prose(random, kTravelWords, 14));

    // Two pages of smaller pictures beside text.
    for (int sheet = 0; sheet < 2; ++sheet) {
        brochure.writer.newPage();
        // Pictures and text fill two columns 60 units apart. Picture i sits in column i and its
        // text in the other, and the second pair is placed pictureHeight + 300 below the first.
        const int pictureWidth = page.width() / 2 - 30;
        const int pictureHeight = pictureWidth * 3 / 4;
        for (int i = 0; i < 2; ++i) {
            const int top = page.top() + i * (pictureHeight + 300);
            const QRect picture(page.left() + (i % 2) * (page.width() / 2 + 30), top, pictureWidth,
                                pictureHeight);
            // Sheet 0 uses scenes 1 and 2 with seeds 10 and 11; sheet 1 uses scenes 3 and 4 with
            // seeds 12 and 13.
            painter.drawImage(picture, landscape(1000, 750, scenes[1 + sheet * 2 + i],
                                                 static_cast<std::uint32_t>(10 + sheet * 2 + i)));
            const QRect text(page.left() + ((i + 1) % 2) * (page.width() / 2 + 30), top,
                             pictureWidth, pictureHeight + 200);
            painter.setFont(font("Arial", 16, true));
            painter.setPen(QColor(20, 50, 90));
            // The heading box keeps the top 90 units of the text box and shows the first three
            // words of a one-sentence prose. The body text starts 110 units down.
            painter.drawText(text.adjusted(0, 0, 0, -text.height() + 90), Qt::AlignLeft,
                             prose(random, kTravelWords, 1).section(QLatin1Char(' '), 0, 2));
            painter.setFont(font("Arial", 11));
            painter.setPen(Qt::black);
            painter.drawText(text.adjusted(0, 110, 0, 0), Qt::TextWordWrap,
                             prose(random, kTravelWords, 7));
        }
        // A gradient band 500 units tall runs across the bottom of each of the two sheets.
        const QRect banner(page.left(), page.bottom() - 500, page.width(), 500);
        QLinearGradient band(banner.topLeft(), banner.topRight());
        band.setColorAt(0, QColor(20, 50, 90));
        band.setColorAt(1, QColor(60, 140, 170));
        painter.fillRect(banner, band);
        painter.setPen(Qt::white);
        painter.setFont(font("Arial", 14, true));
        painter.drawText(banner.adjusted(60, 0, -60, 0), Qt::AlignVCenter | Qt::TextWordWrap,
                         prose(random, kTravelWords, 2));
    }
}

void writeScannedLetter(const QString& path)
{
    // A letter-size sheet scanned at 300 dots per inch, drawn in units of
    // 1/200 inch.
    constexpr int dpi = 300;
    // 1700 by 2200 units of 1/200 inch make 8.5 by 11 inches. The image is therefore 2550 by 3300
    // pixels, and scaling by 1.5 lets all drawing use the 1/200-inch units.
    constexpr int width = 1700;
    constexpr int height = 2200;
    Random random(19700101);
    QImage sheet(width * dpi / 200, height * dpi / 200, QImage::Format_RGB32);
    {
        QPainter painter(&sheet);
        painter.scale(dpi / 200.0, dpi / 200.0);
        QLinearGradient lighting(0, 0, width, height);
        lighting.setColorAt(0, QColor(238, 238, 238));
        lighting.setColorAt(1, QColor(214, 214, 214));
        // The lighting is filled before the rotation, so the paper stays square while everything
        // printed on it is turned 0.6 degrees about the centre.
        painter.fillRect(sheet.rect(), lighting);
        // A scan is never quite straight.
        painter.translate(width / 2.0, height / 2.0);
        painter.rotate(0.6);
        painter.translate(-width / 2.0, -height / 2.0);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(QColor(40, 40, 40));

        QFont letterhead(QStringLiteral("Serif"));
        letterhead.setPixelSize(46);
        letterhead.setBold(true);
        painter.setFont(letterhead);
        painter.drawText(QRect(160, 150, 1380, 70), Qt::AlignCenter,
                         QStringLiteral("HARBOUR VIEW GUEST HOUSE"));
        painter.drawLine(160, 240, 1540, 240);

        QFont body(QStringLiteral("Serif"));
        body.setPixelSize(33);
        painter.setFont(body);
        painter.drawText(QRect(1100, 300, 440, 50), Qt::AlignRight, QStringLiteral("12 March"));
        painter.drawText(QRect(160, 380, 800, 200), Qt::AlignLeft,
                         QStringLiteral("Mrs A. Example\n4 Quay Street\nPort Ellery"));
        painter.drawText(QRect(160, 640, 1380, 50), Qt::AlignLeft, QStringLiteral("Dear Guest,"));
        painter.drawText(QRect(160, 720, 1380, 1000), Qt::TextWordWrap,
                         prose(random, kTravelWords, 16));
        painter.drawText(QRect(160, 1760, 600, 50), Qt::AlignLeft,
                         QStringLiteral("Yours sincerely,"));

        // A signature in ink.
        QPainterPath signature(QPointF(180, 1900));
        // The signature is 13 curves, each stepping 28 units to the right and pulled up and down
        // by random control points.
        for (int i = 1; i < 14; ++i)
            signature.cubicTo(QPointF(180 + i * 28 - 10, 1850 + random.between(-40, 40)),
                              QPointF(180 + i * 28 + 5, 1950 + random.between(-40, 40)),
                              QPointF(180 + i * 28, 1900 + random.between(-20, 20)));
        painter.setPen(QPen(QColor(30, 30, 70), 4));
        painter.drawPath(signature);

        // A coffee ring and a punched hole, as real scans bring along.
        painter.setPen(QPen(QColor(170, 160, 150, 120), 14));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QPointF(1320, 1980), 130, 125);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(60, 60, 60));
        // The hole sits halfway down at x 60, left of the 160-unit text margin.
        painter.drawEllipse(QPointF(60, height / 2.0), 28, 28);
    }
    // Sensor noise and dust, then grey as the scanner delivers it.
    addGrain(sheet, random, 9);
    // Dust is 3000 single pixels of a grey between 30 and 149 at random spots. It is set after the
    // grain, so the grain does not alter it.
    for (int i = 0; i < 3000; ++i) {
        const int x = random.below(sheet.width());
        const int y = random.below(sheet.height());
        const int tone = 30 + random.below(120);
        sheet.setPixel(x, y, qRgb(tone, tone, tone));
    }
    // Converting to Grayscale8 makes the image embedded in the PDF grey.
    const QImage scan = sheet.convertToFormat(QImage::Format_Grayscale8);

    // Drawing the 2550 by 3300 image into 1700 by 2200 units of a 200-dpi page without margins
    // fills the letter page at 300 pixels per inch.
    Document letter(path, QStringLiteral("Scanned letter"), QPageSize::Letter, 0, 200);
    letter.painter.drawImage(QRect(0, 0, width, height), scan);
}

// A bar chart of seeded figures, drawn with lines and rectangles.
void drawBarChart(QPainter& painter, QRect area, Random& random, const QString& caption)
{
    painter.setPen(QPen(Qt::black, 3));
    painter.drawLine(area.bottomLeft(), area.bottomRight());
    painter.drawLine(area.bottomLeft(), area.topLeft());
    painter.setPen(QPen(QColor(200, 200, 200), 1));
    for (int i = 1; i <= 5; ++i) {
        // Five grey rules divide the height into fifths; the top one lies level with the top of
        // the vertical axis.
        const int y = area.bottom() - area.height() * i / 5;
        painter.drawLine(area.left(), y, area.right(), y);
    }
    const int bars = 12;
    // Each of the 12 bars takes two thirds of its slot, starting a sixth of the slot in, with a
    // height of 20% to 95% of the area. The hue steps by 25 degrees, from 0 to 275.
    const int slot = area.width() / bars;
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < bars; ++i) {
        const int h = static_cast<int>(area.height() * random.between(0.2, 0.95));
        painter.setBrush(QColor::fromHsv((i * 25) % 360, 150, 200));
        painter.drawRect(area.left() + i * slot + slot / 6, area.bottom() - h, slot * 2 / 3, h);
    }
    painter.setPen(Qt::black);
    painter.setFont(font("Arial", 9));
    painter.drawText(QRect(area.left(), area.bottom() + 10, area.width(), 60), Qt::AlignCenter,
                     caption);
}

// A line chart with a few hundred points per series and a scatter of samples.
void drawLineChart(QPainter& painter, QRect area, Random& random)
{
    painter.setPen(QPen(Qt::black, 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area);
    painter.setPen(QPen(QColor(210, 210, 210), 1, Qt::DashLine));
    for (int i = 1; i < 10; ++i) {
        painter.drawLine(area.left() + area.width() * i / 10, area.top(),
                         area.left() + area.width() * i / 10, area.bottom());
        painter.drawLine(area.left(), area.top() + area.height() * i / 10, area.right(),
                         area.top() + area.height() * i / 10);
    }
    // Each of the three series is a random walk over 401 points, moving at most 0.03 per step and
    // held between 0.05 and 0.95. The series hues are 0, 120 and 240.
    for (int series = 0; series < 3; ++series) {
        QPainterPath line;
        double value = random.between(0.3, 0.7);
        for (int i = 0; i <= 400; ++i) {
            value = std::clamp(value + random.between(-0.03, 0.03), 0.05, 0.95);
            const QPointF at(area.left() + area.width() * i / 400.0,
                             area.bottom() - area.height() * value);
            if (i == 0)
                line.moveTo(at);
            else
                line.lineTo(at);
        }
        painter.setPen(QPen(QColor::fromHsv(series * 120, 220, 180), 4));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(line);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 40, 40, 140));
    for (int i = 0; i < 600; ++i) {
        const double x = random.fraction();
        // The 600 dots scatter up to 0.15 around the line y = 0.2 + 0.6 x, clamped to the range
        // 0.02 through 0.98.
        const double y = std::clamp(0.2 + 0.6 * x + random.between(-0.15, 0.15), 0.02, 0.98);
        painter.drawEllipse(
            QPointF(area.left() + area.width() * x, area.bottom() - area.height() * y), 6, 6);
    }
}

void drawTable(QPainter& painter, QRect area, Random& random)
{
    const int rows = 8;
    const int columns = 5;
    const int rowHeight = area.height() / rows;
    const int columnWidth = area.width() / columns;
    painter.setFont(font("Arial", 9));
    for (int r = 0; r < rows; ++r) {
        // Even rows are shaded, the header row among them.
        if (r % 2 == 0)
            painter.fillRect(area.left(), area.top() + r * rowHeight, area.width(), rowHeight,
                             QColor(235, 240, 248));
        for (int c = 0; c < columns; ++c) {
            const QRect cell(area.left() + c * columnWidth, area.top() + r * rowHeight, columnWidth,
                             rowHeight);
            painter.setPen(Qt::black);
            // Row 0 holds the headings Q1 to Q5 and takes no random number. Each of the other 35
            // cells draws one value from 100 to 9999, shown with one decimal.
            const QString text = r == 0 ? QStringLiteral("Q%1").arg(c + 1)
                                        : QString::number(random.between(100, 9999), 'f', 1);
            painter.drawText(cell.adjusted(10, 0, -10, 0), Qt::AlignRight | Qt::AlignVCenter, text);
        }
    }
    painter.setPen(QPen(Qt::black, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area);
}

void writeReport(const QString& path)
{
    Document report(path, QStringLiteral("Annual Report"), QPageSize::A4, 15, 300);
    QPainter& painter = report.painter;
    const QRect page = painter.viewport();
    // One generator is shared by the headings, prose, charts and tables in the order they are
    // drawn, so reordering any call changes the content of every later page.
    Random random(42);
    painter.setRenderHint(QPainter::Antialiasing);

    for (int sheet = 0; sheet < 8; ++sheet) {
        if (sheet > 0)
            report.writer.newPage();
        painter.setPen(QColor(20, 50, 90));
        painter.setFont(font("Arial", 20, true));
        // Sheet 0 carries the report title. Later sheets are numbered from 1 and titled with the
        // first four words of a sentence.
        painter.drawText(QRect(page.left(), page.top(), page.width(), 120), Qt::AlignLeft,
                         sheet == 0
                             ? QStringLiteral("Annual Report")
                             : QStringLiteral("%1. %2").arg(sheet).arg(
                                 prose(random, kBusinessWords, 1).section(QLatin1Char(' '), 0, 3)));
        painter.setPen(Qt::black);
        painter.setFont(font("Arial", 10));
        painter.drawText(QRect(page.left(), page.top() + 160, page.width(), 700), Qt::TextWordWrap,
                         prose(random, kBusinessWords, 12));
        // Below the heading, the page holds text at 160 units, charts 700 tall at 900, more text
        // at chartTop + 820 and a 560-unit table at chartTop + 1450.
        const int chartTop = page.top() + 900;
        const int half = page.width() / 2 - 40;
        drawBarChart(painter, QRect(page.left() + 60, chartTop, half - 60, 700), random,
                     QStringLiteral("Figure %1a").arg(sheet + 1));
        drawLineChart(painter, QRect(page.left() + half + 80, chartTop, half, 700), random);
        painter.setPen(Qt::black);
        painter.setFont(font("Arial", 10));
        painter.drawText(QRect(page.left(), chartTop + 820, page.width(), 600), Qt::TextWordWrap,
                         prose(random, kBusinessWords, 10));
        drawTable(painter, QRect(page.left(), chartTop + 1450, page.width(), 560), random);
        painter.setFont(font("Arial", 8));
        painter.drawText(QRect(page.left(), page.bottom() - 60, page.width(), 60), Qt::AlignRight,
                         QStringLiteral("Page %1 of 8").arg(sheet + 1));
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tollhaven-samples SAMPLES_FOLDER\n");
        return 2;
    }
    // The offscreen platform lets the samples be drawn without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    writeBrochure(folder.filePath(QStringLiteral("Brochure.pdf")));
    writeScannedLetter(folder.filePath(QStringLiteral("Scanned-Letter.pdf")));
    writeReport(folder.filePath(QStringLiteral("Annual-Report.pdf")));
    for (const char* name : {"Brochure.pdf", "Scanned-Letter.pdf", "Annual-Report.pdf"}) {
        // A file that was never written also reports size 0, so this check catches a missing
        // sample as well as an empty one.
        if (QFileInfo(folder.filePath(QLatin1String(name))).size() == 0) {
            std::fprintf(stderr, "cannot write %s\n", name);
            return 1;
        }
    }
    return 0;
}
