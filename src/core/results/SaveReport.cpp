// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/SaveReport.h"

#include <QDir>
#include <QStringList>

QString SaveReportText(const SaveTally& tally, const QString& folder)
{
    const QString shown = QDir::toNativeSeparators(QDir::cleanPath(folder));
    QStringList lines;
    if (tally.written > 0)
        lines << QStringLiteral("Done.")
              << QStringLiteral("Saved %1 file(s) in %2").arg(tally.written).arg(shown);
    else
        lines << QStringLiteral("Nothing was saved in %1.").arg(shown);
    if (tally.leftAlone > 0)
        lines << QStringLiteral("%1 left as they were").arg(tally.leftAlone);
    if (tally.failed > 0)
        lines << QStringLiteral("%1 could not be saved").arg(tally.failed);
    return lines.join(QLatin1Char('\n'));
}

QString DiscardQuestion(int unsaved)
{
    if (unsaved <= 0)
        return QString();
    if (unsaved == 1)
        return QStringLiteral("1 result is not saved. Discard it?");
    return QStringLiteral("%1 results are not saved. Discard them?").arg(unsaved);
}

QString StopRunQuestion(int unsaved)
{
    if (unsaved <= 0)
        return QStringLiteral("Reducing is still under way. Stop it?");
    return QStringLiteral("Reducing is still under way, and %1 not saved. Stop and discard %2?")
        .arg(unsaved == 1 ? QStringLiteral("1 result is")
                          : QStringLiteral("%1 results are").arg(unsaved),
             unsaved == 1 ? QStringLiteral("it") : QStringLiteral("them"));
}
