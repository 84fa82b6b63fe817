// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/TargetSearch.h"

#include "platform/FileSize.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A run's result a little under the target leaves room for what does not
// shrink with the images.
constexpr double kAim = 0.9;
// A result at least this close to the target is close enough.
constexpr double kCloseEnough = 0.85;
// Two resolutions closer than this are not worth a run between them.
constexpr double kSmallestStep = 1.2;
// The JPEG qualities tried in turn once images are at the floor.
constexpr int kQualities[] = {50, 25, 10};

int dpiOf(const QString& preset, const ImageSettings& images)
{
    return images.colourDpi > 0 ? images.colourDpi : PresetImageDpi(preset);
}

// The preset's own JPEG quality counts above any the search gives.
int qualityOf(const ImageSettings& images)
{
    return images.jpegQuality > 0 ? images.jpegQuality : 101;
}

bool sharper(const QString& preset, const TargetTry& a, const TargetTry& b)
{
    const int dpiA = dpiOf(preset, a.images);
    const int dpiB = dpiOf(preset, b.images);
    if (dpiA != dpiB)
        return dpiA > dpiB;
    return qualityOf(a.images) > qualityOf(b.images);
}

bool fits(const TargetTry& tried, qint64 target)
{
    return tried.size >= 0 && tried.size <= target;
}

ImageSettings withDpi(ImageSettings images, int dpi)
{
    images.colourDpi = images.greyDpi = dpi;
    return images;
}

} // namespace

int PresetImageDpi(const QString& preset)
{
    if (preset == QLatin1String("screen"))
        return 72;
    if (preset == QLatin1String("ebook"))
        return 150;
    return 300;
}

std::optional<ImageSettings> NextTargetTry(const QString& preset, const ImageSettings& own,
                                           qint64 target, const QList<TargetTry>& tries)
{
    if (tries.isEmpty())
        return own;
    const TargetTry& last = tries.last();
    if (tries.size() >= kTargetRuns || last.size < 0)
        return std::nullopt;

    const int best = ChooseTargetTry(preset, tries, target);
    if (fits(tries[best], target)) {
        // More quality, between the sharpest that fits and the least sharp
        // that did not, when the result is well under the target.
        const TargetTry& fit = tries[best];
        const int fitDpi = dpiOf(preset, fit.images);
        int missDpi = std::numeric_limits<int>::max();
        for (const TargetTry& tried : tries) {
            const int dpi = dpiOf(preset, tried.images);
            if (!fits(tried, target) && dpi > fitDpi)
                missDpi = std::min(missDpi, dpi);
        }
        if (missDpi == std::numeric_limits<int>::max() || double(fit.size) >= kCloseEnough * double(target)
            || double(missDpi) < kSmallestStep * double(fitDpi))
            return std::nullopt;
        return withDpi(fit.images, int(std::lround(std::sqrt(double(fitDpi) * double(missDpi)))));
    }

    const int dpi = dpiOf(preset, last.images);
    if (dpi > kTargetFloorDpi) {
        const double scale = std::sqrt(double(target) / double(last.size)) * kAim;
        return withDpi(last.images, std::clamp(int(double(dpi) * scale), kTargetFloorDpi, dpi - 1));
    }
    for (const int quality : kQualities) {
        if (quality < qualityOf(last.images)) {
            ImageSettings lower = withDpi(last.images, dpi);
            lower.jpegQuality = quality;
            return lower;
        }
    }
    return std::nullopt;
}

int ChooseTargetTry(const QString& preset, const QList<TargetTry>& tries, qint64 target)
{
    int best = -1;
    for (int i = 0; i < tries.size(); ++i) {
        const TargetTry& tried = tries[i];
        if (tried.size < 0)
            continue;
        if (best < 0) {
            best = i;
            continue;
        }
        const TargetTry& kept = tries[best];
        if (fits(tried, target) != fits(kept, target)) {
            if (fits(tried, target))
                best = i;
        } else if (fits(tried, target) ? sharper(preset, tried, kept) : tried.size < kept.size) {
            best = i;
        }
    }
    return best;
}

QString TargetMissedReason(qint64 target, qint64 smallest)
{
    return QCoreApplication::translate("TargetSearch", "could not fit under %1; smallest is %2")
        .arg(FormatFileSize(target), FormatFileSize(smallest));
}

qint64 ParseTargetSize(const QString& text)
{
    static const QString units = QStringLiteral("KMG");
    QString number = text;
    int shift = 0;
    const qsizetype unit = number.isEmpty() ? -1 : units.indexOf(number.back().toUpper());
    if (unit >= 0) {
        shift = 10 * int(unit + 1);
        number.chop(1);
    }
    // Digits with at most one decimal point: no sign, no exponent, no spaces.
    bool point = false;
    for (const QChar c : std::as_const(number)) {
        if (c == QLatin1Char('.') && !point)
            point = true;
        else if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    }
    bool ok = false;
    const double value = number.toDouble(&ok);
    const double bytes = value * double(qint64(1) << shift);
    // Up to a petabyte: no file this program reduces comes near it.
    if (!ok || !(bytes >= 1) || bytes > double(qint64(1) << 50))
        return -1;
    return qint64(std::llround(bytes));
}
