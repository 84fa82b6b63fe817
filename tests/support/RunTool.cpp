// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/RunTool.h"

#include <QProcess>

ToolRun RunTool(const QString& program, const QStringList& arguments,
                const QProcessEnvironment& environment, int limitMs)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    ToolRun run;
    if (!process.waitForFinished(limitMs) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.output = QString::fromLocal8Bit(process.readAll());
    return run;
}
