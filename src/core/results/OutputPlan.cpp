// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/OutputPlan.h"

#include "platform/CancelToken.h"
#include "platform/FileHelpers.h"
#include "platform/ProgramError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>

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

QString folderFor(const OutputPolicy& policy, const OutputSource& source)
{
    return WithTrailingSeparator(QDir::cleanPath(policy.folder))
           + (policy.keepSubfolders ? source.relativeFolder : QString());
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

OutputPlan PlanOutputs(const QList<OutputSource>& sources, const OutputPolicy& policy)
{
    OutputPlan plan;
    plan.reserve(sources.size());
    if (policy.inPlace) {
        for (const OutputSource& source : sources) {
            PlannedOutput item;
            item.input = source.input;
            item.holding = source.holding;
            item.destination = source.input;
            item.existing = ExistingFile::Replace;
            item.existed = true;
            item.inputStamp = StampOf(source.input);
            plan.append(item);
        }
        return plan;
    }

    // The names each output folder gives out, numbered where they clash.
    QMap<QString, QList<int>> byFolder;
    QStringList names(sources.size());
    for (int i = 0; i < sources.size(); ++i)
        byFolder[folderFor(policy, sources[i])].append(i);
    for (auto it = byFolder.cbegin(); it != byFolder.cend(); ++it) {
        QStringList inputNames;
        for (int i : it.value())
            inputNames.append(FileNameOf(sources[i].input));
        const QStringList given = policy.clashes == OutputClash::Number
                                      ? DistinctOutputNames(inputNames, policy.suffix)
                                      : QStringList();
        for (int k = 0; k < it.value().size(); ++k)
            names[it.value()[k]] = policy.clashes == OutputClash::Number
                                       ? given[k]
                                       : MakeOutputName(inputNames[k], policy.suffix);
    }

    QHash<QString, QString> claimed; // output, case folded -> the input it belongs to
    for (int i = 0; i < sources.size(); ++i) {
        const OutputSource& source = sources[i];
        PlannedOutput item;
        item.input = source.input;
        item.holding = source.holding;
        item.destination = folderFor(policy, source) + names[i];
        item.existing = policy.existing;
        item.existed = DestinationExists(item.destination);
        const QString key = QFileInfo(item.destination).absoluteFilePath().toCaseFolded();
        if (!policy.mayReplaceInputs && sameFile(item.input, item.destination))
            item.refusal = kReplacesItsInput;
        else if (claimed.contains(key))
            item.refusal = QStringLiteral("%1 is the result of %2 already")
                               .arg(item.destination, claimed[key]);
        else
            claimed.insert(key, item.input);
        plan.append(item);
    }
    return plan;
}

QList<SaveReport> SaveAll(const OutputPlan& plan, const CancelToken& cancel)
{
    QList<SaveReport> reports;
    reports.reserve(plan.size());
    for (const PlannedOutput& item : plan) {
        SaveReport report;
        if (cancel.isCancelled() || !item.refusal.isEmpty() || item.holding.isEmpty()
            || item.destination.isEmpty()) {
            report.reason = item.refusal;
            reports.append(report);
            continue;
        }
        try {
            if (item.inputStamp.exists
                && !StampOf(item.destination).sameContentAs(item.inputStamp)) {
                report.status = SaveStatus::Failed;
                report.reason = QStringLiteral("changed during the run; left as it is");
            } else {
                CreateOutputFolder(QFileInfo(item.destination).path());
                const SaveOutcome outcome = SaveCopy(item.holding, item.destination, item.existing,
                                                     NewFileModeFor(item.input), &cancel);
                report.status
                    = outcome == SaveOutcome::LeftAlone ? SaveStatus::LeftAlone : SaveStatus::Saved;
            }
        } catch (const ProgramError& error) {
            report.status = cancel.isCancelled() ? SaveStatus::NotSaved : SaveStatus::Failed;
            report.reason = error.description();
        }
        reports.append(report);
    }
    return reports;
}
