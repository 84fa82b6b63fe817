// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/SaveResults.h"

#include "platform/ProgramError.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>

QString MakeOutputName(const QString& inputFileName, bool insertReduced)
{
    if (!insertReduced)
        return inputFileName;
    const qsizetype dot = inputFileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return inputFileName + QStringLiteral("-reduced");
    return inputFileName.left(dot) + QStringLiteral("-reduced") + inputFileName.mid(dot);
}

void SaveCopy(const QString& holdingCopy, const QString& destination)
{
    if (!QFileInfo(holdingCopy).isFile())
        throw ProgramError(QStringLiteral("File not found: %1").arg(holdingCopy));
    const QFileInfo target(destination);
    if (target.exists() && (target.isDir() || !(target.permissions() & QFileDevice::WriteOwner)))
        throw ProgramError(QStringLiteral("Permission denied: %1").arg(destination));

    QFile source(holdingCopy);
    if (!source.open(QIODevice::ReadOnly))
        throw ProgramError(
            QStringLiteral("%1 could not be read: %2").arg(holdingCopy, source.errorString()));
    QTemporaryFile partial(destination + QStringLiteral(".XXXXXX.part"));
    if (!partial.open())
        throw ProgramError(
            QStringLiteral("%1 could not be written: %2").arg(destination, partial.errorString()));
    char buffer[1 << 16];
    for (qint64 got; (got = source.read(buffer, sizeof buffer)) > 0;) {
        if (partial.write(buffer, got) != got)
            throw ProgramError(QStringLiteral("%1 could not be written: %2")
                                   .arg(destination, partial.errorString()));
    }
    if (!partial.flush())
        throw ProgramError(
            QStringLiteral("%1 could not be written: %2").arg(destination, partial.errorString()));
    partial.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                           | QFileDevice::ReadOther);
    if (std::rename(QFile::encodeName(partial.fileName()).constData(),
                    QFile::encodeName(destination).constData())
        != 0)
        throw ProgramError(QStringLiteral("%1 could not be replaced: %2")
                               .arg(destination, qt_error_string(errno)));
    partial.setAutoRemove(false);
}
