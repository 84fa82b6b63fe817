// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/OutputPlan.h"

#include "platform/CancelToken.h"
#include "platform/ExtendedAttributes.h"
#include "platform/FileHelpers.h"
#include "platform/ProgramError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSet>

#include <fcntl.h>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder a source's result goes into, always ending in a separator so that a name can be
// appended. Beside inputs it is the input's own folder; otherwise it is the cleaned output folder,
// followed by the source's relative folder when subfolders are kept (for example "out/" +
// "sub/deeper/").
QString folderFor(const OutputPolicy& policy, const OutputSource& source)
{
    if (policy.besideInputs)
        return WithTrailingSeparator(QFileInfo(source.input).path());
    return WithTrailingSeparator(QDir::cleanPath(policy.folder))
           + (policy.keepSubfolders ? source.relativeFolder : QString());
}

// In place, why the user may not have the file replaced; empty when they
// may. Replacing a file of another user's would make it the user's own.
QString notTheUsersToReplace(const QString& input)
{
    const QByteArray path = QFile::encodeName(input);
    struct stat info;
    if (::stat(path.constData(), &info) != 0)
        return QString(); // the save says why it cannot be read
    // Ownership is compared with the effective user id, so a file owned by someone else is refused
    // even when the user could write it.
    if (info.st_uid != ::geteuid())
        return kNotYours;
    // Both the owner's write bit and an access check by effective ids must pass; AT_EACCESS makes
    // faccessat use the same effective id that the ownership test above uses.
    if (!(info.st_mode & S_IWUSR) || ::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) != 0)
        return kNotWritable;
    return QString();
}

} // namespace

OutputPlan PlanOutputs(const QList<OutputSource>& sources, const OutputPolicy& policy)
{
    QList<FileIdentity> identities;
    identities.reserve(sources.size());
    for (const OutputSource& source : sources)
        identities.append(IdentityOf(source.input));
    // Identities are taken once per source and reused below. For each index, first holds the
    // earlier index of the same file, or a negative value when the index is the first of its file.
    const QList<int> first = FirstOfSameFile(identities);

    OutputPlan plan;
    plan.reserve(sources.size());
    if (policy.inPlace) {
        // The names of each file among the sources: a symbolic link counts
        // as the name it leads to, which is the one replaced.
        QHash<int, QSet<QString>> names;
        // Names are keyed by the first index of each file, so all hard links of one file share a
        // set. Canonical paths make a symbolic link and the name it leads to count once.
        for (int i = 0; i < sources.size(); ++i) {
            if (identities[i].exists)
                names[first[i] < 0 ? i : first[i]].insert(
                    QFileInfo(sources[i].input).canonicalFilePath());
        }
        for (int i = 0; i < sources.size(); ++i) {
            const OutputSource& source = sources[i];
            PlannedOutput item;
            item.input = source.input;
            item.holding = source.holding;
            item.destination = source.input;
            item.folder = QFileInfo(source.input).path();
            item.existing = ExistingFile::Replace;
            item.existed = true;
            item.keepTime = policy.keepTimes;
            item.inPlace = true;
            item.inputIdentity = identities[i];
            item.sameFileAs = first[i];
            // Only inputs that exist are checked; a missing input is left for the save to fail on.
            if (identities[i].exists)
                item.refusal = notTheUsersToReplace(source.input);
            if (!item.refusal.isEmpty())
                item.refused = Refusal::NotTheUsers;
            // A link count above the number of distinct names the sources give means some name
            // outside the sources leads to the file. For example, with 3 links and sources naming
            // 2 of them, 3 > 2 and the item is refused. This is tested only when nothing refused
            // it already and breakLinks is off.
            if (item.refusal.isEmpty() && !policy.breakLinks && identities[i].exists
                && identities[i].links > quint64(names.value(first[i] < 0 ? i : first[i]).size())) {
                item.refusal = kHasOtherLinks;
                item.refused = Refusal::HasOtherLinks;
            }
            plan.append(item);
        }
        return plan;
    }
    // The names each output folder gives out, numbered where they clash.
    QMap<QString, QList<int>> byFolder;
    QStringList names(sources.size());
    // Sources are grouped by destination folder, because names clash only within one folder; names
    // is filled by source index.
    for (int i = 0; i < sources.size(); ++i)
        byFolder[folderFor(policy, sources[i])].append(i);
    for (auto it = byFolder.cbegin(); it != byFolder.cend(); ++it) {
        QStringList inputNames;
        for (int i : it.value())
            inputNames.append(FileNameOf(sources[i].input));
        // With Number, DistinctOutputNames numbers the clashing names of one folder. With Skip,
        // each source gets the plain name, and clashes are refused further down as NameTaken.
        const QStringList given = policy.clashes == OutputClash::Number
                                      ? DistinctOutputNames(inputNames, policy.suffix)
                                      : QStringList();
        for (int k = 0; k < it.value().size(); ++k)
            names[it.value()[k]] = policy.clashes == OutputClash::Number
                                       ? given[k]
                                       : MakeOutputName(inputNames[k], policy.suffix);
    }

    // Absolute and case folded, so paths that differ only in letter case or in relative spelling
    // compare equal.
    const auto keyOf = [](const QString& path) {
        return QFileInfo(path).absoluteFilePath().toCaseFolded();
    };
    // A source that another source's result would replace is that result
    // from an earlier run ("a-reduced.pdf" beside "a.pdf"): reduced again, it
    // would only be lost or reduced twice. The results window asks before it
    // replaces an original instead.
    QHash<QString, QString> resultOf; // output, case folded -> the first input it belongs to
    // Only the first input whose result lands on a path is recorded; later sources with the same
    // destination leave the entry as it is.
    for (int i = 0; i < sources.size(); ++i) {
        const QString key = keyOf(folderFor(policy, sources[i]) + names[i]);
        if (!resultOf.contains(key))
            resultOf.insert(key, sources[i].input);
    }
    QHash<QString, QString> claimed; // output, case folded -> the input it belongs to
    for (int i = 0; i < sources.size(); ++i) {
        const OutputSource& source = sources[i];
        PlannedOutput item;
        item.input = source.input;
        item.holding = source.holding;
        item.folder = policy.besideInputs ? folderFor(policy, source)
                                          : WithTrailingSeparator(QDir::cleanPath(policy.folder));
        item.destination = folderFor(policy, source) + names[i];
        item.existing = policy.existing;
        item.existed = DestinationExists(item.destination);
        item.keepTime = policy.keepTimes;
        item.inputIdentity = identities[i];
        item.sameFileAs = first[i];
        const QString key = keyOf(item.destination);
        // Non-empty when this source's own path is where some input's result would go.
        const QString earlierResultOf = resultOf.value(keyOf(source.input));
        // The checks run in order: replacing its own input, being another input's result, then a
        // name already claimed. Only an item that passes all three claims its destination, so a
        // refused item never blocks a later one.
        if (!policy.mayReplaceInputs && item.existed
            && identities[i].isSameFile(IdentityOf(item.destination))) {
            item.refusal = kReplacesItsInput;
            item.refused = Refusal::ReplacesItsInput;
        } else if (!policy.mayReplaceInputs && !earlierResultOf.isEmpty()
                   && earlierResultOf != source.input) {
            item.refusal = QCoreApplication::translate("OutputPlan", "it is the result of %1").arg(earlierResultOf);
            item.refused = Refusal::ResultOfAnother;
        } else if (claimed.contains(key)) {
            item.refusal = QCoreApplication::translate("OutputPlan", "%1 is the result of %2 already")
                               .arg(item.destination, claimed[key]);
            item.refused = Refusal::NameTaken;
        } else {
            claimed.insert(key, item.input);
        }
        plan.append(item);
    }
    return plan;
}

