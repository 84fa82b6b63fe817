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

} // namespace

FileStamp StampOf(const QString& path)
{
    FileStamp stamp;
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return stamp;
    stamp.exists = true;
    stamp.size = info.st_size;
    stamp.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return stamp;
}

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
            file.inputStamp = StampOf(input.path);
            planned.append(file);
            continue;
        }
        file.output
            = OutputPathFor(options.outputFolder, input.relativeFolder, input.path, options.suffix);
        const QString key = QFileInfo(file.output).absoluteFilePath();
        if (sameFile(file.input, file.output)) {
            file.refusal = QStringLiteral("its result would replace it; use --in-place for that");
        } else if (claimed.contains(key)) {
            file.refusal
                = QStringLiteral("%1 is the result of %2 already").arg(file.output, claimed[key]);
        } else if (!options.overwrite && DestinationExists(file.output)) {
            file.refusal
                = QStringLiteral("%1 exists; use --overwrite to replace it").arg(file.output);
        }
        if (!file.refusal.isEmpty())
            file.refusedAs = FileStatus::Skipped;
        if (!claimed.contains(key))
            claimed.insert(key, file.input);
        planned.append(file);
    }
    return planned;
}
