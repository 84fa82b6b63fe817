// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/RunTool.h"

#include <QProcess>

ToolRun RunTool(const QString& program, const QStringList& arguments,
                const QProcessEnvironment& environment, int limitMs)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    // Standard error is merged into standard output, so output holds both.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    ToolRun run;
    // A program that cannot start, runs past limitMs or crashes leaves the run at exitCode -1 with
    // empty output.
    if (!process.waitForFinished(limitMs) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.output = QString::fromLocal8Bit(process.readAll());
    return run;
}

QStringList ImagesOf(const QString& pdf)
{
    const ToolRun list = RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    // A failure comes back as a single entry carrying the tool's output, so a test comparing lists
    // shows why it failed.
    if (list.exitCode != 0)
        return {QStringLiteral("pdfimages failed: ") + list.output};
    QStringList images;
    // Two heading lines, then one line an image.
    for (const QString& line : list.output.split(QLatin1Char('\n')).mid(2)) {
        const QStringList columns = line.simplified().split(QLatin1Char(' '));
        // Columns 5 and 12 of a data line are the colour and the x-ppi. Shorter lines, such as the
        // empty one after the last newline, are skipped.
        if (columns.size() >= 14)
            images << columns[5] + QLatin1Char(' ') + columns[12];
    }
    return images;
}