QList<bool> LandsOnAnInput(const OutputPlan& plan, const QStringList& inputs)
{
    QSet<QPair<quint64, quint64>> originals;
    for (const QString& input : inputs) {
        const FileIdentity identity = IdentityOf(input);
        if (identity.exists)
            originals.insert({identity.device, identity.inode});
    }
    QList<bool> lands;
    lands.reserve(plan.size());
    for (const PlannedOutput& item : plan) {
        // Destinations that did not exist when planned get a default identity, which does not
        // exist and so never counts as landing on an input.
        const FileIdentity there = item.existed ? IdentityOf(item.destination) : FileIdentity();
        lands.append(there.exists && originals.contains({there.device, there.inode}));
    }
    return lands;
}

namespace {

void failAll(QList<SaveReport>& reports, const QList<int>& items, SaveStatus status,
             const QString& reason)
{
    for (int i : items)
        reports[i] = {status, reason};
}

// Replaces the file in place, then makes its other names in the plan links
// to the result again. Nothing is replaced unless every name still leads to
// the file as it was planned: replacing one name changes the others' link
// count, and so their change time.
void replaceInPlace(const OutputPlan& plan, int leader, const QList<int>& others,
                    const CancelToken& cancel, QList<SaveReport>& reports)
{
    const PlannedOutput& item = plan[leader];
    // The leader comes first, followed by the other names of the same file; unchanged compares
    // every one of them with its identity from planning time.
    const QList<int> names = QList<int>{leader} + others;
    const auto unchanged = [&plan, &names] {
        for (int name : names) {
            if (!IdentityOf(plan[name].destination).unchangedSince(plan[name].inputIdentity))
                return false;
        }
        return true;
    };
    // Looked at before the copy, so that a changed file costs no copy, and
    // again just before the copy takes its place.
    if (!unchanged()) {
        failAll(reports, names, SaveStatus::Failed, kChangedDuringTheRun);
        return;
    }
    try {
        CopyExtras extras;
        // The attributes are read from the file being replaced before the copy replaces it, so
        // they can be carried over to the result.
        extras.attributes = ReadExtendedAttributes(item.destination);
        if (item.keepTime)
            extras.modified = item.inputIdentity.modified;
        // Runs just before the copy takes its place. A ProgramError thrown here ends SaveCopy and
        // reaches the catch below, which fails every name.
        extras.beforePlacing = [&unchanged] {
            if (!unchanged())
                throw ProgramError(kChangedDuringTheRun);
        };
        SaveCopy(item.holding, item.destination, ExistingFile::Replace, NewFileModeFor(item.input),
                 &cancel, &extras);
    } catch (const ProgramError& error) {
        // One status covers every name of the file: NotSaved when cancelled, Failed otherwise.
        failAll(reports, names, cancel.isCancelled() ? SaveStatus::NotSaved : SaveStatus::Failed,
                error.description());
        return;
    }
    reports[leader] = {SaveStatus::Saved, QString()};
    // The identity of the new file. Other names that already lead to it need no new link.
    const FileIdentity replaced = IdentityOf(item.destination);
    for (int name : others) {
        const PlannedOutput& other = plan[name];
        const FileIdentity now = IdentityOf(other.destination);
        try {
            if (!now.isSameFile(replaced)) {
                // A name that was a symbolic link is not made into a hard link; it fails with its
                // own message instead.
                if (other.inputIdentity.isLink)
                    throw ProgramError(
                        QCoreApplication::translate(
                            "OutputPlan", "a symbolic link to another name of %1; left as it is")
                            .arg(item.destination));
                ReplaceWithHardLink(item.destination, other.destination);
            }
            reports[name] = {SaveStatus::Saved, QString()};
        } catch (const ProgramError& error) {
            // A failure on one other name leaves the leader's Saved report and the remaining names
            // as they are.
            reports[name] = {SaveStatus::Failed, error.description()};
        }
    }
}

bool saveable(const PlannedOutput& item)
{
    return item.refusal.isEmpty() && !item.holding.isEmpty() && !item.destination.isEmpty();
}

} // namespace

