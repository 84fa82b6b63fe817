// SPDX-License-Identifier: GPL-3.0-or-later
#include "DryRun.h"

#include "TerminalText.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A file with no refusal is reduced. A refused file that was done earlier is "done", and any other
// refused file is "fail" or "skip" as its refusedAs says. doneEarlier counts only when there is a
// refusal.
QString action(const PlannedFile& file)
{
    if (file.refusal.isEmpty())
        return QStringLiteral("reduce");
    if (file.doneEarlier)
        return QStringLiteral("done");
    return file.refusedAs == JobOutcome::Failed ? QStringLiteral("fail") : QStringLiteral("skip");
}

} // namespace

QString DryRunLine(const QList<PlannedFile>& planned, int index)
{
    const PlannedFile& file = planned[index];
    // The word is padded to 8 columns so the names line up: "reduce" becomes "reduce  ". Names
    // pass through TerminalSafe, so a control character in one cannot steer the terminal.
    QString line = action(file).leftJustified(8) + TerminalSafe(file.input);
    if (!file.refusal.isEmpty())
        return line + QStringLiteral(": ") + TerminalSafe(file.refusal) + QLatin1Char('\n');
    line += file.output == file.input ? QCoreApplication::translate("DryRun", " in place")
                                      : QStringLiteral(" -> ") + TerminalSafe(file.output);
    // sameFileAs is the index in `planned` of the entry whose file this one shares; a negative
    // value means there is none.
    if (file.sameFileAs >= 0)
        line += QCoreApplication::translate("DryRun", " (the same file as %1, reduced once)")
                    .arg(TerminalSafe(planned[file.sameFileAs].input));
    return line + QLatin1Char('\n');
}

bool DryRunFindsAProblem(const PlannedFile& file)
{
    // A "done" file is refused too, but it counts as no problem.
    return !file.refusal.isEmpty() && !file.doneEarlier;
}

QByteArray DryRunJsonLine(const PlannedFile& file)
{
    QJsonObject object;
    object.insert(QStringLiteral("input"), file.input);
    // A refused file has no output, so null. The names are not escaped here: JSON escapes control
    // characters itself.
    object.insert(QStringLiteral("output"),
                  file.refusal.isEmpty() ? QJsonValue(file.output) : QJsonValue(QJsonValue::Null));
    object.insert(QStringLiteral("action"), action(file));
    object.insert(QStringLiteral("reason"),
                  file.refusal.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(file.refusal));
    // Compact keeps each object on one line, so a reader can take the output line by line.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}
