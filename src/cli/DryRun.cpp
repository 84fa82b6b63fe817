// SPDX-License-Identifier: GPL-3.0-or-later
#include "DryRun.h"

#include "TerminalText.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

QString action(const PlannedFile& file)
{
    if (file.refusal.isEmpty())
        return QStringLiteral("reduce");
    return file.refusedAs == FileStatus::Failed ? QStringLiteral("fail") : QStringLiteral("skip");
}

} // namespace

QString DryRunLine(const PlannedFile& file)
{
    const QString line = action(file).leftJustified(8) + TerminalSafe(file.input);
    if (!file.refusal.isEmpty())
        return line + QStringLiteral(": ") + TerminalSafe(file.refusal) + QLatin1Char('\n');
    if (file.output == file.input)
        return line + QStringLiteral(" in place\n");
    return line + QStringLiteral(" -> ") + TerminalSafe(file.output) + QLatin1Char('\n');
}

QByteArray DryRunJsonLine(const PlannedFile& file)
{
    QJsonObject object;
    object.insert(QStringLiteral("input"), file.input);
    object.insert(QStringLiteral("output"),
                  file.refusal.isEmpty() ? QJsonValue(file.output) : QJsonValue(QJsonValue::Null));
    object.insert(QStringLiteral("action"), action(file));
    object.insert(QStringLiteral("reason"),
                  file.refusal.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(file.refusal));
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}
