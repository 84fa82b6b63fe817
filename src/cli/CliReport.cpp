// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliReport.h"

#include "TerminalText.h"
#include "platform/Confinement.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

QString counter(int done, int files)
{
    const int width = int(QString::number(files).size());
    return QStringLiteral("[%1/%2]").arg(done, width).arg(files);
}

QString percentOf(qint64 after, qint64 before)
{
    if (before <= 0)
        return QString();
    return QStringLiteral(" (%1%)").arg(std::lround(100.0 * double(after) / double(before)));
}

QJsonValue textOrNull(const QString& text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

double milliseconds(double seconds)
{
    return std::round(seconds * 1000.0) / 1000.0;
}

QByteArray jsonLine(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace

void Tally::add(const FileReport& report)
{
    switch (report.status) {
    case FileStatus::Reduced:
        ++reduced;
        break;
    case FileStatus::Kept:
        ++kept;
        break;
    case FileStatus::Failed:
        ++failed;
        break;
    case FileStatus::Skipped:
        ++skipped;
        break;
    case FileStatus::Existing:
        ++existing;
        return;
    }
    if (report.status == FileStatus::Reduced || report.status == FileStatus::Kept) {
        bytesBefore += report.bytesBefore;
        bytesAfter += report.bytesAfter;
    } else {
        problems.append(report);
    }
}

int ExitStatus(const Tally& tally, int stopSignal)
{
    if (stopSignal != 0)
        return 128 + stopSignal;
    return tally.failed + tally.skipped + tally.leftOut > 0 ? 1 : 0;
}

QString LeftOutText(const SkippedEntries& skipped)
{
    const std::pair<int, const char*> reasons[] = {
        {skipped.tooLong, "path too long"},
        {skipped.unreadable, "folder could not be read"},
        {skipped.invalidNames, "name is not valid text"},
    };
    QStringList parts;
    for (const auto& [count, reason] : reasons) {
        if (count > 0)
            parts.append(QStringLiteral("%1 skipped: %2").arg(count).arg(QLatin1String(reason)));
    }
    return parts.join(QStringLiteral("; "));
}

QString SizeText(qint64 bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 B").arg(bytes);
    static const char* const units[] = {"KB", "MB", "GB", "TB", "PB"};
    double value = double(bytes) / 1024.0;
    int unit = 0;
    // Rounded to one decimal, 1023.97 KB would show as 1024.0 KB.
    while (value >= 1023.95 && unit < 4) {
        value /= 1024.0;
        ++unit;
    }
    return QString::number(value, 'f', 1) + QLatin1Char(' ') + QLatin1String(units[unit]);
}

QString StatusWord(FileStatus status)
{
    switch (status) {
    case FileStatus::Reduced:
        return QStringLiteral("reduced");
    case FileStatus::Kept:
        return QStringLiteral("kept");
    case FileStatus::Failed:
        return QStringLiteral("failed");
    case FileStatus::Skipped:
        return QStringLiteral("skipped");
    case FileStatus::Existing:
        return QStringLiteral("exists");
    }
    return QString();
}

QString FinishedLine(const FileReport& report, const Tally& tally)
{
    QString line = counter(tally.done(), tally.files) + QLatin1Char(' ')
                   + StatusWord(report.status).leftJustified(9) + TerminalSafe(report.input);
    switch (report.status) {
    case FileStatus::Reduced:
        line += QStringLiteral("  %1 -> %2%3")
                    .arg(SizeText(report.bytesBefore), SizeText(report.bytesAfter),
                         percentOf(report.bytesAfter, report.bytesBefore));
        break;
    case FileStatus::Kept:
        line += QStringLiteral("  %1 (%2)")
                    .arg(SizeText(report.bytesBefore), TerminalSafe(report.reason));
        break;
    case FileStatus::Failed:
    case FileStatus::Skipped:
    case FileStatus::Existing:
        line += QStringLiteral(": ") + TerminalSafe(report.reason);
        break;
    }
    return line + QLatin1Char('\n');
}

QString SummaryText(const Tally& tally, double seconds, bool quiet)
{
    QString text;
    if (!quiet) {
        if (tally.files == 0) {
            text += QStringLiteral("No files to reduce.\n");
        } else {
            text += QStringLiteral("Reduced %1, kept %2 as they were, failed %3, skipped %4 of "
                                   "%5 files in %6 s.\n")
                        .arg(tally.reduced)
                        .arg(tally.kept)
                        .arg(tally.failed)
                        .arg(tally.skipped)
                        .arg(tally.files)
                        .arg(QString::number(seconds, 'f', 1));
        }
        if (tally.existing > 0)
            text += QStringLiteral("Done by an earlier run: %1 files (their results exist).\n")
                        .arg(tally.existing);
        if (tally.reduced + tally.kept > 0)
            text += QStringLiteral("Size: %1 before, %2 after%3.\n")
                        .arg(SizeText(tally.bytesBefore), SizeText(tally.bytesAfter),
                             percentOf(tally.bytesAfter, tally.bytesBefore));
        if (tally.notDone() > 0)
            text += QStringLiteral("Stopped: %1 of %2 files not done.\n")
                        .arg(tally.notDone())
                        .arg(tally.files);
        if (tally.leftOut > 0)
            text += QStringLiteral("Left out of the walk: %1 files or folders.\n")
                        .arg(tally.leftOut);
    }
    for (const FileStatus status : {FileStatus::Failed, FileStatus::Skipped}) {
        QString list;
        for (const FileReport& report : tally.problems) {
            if (report.status == status)
                list += QStringLiteral("  %1: %2\n")
                            .arg(TerminalSafe(report.input), TerminalSafe(report.reason));
        }
        if (!list.isEmpty())
            text += (status == FileStatus::Failed ? QStringLiteral("Failed:\n")
                                                  : QStringLiteral("Skipped:\n"))
                    + list;
    }
    return text;
}

QByteArray JsonFileLine(const FileReport& report)
{
    const bool result = report.status == FileStatus::Reduced || report.status == FileStatus::Kept;
    QJsonObject object;
    object.insert(QStringLiteral("type"), QStringLiteral("file"));
    object.insert(QStringLiteral("input"), report.input);
    object.insert(QStringLiteral("output"), textOrNull(report.output));
    object.insert(QStringLiteral("status"), StatusWord(report.status));
    object.insert(QStringLiteral("reason"), textOrNull(report.reason));
    object.insert(QStringLiteral("bytes_before"), report.bytesBefore);
    object.insert(QStringLiteral("bytes_after"),
                  result ? QJsonValue(report.bytesAfter) : QJsonValue(QJsonValue::Null));
    object.insert(QStringLiteral("seconds"), milliseconds(report.seconds));
    return jsonLine(object);
}

QByteArray JsonSummaryLine(const Tally& tally, double seconds, int exitStatus)
{
    QJsonObject object;
    object.insert(QStringLiteral("type"), QStringLiteral("summary"));
    object.insert(QStringLiteral("files"), tally.files);
    object.insert(QStringLiteral("reduced"), tally.reduced);
    object.insert(QStringLiteral("kept"), tally.kept);
    object.insert(QStringLiteral("failed"), tally.failed);
    object.insert(QStringLiteral("skipped"), tally.skipped);
    object.insert(QStringLiteral("existing"), tally.existing);
    object.insert(QStringLiteral("not_done"), tally.notDone());
    object.insert(QStringLiteral("left_out"), tally.leftOut);
    object.insert(QStringLiteral("bytes_before"), tally.bytesBefore);
    object.insert(QStringLiteral("bytes_after"), tally.bytesAfter);
    object.insert(QStringLiteral("seconds"), milliseconds(seconds));
    object.insert(QStringLiteral("exit_status"), exitStatus);
    // Whether documents were read confined; false says they reached what the
    // user can.
    object.insert(QStringLiteral("confined"), ConfinementWanted());
    return jsonLine(object);
}
