// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/ResultSummary.h"

#include "platform/FileSize.h"

#include <QCoreApplication>

#include <algorithm>

RunTotals TotalsOf(const QList<JobResult>& results)
{
    RunTotals totals;
    // Each result goes through CountResult, so totals built at once and totals built one job at a
    // time agree.
    for (const JobResult& result : results)
        CountResult(totals, result);
    return totals;
}

void CountResult(RunTotals& totals, const JobResult& result)
{
    if (result.index < 0)
        return;
    switch (result.outcome) {
    case JobOutcome::Reduced:
        ++totals.reduced;
        break;
    case JobOutcome::Kept:
        ++totals.kept;
        break;
    case JobOutcome::Failed:
        ++totals.failed;
        break;
    case JobOutcome::Stopped:
        ++totals.stopped;
        break;
    case JobOutcome::Skipped:
        ++totals.skipped;
        break;
    // Pending adds to no count; the size step below still applies to every result.
    case JobOutcome::Pending:
        break;
    }
    // Sizes are added for every job with a result, whatever its outcome.
    if (result.hasResult()) {
        totals.sizeBefore += result.sizeBefore;
        totals.sizeAfter += result.sizeAfter;
    }
}

QString SavedText(qint64 before, qint64 after)
{
    if (before <= 0)
        return QString();
    if (after == before)
        return QCoreApplication::translate("ResultSummary", "same size");
    const qint64 difference = after < before ? before - after : after - before;
    // Rounded to the nearest percent by adding half of before before dividing. For before 1000 and
    // after 620: (380*100 + 500) / 1000 = 38. For after 996: (400 + 500) / 1000 = 0, which gives
    // "<1 %".
    qint64 percent = (difference * 100 + before / 2) / before;
    const QString word = after < before ? QStringLiteral(" smaller") : QStringLiteral(" larger");
    if (percent == 0)
        return QStringLiteral("<1 %") + word;
    // Anything left is not all gone.
    if (after > 0 && after < before)
        percent = std::min<qint64>(percent, 99);
    return QString::number(percent) + QStringLiteral(" %") + word;
}

QString TotalsText(const RunTotals& totals)
{
    QString text = QCoreApplication::translate("ResultSummary", "%1 reduced, %2 kept, %3 failed")
                       .arg(totals.reduced)
                       .arg(totals.kept)
                       .arg(totals.failed);
    if (totals.stopped > 0)
        text += QCoreApplication::translate("ResultSummary", ", %1 stopped").arg(totals.stopped);
    if (totals.reduced + totals.kept > 0)
        text += QStringLiteral(" \u00b7 %1 \u2192 %2 (%3)")
                    .arg(FormatFileSize(totals.sizeBefore), FormatFileSize(totals.sizeAfter),
                         SavedText(totals.sizeBefore, totals.sizeAfter));
    return text;
}

QStringList FailureLines(const QList<JobResult>& results)
{
    QStringList lines;
    for (const JobResult& result : results) {
        if (result.index >= 0 && !result.hasResult())
            lines.append(result.input + QStringLiteral(": ") + result.reason);
    }
    return lines;
}

QString LeftOutText(const SkippedEntries& skipped)
{
    QStringList parts;
    // Member pointers walk the four counters in a fixed order, and SkippedReasonText takes the
    // same pointer to word its reason.
    for (int SkippedEntries::*reason :
         {&SkippedEntries::tooLong, &SkippedEntries::unreadable, &SkippedEntries::invalidNames,
          &SkippedEntries::badCharacters}) {
        if (skipped.*reason > 0)
            parts.append(QCoreApplication::translate("ResultSummary", "%1 skipped: %2")
                             .arg(skipped.*reason)
                             .arg(SkippedReasonText(reason)));
    }
    return parts.join(QStringLiteral("; "));
}

QStringList LeftOutLines(const SkippedEntries& skipped)
{
    QStringList lines;
    for (const LeftOutEntry& entry : skipped.entries)
        lines.append(entry.path + QStringLiteral(": ") + entry.reason);
    return lines;
}
