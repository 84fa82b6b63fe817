// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliPlan.h"

#include "platform/FileHelpers.h"
#include "results/SaveResults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <sys/stat.h>

namespace {

bool sameFile(const QString& a, const QString& b)
{
    struct stat first;
    struct stat second;
    return ::stat(QFile::encodeName(a).constData(), &first) == 0
           && ::stat(QFile::encodeName(b).constData(), &second) == 0
           && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// One file under several names (hard links) is reduced once, for all of
// them. In place, replacing one name would part it from the others.
void markSameFiles(QList<PlannedFile>& planned, const CliOptions& options)
{
    QList<FileIdentity> files;
    for (const PlannedFile& file : planned)
        files.append(file.refusal.isEmpty() ? IdentityOf(file.input) : FileIdentity());
    const QList<int> first = FirstOfSameFile(files);
    for (int i = 0; i < planned.size(); ++i) {
        if (options.inPlace && !options.breakLinks && files[i].links > 1) {
            planned[i].refusal = kHasOtherLinks;
            planned[i].refusedAs = FileStatus::Skipped;
        } else {
            planned[i].sameFileAs = first[i];
        }
    }
}

} // namespace

QString OutputPathFor(const QString& outputFolder, const QString& relativeFolder,
                      const QString& inputPath, const QString& suffix)
{
    return WithTrailingSeparator(QDir::cleanPath(outputFolder)) + relativeFolder
           + MakeOutputName(FileNameOf(inputPath), suffix);
}

QList<PlannedFile> PlanOutputs(const QList<CliInput>& inputs, const CliOptions& options)
{
    QList<PlannedFile> planned;
    QHash<QString, QString> claimed; // output -> the input it belongs to
    for (const CliInput& input : inputs) {
        PlannedFile file;
        file.input = input.path;
        file.refusal = input.refusal;
        if (!file.refusal.isEmpty()) {
            planned.append(file);
            continue;
        }
        if (options.inPlace) {
            file.output = input.path;
            file.inputIdentity = IdentityOf(input.path);
            planned.append(file);
            continue;
        }
        file.output
            = OutputPathFor(options.outputFolder, input.relativeFolder, input.path, options.suffix);
        const QString key = QFileInfo(file.output).absoluteFilePath();
        file.refusedAs = FileStatus::Skipped;
        if (sameFile(file.input, file.output)) {
            file.refusal = QStringLiteral("its result would replace it; use --in-place for that");
        } else if (claimed.contains(key)) {
            file.refusal
                = QStringLiteral("%1 is the result of %2 already").arg(file.output, claimed[key]);
        } else if (!options.overwrite && DestinationExists(file.output)) {
            file.refusal = ExistingOutputReason(file.output, options.skipExisting);
            if (options.skipExisting)
                file.refusedAs = FileStatus::Existing;
        }
        if (!claimed.contains(key))
            claimed.insert(key, file.input);
        planned.append(file);
    }
    markSameFiles(planned, options);
    return planned;
}

QString ExistingOutputReason(const QString& output, bool skipExisting)
{
    return skipExisting ? QStringLiteral("%1 exists already").arg(output)
                        : QStringLiteral("%1 exists; use --overwrite to replace it").arg(output);
}
