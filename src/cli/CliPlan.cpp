// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliPlan.h"

#include "platform/FileHelpers.h"
#include "results/SaveResults.h"

#include <QDir>

QString OutputPathFor(const QString& outputFolder, const QString& relativeFolder,
                      const QString& inputPath, const QString& suffix)
{
    return WithTrailingSeparator(QDir::cleanPath(outputFolder)) + relativeFolder
           + MakeOutputName(FileNameOf(inputPath), suffix);
}

QList<PlannedFile> PlanOutputs(const QList<CliInput>& inputs, const CliOptions& options)
{
    OutputPolicy policy;
    policy.folder = options.outputFolder;
    policy.suffix = options.suffix;
    policy.inPlace = options.inPlace;
    policy.keepSubfolders = true;
    policy.clashes = OutputClash::Skip;
    policy.existing = options.overwrite ? ExistingFile::Replace : ExistingFile::Keep;
    QList<OutputSource> sources;
    for (const CliInput& input : inputs) {
        if (input.refusal.isEmpty())
            sources.append({input.path, input.relativeFolder, QString()});
    }
    const OutputPlan plan = ::PlanOutputs(sources, policy);

    QList<PlannedFile> planned;
    qsizetype next = 0;
    for (const CliInput& input : inputs) {
        PlannedFile file;
        file.input = input.path;
        file.refusal = input.refusal;
        if (!file.refusal.isEmpty()) {
            planned.append(file);
            continue;
        }
        file.save = plan[next++];
        file.output = file.save.destination;
        if (!file.save.refusal.isEmpty())
            file.refusal = file.save.refusal == kReplacesItsInput
                               ? file.save.refusal + QStringLiteral("; use --in-place for that")
                               : file.save.refusal;
        else if (!options.inPlace && !options.overwrite && file.save.existed)
            file.refusal
                = QStringLiteral("%1 exists; use --overwrite to replace it").arg(file.output);
        if (!file.refusal.isEmpty())
            file.refusedAs = JobOutcome::Skipped;
        planned.append(file);
    }
    return planned;
}
