// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/SaveReport.h"

#include "platform/FileHelpers.h"
#include "results/SaveResults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

QString SaveReportText(const SaveTally& tally, const QString& folder)
{
    // The folder is cleaned and shown with native separators.
    const QString shown = QDir::toNativeSeparators(QDir::cleanPath(folder));
    QStringList lines;
    if (tally.written > 0)
        lines << QCoreApplication::translate("SaveReport", "Done.")
              << QCoreApplication::translate("SaveReport", "Saved %n file(s) in %1", nullptr,
                                             tally.written)
                     .arg(shown);
    else
        lines << QCoreApplication::translate("SaveReport", "Nothing was saved in %1.").arg(shown);
    // Numbered-name lines follow the first lines; an empty list adds nothing.
    lines << tally.numbered;
    if (tally.leftAlone > 0)
        lines << QCoreApplication::translate("SaveReport", "%1 left as they were")
                     .arg(tally.leftAlone);
    if (tally.failed > 0)
        lines
            << QCoreApplication::translate("SaveReport", "%1 could not be saved").arg(tally.failed)
                   + (tally.failures.isEmpty() ? QString() : QStringLiteral(":"));
    // At most kListedFailures failures are listed. With 13 failures, 10 lines are followed by "and
    // 3 more", and SaveReportDetails then returns all 13.
    lines << tally.failures.mid(0, kListedFailures);
    if (tally.failures.size() > kListedFailures)
        lines << QCoreApplication::translate("SaveReport", "and %1 more")
                     .arg(tally.failures.size() - kListedFailures);
    return lines.join(QLatin1Char('\n'));
}

QString SaveReportDetails(const SaveTally& tally)
{
    return tally.failures.size() > kListedFailures ? tally.failures.join(QLatin1Char('\n'))
                                                   : QString();
}

namespace {

QStringList folderParts(const QString& input)
{
    // The path components, with empty parts dropped, so a leading "/" or a doubled separator adds
    // no part.
    return QFileInfo(input).path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// The last `count` parts, with a separator after them.
QString tail(const QStringList& parts, qsizetype count)
{
    return parts.mid(parts.size() - count).join(QLatin1Char('/')) + QLatin1Char('/');
}

} // namespace

QStringList NumberedNameLines(const OutputPlan& plan, const QList<SaveReport>& saves,
                              const QString& suffix)
{
    // The inputs of each name, letter case aside, as the names were numbered.
    QHash<QString, QList<qsizetype>> byName;
    // Every plan item is grouped by its case-folded input name, whatever its folder or outcome.
    for (qsizetype i = 0; i < plan.size(); ++i)
        byName[FileNameOf(plan[i].input).toCaseFolded()].append(i);
    QStringList lines;
    for (qsizetype i = 0; i < plan.size() && i < saves.size(); ++i) {
        const PlannedOutput& item = plan[i];
        const QString name = FileNameOf(item.input);
        const QString savedAs = FileNameOf(item.destination);
        // Only saved, out-of-place items whose name differs from the plain output name were
        // numbered.
        if (saves[i].status != SaveStatus::Saved || item.inPlace
            || savedAs == MakeOutputName(name, suffix))
            continue;
        const QStringList parts = folderParts(item.input);
        // If no tail tells the input apart (the same folder text twice), the full folder is shown.
        QString from = QFileInfo(item.input).path() + QLatin1Char('/');
        // Looks for the shortest folder tail that no other input of that name shares. With
        // "x/a/report.pdf" and "y/b/report.pdf", a count of 1 gives "b/". With "x/a/" and "y/a/",
        // a count of 1 clashes and a count of 2 gives "y/a/".
        for (qsizetype count = 1; count <= parts.size(); ++count) {
            bool unique = true;
            for (qsizetype other : byName.value(name.toCaseFolded())) {
                const QStringList otherParts = folderParts(plan[other].input);
                unique = unique
                         && (other == i || otherParts.size() < count
                             || tail(otherParts, count) != tail(parts, count));
            }
            if (unique) {
                from = tail(parts, count);
                break;
            }
        }
        lines << QCoreApplication::translate("SaveReport", "%1 from %2 saved as %3")
                     .arg(name, from, savedAs);
    }
    return lines;
}

QString DiscardQuestion(int unsaved)
{
    if (unsaved <= 0)
        return QString();
    if (unsaved == 1)
        return QCoreApplication::translate("SaveReport", "1 result is not saved. Discard it?");
    return QCoreApplication::translate("SaveReport", "%1 results are not saved. Discard them?")
        .arg(unsaved);
}

QString StopRunQuestion(int unsaved)
{
    // When nothing is unsaved, only stopping is asked about.
    if (unsaved <= 0)
        return QCoreApplication::translate("SaveReport", "Reducing is still under way. Stop it?");
    return QCoreApplication::translate(
               "SaveReport", "Reducing is still under way, and %1 not saved. Stop and discard %2?")
        .arg(unsaved == 1
                 ? QCoreApplication::translate("SaveReport", "1 result is")
                 : QCoreApplication::translate("SaveReport", "%1 results are").arg(unsaved),
             unsaved == 1 ? QCoreApplication::translate("SaveReport", "it")
                          : QCoreApplication::translate("SaveReport", "them"));
}
