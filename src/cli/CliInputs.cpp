// SPDX-License-Identifier: GPL-3.0-or-later
#include "CliInputs.h"

#include "platform/CancelToken.h"
#include "platform/DirectoryReader.h"
#include "platform/FileHelpers.h"
#include "platform/ProgramError.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSet>

namespace {

// Marked for translation here but translated only where a refusal is made, so the text follows the
// language in use at that time.
const char* const kNotText = QT_TRANSLATE_NOOP("CliInputs", "name is not valid text");

// Turns each PATH into entries of `inputs`, in the order given. `m_seen` is shared across every
// `add` call, so a file reached through two arguments is taken only once.
class Collector
{
public:
    Collector(const DirectoryReader& reader, const QString& skipFolder,
              const std::function<void(const QString&)>& report, SkippedEntries& skipped,
              const CancelToken* cancel)
        : m_reader(reader)
        , m_report(report)
        , m_skipped(skipped)
        , m_cancel(cancel)
    {
        // A skip folder that does not exist gives an empty canonical path, so nothing is skipped.
        // The trailing separator keeps "/d/out/" from matching "/d/outer/a.pdf" as a prefix.
        const QString canonical = QFileInfo(skipFolder).canonicalFilePath();
        if (!skipFolder.isEmpty() && !canonical.isEmpty())
            m_skip = WithTrailingSeparator(canonical);
    }

    void add(const PathArgument& argument, const QString& pattern)
    {
        // A name that is not valid text is refused before the file system is asked about it.
        if (!argument.validText) {
            refuse(argument.path, QCoreApplication::translate("CliInputs", kNotText));
            return;
        }
        // A link whose target is gone does not exist for QFileInfo, so it is refused as "not
        // found".
        const QFileInfo info(argument.path);
        if (!info.exists())
            refuse(argument.path, QCoreApplication::translate("CliInputs", "not found"));
        else if (info.isDir())
            walk(WithTrailingSeparator(CollapseBackslashes(argument.path)), pattern);
        else
            take(argument.path, QString(), QString());
    }

    QList<CliInput> inputs;

private:
    void refuse(const QString& path, const QString& reason)
    {
        // A refusal keeps its place among the inputs, with an empty relativeFolder.
        inputs.append({path, QString(), reason});
    }

    // `skip`: a folder whose files are left out; empty for none.
    void take(const QString& path, const QString& relativeFolder, const QString& skip)
    {
        // A file that cannot be resolved (for example, gone meanwhile) has no canonical path. It
        // skips both the skip test and the duplicate test and is still taken.
        const QString canonical = QFileInfo(path).canonicalFilePath();
        if (!canonical.isEmpty()) {
            if (!skip.isEmpty() && canonical.startsWith(skip))
                return;
            // For example, "a.pdf" and "./a.pdf" resolve to the same canonical path, so the second
            // is dropped without any message.
            if (m_seen.contains(canonical))
                return;
            m_seen.insert(canonical);
        }
        inputs.append({path, relativeFolder, QString()});
    }

    void walk(const QString& root, const QString& pattern)
    {
        // Only an output folder below the walked one holds results of an
        // earlier run: one that is the walked folder, or above it, holds
        // the inputs themselves.
        const QString walked = WithTrailingSeparator(QFileInfo(root).canonicalFilePath());
        // With m_skip "/d/out/", walking "/d/" skips it; walking "/d/out/" (equal) or
        // "/d/out/sub/" (m_skip not below it) does not.
        const QString skip = m_skip.startsWith(walked) && m_skip != walked ? m_skip : QString();
        // The whole folder list is built before any file is listed; the loop below then lists the
        // folders in that order.
        FolderCollection folders{root};
        GetSubDirectories2016(m_reader, folders, true, m_report, &m_skipped, m_cancel);
        for (const QString& folder : std::as_const(folders)) {
            // Cancelling keeps what was collected up to this folder.
            if (m_cancel && m_cancel->isCancelled())
                return;
            // Cuts the root's length off, which is why `add` passes root with its trailing
            // separator; "/d/" and "/d/sub/deeper/" give "sub/deeper/".
            const QString relative = folder.mid(root.size());
            QStringList names;
            try {
                names = ListFolderFiles(m_reader, folder, pattern, &m_skipped);
            } catch (const ProgramError& error) {
                // One folder that cannot be listed is reported, and the walk moves on to the next.
                m_report(error.description());
                continue;
            }
            for (const QString& name : std::as_const(names)) {
                // Names the filter turns down are dropped silently, not refused.
                if (IsAddedFolderFile(folder, name))
                    take(folder + name, relative, skip);
            }
        }
    }

    // Held by reference, so the reader must outlive the Collector.
    const DirectoryReader& m_reader;
    const std::function<void(const QString&)> m_report;
    SkippedEntries& m_skipped;
    const CancelToken* m_cancel;
    QString m_skip;
    // Canonical paths of every file taken so far, from all arguments.
    QSet<QString> m_seen;
};

} // namespace

QList<CliInput> CollectInputs(const QList<PathArgument>& paths, const QString& extension,
                              const DirectoryReader& reader, const QString& skipFolder,
                              const std::function<void(const QString&)>& report,
                              SkippedEntries& skipped, const CancelToken* cancel)
{
    Collector collector(reader, skipFolder, report, skipped, cancel);
    // For example, extension "pdf" gives the listing pattern "*.pdf".
    const QString pattern = QStringLiteral("*.") + extension;
    for (const PathArgument& path : paths)
        collector.add(path, pattern);
    return collector.inputs;
}