QList<SaveReport> SaveAll(const OutputPlan& plan, const CancelToken& cancel)
{
    // Reports start as NotSaved with no reason. settled marks names that a leader's replaceInPlace
    // has already reported on, so the loop skips them.
    QList<SaveReport> reports(plan.size());
    QList<bool> settled(plan.size(), false);
    // One OutputRoot per folder, made at first use and kept in the map, so each folder is opened
    // once for all of its items.
    std::map<QString, std::unique_ptr<OutputRoot>> roots; // held open for the whole save
    for (int i = 0; i < plan.size(); ++i) {
        if (settled[i])
            continue;
        const PlannedOutput& item = plan[i];
        SaveReport& report = reports[i];
        // Cancelled or unsaveable items keep the NotSaved status; the reason is the refusal, which
        // is empty when the item was cancelled or has no holding file.
        if (cancel.isCancelled() || !saveable(item)) {
            report.reason = item.refusal;
            continue;
        }
        if (item.inPlace) {
            // This point is reached only when the leader did not collect this item, which happens
            // when the leader itself was skipped. The item then shares the leader's report.
            if (item.sameFileAs >= 0) {
                // Its file was not replaced under the name planned first.
                report = reports[item.sameFileAs];
                continue;
            }
            QList<int> others;
            // Only later items that point directly at i, and are themselves saveable, are handled
            // together with it.
            for (int j = i + 1; j < plan.size(); ++j) {
                if (plan[j].inPlace && plan[j].sameFileAs == i && saveable(plan[j]))
                    others.append(j);
            }
            replaceInPlace(plan, i, others, cancel, reports);
            for (int j : others)
                settled[j] = true;
            continue;
        }
        try {
            CopyExtras extras;
            if (item.keepTime) {
                const FileIdentity input = IdentityOf(item.input);
                if (input.exists)
                    extras.modified = input.modified;
            }
            // item.folder is a prefix of the destination, so the rest is the relative name: "out/"
            // with "out/sub/a-reduced.pdf" gives "sub/a-reduced.pdf".
            std::unique_ptr<OutputRoot>& root = roots[item.folder];
            if (!root)
                root = std::make_unique<OutputRoot>(item.folder);
            const SaveOutcome outcome
                = root->save(item.holding, item.destination.mid(item.folder.size()), item.existing,
                             NewFileModeFor(item.input), &cancel, &extras);
            // LeftAlone means an existing file was kept as item.existing asked; any save that does
            // not throw otherwise counts as saved.
            report.status
                = outcome == SaveOutcome::LeftAlone ? SaveStatus::LeftAlone : SaveStatus::Saved;
        } catch (const ProgramError& error) {
            report.status = cancel.isCancelled() ? SaveStatus::NotSaved : SaveStatus::Failed;
            report.reason = error.description();
        }
    }
    return reports;
}
