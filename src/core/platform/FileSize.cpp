// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileSize.h"

#include <QFile>

#include <cmath>

qint64 FileSize2(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened for reading counts as 0 bytes.
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.size();
}

namespace {

QString groupedWhole(double whole, const QLocale& locale)
{
    QLocale grouping = locale;
    // Group separators are forced on, whatever the locale's own options say.
    grouping.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    // The cast truncates toward zero, so callers pass a value that is already rounded.
    return grouping.toString(static_cast<qint64>(whole));
}

// "#,###": whole number, halves away from zero, grouped by threes.
QString formatWhole(double value, const QLocale& locale)
{
    return groupedWhole(std::round(value), locale);
}

// "#,###.##": at most two decimals, halves away from zero, trailing zeros
// dropped, the decimal separator always written.
QString formatTwoDecimals(double value, const QLocale& locale)
{
    // Rounds once to hundredths and then splits: 1.5 gives 150, whole 1, decimals 50, written
    // "1.5"; 1.05 gives decimals 5, written "1.05"; 2.0 gives "2.".
    const double hundredths = std::round(value * 100.0);
    const double whole = std::floor(hundredths / 100.0);
    const int decimals = static_cast<int>(hundredths - whole * 100.0);
    QString text = groupedWhole(whole, locale) + locale.decimalPoint();
    if (decimals == 0)
        return text;
    if (decimals % 10 == 0)
        return text + locale.toString(decimals / 10);
    if (decimals < 10)
        text += locale.zeroDigit();
    return text + locale.toString(decimals);
}

} // namespace

QString FormatFileSize(qint64 size, const QLocale& locale)
{
    constexpr double kb = 1024.0;
    constexpr double mb = kb * 1024.0;
    constexpr double gb = mb * 1024.0;
    const auto s = static_cast<double>(size);

    // Sizes of 0 and 1 byte, and negative ones, give empty text.
    if (s <= 1.0)
        return QString();
    if (s < kb)
        return formatWhole(s, locale) + QStringLiteral(" Bytes");
    if (s < mb)
        return formatWhole(s / kb, locale) + QStringLiteral(" KB");
    if (s < gb)
        return formatTwoDecimals(s / mb, locale) + QStringLiteral(" MB");
    return formatTwoDecimals(s / gb, locale) + QStringLiteral(" GB");
}
