// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/ProgramFiles.h"

#include "platform/FileHelpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

// Prefers the installed layout: when the folder that the build-set relative path leads to exists
// beside the executable, that folder is the program folder; otherwise the executable's own folder
// is, as in a build tree or a folder copied whole.
QString ProgramFolder(const QString& executableFolder)
{
    // TOLLHAVEN_INSTALLED_PROGRAM_FOLDER is the installed program folder
    // relative to the installed executable's folder, set by the build.
    const QString installed = QDir::cleanPath(
        QDir(executableFolder).filePath(QStringLiteral(TOLLHAVEN_INSTALLED_PROGRAM_FOLDER)));
    return IsFolder(installed) ? installed : executableFolder;
}

bool HasStagedGhostscript(const QString& programFolder)
{
    // Only whether the ps folder is there counts; what it holds is not looked at here.
    return IsFolder(programFolder + kPathSeparator + QStringLiteral("ps"));
}

QString SystemGhostscript()
{
    return QStandardPaths::findExecutable(QStringLiteral("gs"));
}

bool GhostscriptFound(const QString& programFolder)
{
    return HasStagedGhostscript(programFolder) || !SystemGhostscript().isEmpty();
}

QString NoGhostscriptMessage()
{
    return QCoreApplication::translate(
        "ProgramFiles",
        "Ghostscript is not installed. Tollhaven needs Ghostscript to make PDF files smaller.\n\n"
        "Install it with your system's package manager, for example:\n"
        "sudo apt install ghostscript");
}

QStringList StageSystemGhostscript(const QString& target)
{
    const QString from = SystemGhostscript();
    if (from.isEmpty())
        return {NoGhostscriptMessage()};
    const QString to = target + kPathSeparator + QStringLiteral("gs");
    // Any earlier gs in the target is removed first, because QFile::copy does not overwrite an
    // existing file.
    QFile::remove(to);
    QFile file(from);
    // On failure the list holds one translated line naming both paths and Qt's error string; on
    // success it is empty.
    if (!file.copy(to))
        return {QCoreApplication::translate("ProgramFiles", "%1 could not be copied to %2: %3")
                    .arg(from, to, file.errorString())};
    return {};
}
