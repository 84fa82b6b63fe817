// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliReport.h"

#include "TerminalText.h"
#include "platform/Confinement.h"
#include "platform/FileSize.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

// Pads the done count to the width of the total so the counters line up: 7 of 120 gives "[
// 7/120]".
QString counter(int done, int files)
{
    const int width = int(QString::number(files).size());
    return QStringLiteral("[%1/%2]").arg(done, width).arg(files);
}

// " (40 % smaller)": the results window's words.
QString savedOf(qint64 before, qint64 after)
{
    const QString saved = SavedText(before, after);
    return saved.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(saved);
}

// An empty text is written as JSON null rather than an empty string.
QJsonValue textOrNull(const QString& text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

// The window's size words, the same on every machine.
QString sizeText(qint64 bytes)
{
    return FormatFileSize(bytes, QLocale::c());
}

// Rounds to three decimals, whole milliseconds: 1.23456 s becomes 1.235.
double milliseconds(double seconds)
{
    return std::round(seconds * 1000.0) / 1000.0;
}

// Compact output keeps the object on one line, and the added line end makes each call exactly one
// line of the stream.
QByteArray jsonLine(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace

void Tally::add(const FileReport& report)
{
    // A file done by an earlier run is counted only as existing and never reaches the window's
    // totals or the problem list.
    if (report.doneEarlier) {
        ++existing;
        return;
    }
    // Counted as the windows count.
    JobResult result;
    // The index is the number of files counted so far, before this one.
    result.index = done();
    result.outcome = report.status;
    result.sizeBefore = report.bytesBefore;
    result.sizeAfter = report.bytesAfter;
    CountResult(*this, result);
    // Only failed and skipped files are kept, for the lists SummaryText prints.
    if (report.status == JobOutcome::Failed || report.status == JobOutcome::Skipped)
        problems.append(report);
}

int ExitStatus(const Tally& tally, int stopSignal)
{
    // A stop outranks everything: SIGINT, signal 2, gives 130 even when every file was reduced.
    if (stopSignal != 0)
        return 128 + stopSignal;
    // Files left out of the walk also make the status 1; files done earlier do not.
    return tally.failed + tally.skipped + tally.leftOut > 0 ? 1 : 0;
}

QString StatusWord(const FileReport& report)
{
    if (report.doneEarlier)
        return QStringLiteral("exists");
    switch (report.status) {
    case JobOutcome::Reduced:
        return QStringLiteral("reduced");
    case JobOutcome::Kept:
        return QStringLiteral("kept");
    case JobOutcome::Failed:
        return QStringLiteral("failed");
    case JobOutcome::Skipped:
        return QStringLiteral("skipped");
    case JobOutcome::Stopped:
        return QStringLiteral("stopped");
    case JobOutcome::Pending:
        return QStringLiteral("pending");
    }
    // Reached only for a value outside the listed outcomes, and then the word is empty.
    return QString();
}

QString FinishedLine(const FileReport& report, const Tally& tally)
{
    // The status word is padded to nine columns so the names after it start in one column.
    QString line = counter(tally.done(), tally.files) + QLatin1Char(' ')
                   + StatusWord(report).leftJustified(9) + TerminalSafe(report.input);
    switch (report.status) {
    case JobOutcome::Reduced:
        // A reduced file shows both sizes and, when SavedText returns one, the saving in
        // parentheses.
        line += QStringLiteral("  %1 -> %2%3")
                    .arg(sizeText(report.bytesBefore), sizeText(report.bytesAfter),
                         savedOf(report.bytesBefore, report.bytesAfter));
        // Why a result is not all that was asked ("could not fit under …").
        if (!report.reason.isEmpty())
            line += QStringLiteral(": ") + TerminalSafe(report.reason);
        break;
    case JobOutcome::Kept:
        // A kept file shows one size, its size before, followed by the reason it was kept.
        line += QStringLiteral("  %1 (%2)")
                    .arg(sizeText(report.bytesBefore), TerminalSafe(report.reason));
        break;
    case JobOutcome::Failed:
    case JobOutcome::Skipped:
    case JobOutcome::Stopped:
    case JobOutcome::Pending:
        // Stopped and pending files show only the reason, like failed and skipped ones.
        line += QStringLiteral(": ") + TerminalSafe(report.reason);
        break;
    }
    return line + QLatin1Char('\n');
}

QString SummaryText(const Tally& tally, double seconds, bool quiet)
{
    QString text;
    // Quiet drops every total, but the left-out paths and the failed and skipped lists below are
    // still written.
    if (!quiet) {
        // With no files at all, the counts line gives way to one saying there was nothing to
        // reduce.
        if (tally.files == 0) {
            text += QCoreApplication::translate("CliReport", "No files to reduce.\n");
        } else {
            text += QCoreApplication::translate(
                        "CliReport", "Reduced %1, kept %2 as they were, failed %3, skipped %4 of "
                                     "%5 files in %6 s.\n")
                        .arg(tally.reduced)
                        .arg(tally.kept)
                        .arg(tally.failed)
                        .arg(tally.skipped)
                        .arg(tally.files)
                        .arg(QString::number(seconds, 'f', 1));
        }
        if (tally.existing > 0)
            text += QCoreApplication::translate(
                        "CliReport", "Done by an earlier run: %1 files (their results exist).\n")
                        .arg(tally.existing);
        // The size line appears only once some file was reduced or kept.
        if (tally.reduced + tally.kept > 0)
            text += QCoreApplication::translate("CliReport", "Size: %1 before, %2 after%3.\n")
                        .arg(sizeText(tally.sizeBefore), sizeText(tally.sizeAfter),
                             savedOf(tally.sizeBefore, tally.sizeAfter));
        // Positive only when the run ended before every file was counted, as after a stop.
        if (tally.notDone() > 0)
            text += QCoreApplication::translate("CliReport", "Stopped: %1 of %2 files not done.\n")
                        .arg(tally.notDone())
                        .arg(tally.files);
        if (tally.leftOut > 0)
            text += QCoreApplication::translate("CliReport",
                                                "Left out of the walk: %1 files or folders.\n")
                        .arg(tally.leftOut);
    }
    if (!tally.leftOutLines.isEmpty()) {
        text += QCoreApplication::translate("CliReport", "Left out:\n");
        for (const QString& line : tally.leftOutLines)
            text += QStringLiteral("  %1\n").arg(TerminalSafe(line));
    }
    // Failed files are listed before skipped ones, each in the order they ended, and a heading is
    // written only above a list that has entries.
    for (const JobOutcome status : {JobOutcome::Failed, JobOutcome::Skipped}) {
        QString list;
        for (const FileReport& report : tally.problems) {
            if (report.status == status)
                list += QStringLiteral("  %1: %2\n")
                            .arg(TerminalSafe(report.input), TerminalSafe(report.reason));
        }
        if (!list.isEmpty())
            text += (status == JobOutcome::Failed
                         ? QCoreApplication::translate("CliReport", "Failed:\n")
                         : QCoreApplication::translate("CliReport", "Skipped:\n"))
                    + list;
    }
    return text;
}

QByteArray JsonFileLine(const FileReport& report)
{
    // Only a reduced or kept file has a result; for any other status bytes_after, recipe and
    // restored are null while bytes_before is still given.
    const bool result = report.status == JobOutcome::Reduced || report.status == JobOutcome::Kept;
    QJsonObject object;
    object.insert(QStringLiteral("type"), QStringLiteral("file"));
    object.insert(QStringLiteral("input"), report.input);
    object.insert(QStringLiteral("output"), textOrNull(report.output));
    object.insert(QStringLiteral("status"), StatusWord(report));
    object.insert(QStringLiteral("reason"), textOrNull(report.reason));
    object.insert(QStringLiteral("bytes_before"), report.bytesBefore);
    object.insert(QStringLiteral("bytes_after"),
                  result ? QJsonValue(report.bytesAfter) : QJsonValue(QJsonValue::Null));
    // A job that ended before its Ghostscript started reports 0 here.
    object.insert(QStringLiteral("seconds"), milliseconds(report.seconds));
    // Why the file came out as it did.
    object.insert(QStringLiteral("recipe"),
                  result ? textOrNull(report.recipe) : QJsonValue(QJsonValue::Null));
    object.insert(QStringLiteral("restored"),
                  result ? QJsonValue(QJsonArray::fromStringList(report.restored))
                         : QJsonValue(QJsonValue::Null));
    return jsonLine(object);
}

// Holds the tally's counts under fixed keys, the exit status passed in, and whether reading was
// confined.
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
    object.insert(QStringLiteral("bytes_before"), tally.sizeBefore);
    object.insert(QStringLiteral("bytes_after"), tally.sizeAfter);
    object.insert(QStringLiteral("seconds"), milliseconds(seconds));
    object.insert(QStringLiteral("exit_status"), exitStatus);
    // Whether documents were read confined; false says they reached what the
    // user can.
    object.insert(QStringLiteral("confined"), ConfinementWanted());
    return jsonLine(object);
}
