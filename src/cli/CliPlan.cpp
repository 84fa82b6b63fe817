// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliPlan.h"

#include <QCoreApplication>
#include <QHash>

// Also used when the saver leaves alone a file that appeared at the destination during the run, so
// both cases print the same words.
QString ExistingOutputReason(const QString& output, bool skipExisting)
{
    return skipExisting
               ? QCoreApplication::translate("CliPlan", "%1 exists already").arg(output)
               : QCoreApplication::translate("CliPlan", "%1 exists; use --overwrite to replace it")
                     .arg(output);
}

// Works in two passes over the same inputs. The planner sees only the inputs not refused yet, and
// the second pass takes its entries in that same order through `next`, so each unrefused input
// gets the entry made for it.
QList<PlannedFile> PlanOutputs(const QList<CliInput>& inputs, const CliOptions& options)
{
    OutputPolicy policy;
    policy.folder = options.outputFolder;
    policy.suffix = options.suffix;
    policy.inPlace = options.inPlace;
    policy.besideInputs = options.beside;
    policy.keepSubfolders = true;
    policy.clashes = OutputClash::Skip;
    policy.existing = options.overwrite ? ExistingFile::Replace : ExistingFile::Keep;
    policy.keepTimes = options.keepTimes;
    policy.breakLinks = options.breakLinks;
    QList<OutputSource> sources;
    for (const CliInput& input : inputs) {
        if (input.refusal.isEmpty())
            sources.append({input.path, input.relativeFolder, QString()});
    }
    const OutputPlan plan = ::PlanOutputs(sources, policy);

    QList<PlannedFile> planned;
    QList<int> plannedOf; // the planned file of each source
    qsizetype next = 0;
    for (const CliInput& input : inputs) {
        PlannedFile file;
        file.input = input.path;
        file.refusal = input.refusal;
        if (!file.refusal.isEmpty()) {
            planned.append(file);
            continue;
        }
        // plannedOf maps a planner source to its place in `planned`; with inputs A refused, B and
        // C, it becomes [1, 2].
        plannedOf.append(int(planned.size()));
        file.save = plan[next++];
        file.output = file.save.destination;
        if (file.save.refused == Refusal::ReplacesItsInput)
            file.refusal = file.save.refusal
                           + QCoreApplication::translate("CliPlan", "; use --in-place for that");
        else if (file.save.refused == Refusal::HasOtherLinks)
            file.refusal = file.save.refusal
                           + QCoreApplication::translate(
                               "CliPlan", "; use --break-links to replace it all the same");
        else if (!file.save.refusal.isEmpty())
            file.refusal = file.save.refusal;
        else if (!options.inPlace && !options.overwrite && file.save.existed) {
            file.refusal = ExistingOutputReason(file.output, options.skipExisting);
            file.doneEarlier = options.skipExisting;
        }
        // Refusals found while planning count as skipped; refusals carried in from collecting keep
        // the Failed default.
        if (!file.refusal.isEmpty())
            file.refusedAs = JobOutcome::Skipped;
        planned.append(file);
    }

    // One run for each file, under the first of its names that runs.
    QHash<int, int> runner; // the first source of a file -> its planned file that runs
    for (int source = 0; source < plan.size(); ++source) {
        PlannedFile& file = planned[plannedOf[source]];
        if (!file.refusal.isEmpty())
            continue;
        // Hard links share one key, the source the planner names as their file's first. The first
        // of them not refused becomes the runner, and the others point at its planned index: with
        // source 0 refused and 1, 2 linked to it, 1 runs and 2 gets plannedOf[1].
        const int first = plan[source].sameFileAs < 0 ? source : plan[source].sameFileAs;
        const auto found = runner.constFind(first);
        if (found == runner.cend())
            runner.insert(first, plannedOf[source]);
        else
            file.sameFileAs = found.value();
    }
    return planned;
}
