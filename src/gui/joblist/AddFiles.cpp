// SPDX-License-Identifier: GPL-3.0-or-later
#include "joblist/AddFiles.h"

#include "platform/FileHelpers.h"
#include "results/ResultSummary.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include <utility>

// Builds the text of a multiple choice, like a file dialog's: the first path's folder, then a NUL
// before each name relative to it. For example, /a/x.pdf and /a/y.pdf give "/a", NUL, "x.pdf",
// NUL, "y.pdf"; a path outside that folder is kept whole.
QString PickedFilesText(const QStringList& paths)
{
    // A single path is tested first, so it is returned as is and gets no folder part.
    if (paths.size() == 1)
        return paths.first();
    if (paths.isEmpty())
        return QString();
    const QString folder = QFileInfo(paths.first()).path();
    // The trailing separator keeps the folder /a from matching a path such as /ab/z.pdf.
    const QString prefix = WithTrailingSeparator(folder);
    QString text = folder;
    for (const QString& path : paths) {
        text += QChar(0);
        text += path.startsWith(prefix) ? path.mid(prefix.size()) : path;
    }
    return text;
}

bool TooManyPickedFiles(const QStringList& paths)
{
    // The limit applies to the joined text, NULs included, and not to the number of paths.
    return PickedFilesText(paths).size() > kMaxPickedFilesText;
}

QStringList PickedFileRows(const QStringList& paths)
{
    if (paths.size() == 1)
        return paths;
    // Joined as folder + name, a file in the root folder would start with
    // two separators, which reads as a network path; the dialog's own full
    // path has the same folder and name without that.
    QStringList rows;
    rows.reserve(paths.size());
    for (const QString& path : paths)
        rows.append(CollapseBackslashes(path));
    return rows;
}

// Only local files are kept; other addresses are dropped, and null data or data without addresses
// gives an empty list.
QStringList DroppedPaths(const QMimeData* data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    return paths;
}

// Copy is preferred, then link; an offer that has neither, such as a move alone, is refused.
Qt::DropAction DropActionFor(Qt::DropActions offered)
{
    if (offered & Qt::CopyAction)
        return Qt::CopyAction;
    if (offered & Qt::LinkAction)
        return Qt::LinkAction;
    return Qt::IgnoreAction;
}

QString AddingSummary(const AddingTally& tally)
{
    QStringList parts;
    if (tally.duplicates > 0)
        parts.append(QCoreApplication::translate("AddFiles", "%1 skipped: already in the list")
                         .arg(tally.duplicates));
    if (tally.missing > 0)
        parts.append(
            QCoreApplication::translate("AddFiles", "%1 skipped: not found").arg(tally.missing));
    const QString leftOutText = LeftOutText(tally.skipped);
    if (!leftOutText.isEmpty())
        parts.append(leftOutText);
    // When nothing was left out, there is no line at all, since a plain add needs no report.
    if (parts.isEmpty())
        return QString();
    const QString added
        = tally.added == 1
              ? QCoreApplication::translate("AddFiles", "Added 1 file")
              : QCoreApplication::translate("AddFiles", "Added %1 files").arg(tally.added);
    // For example, 3 added, 1 duplicate and 2 missing give "Added 3 files; 1 skipped: already in
    // the list; 2 skipped: not found."
    QString line
        = added + QStringLiteral("; ") + parts.join(QStringLiteral("; ")) + QLatin1Char('.');
    const QList<LeftOutEntry>& leftOut = tally.skipped.entries;
    // Only the first left-out path is named, and the others are counted: with three entries the
    // line ends "Left out: <first> and 2 more".
    if (leftOut.size() == 1)
        line += QCoreApplication::translate("AddFiles", " Left out: %1").arg(leftOut.first().path);
    else if (leftOut.size() > 1)
        line += QCoreApplication::translate("AddFiles", " Left out: %1 and %2 more")
                    .arg(leftOut.first().path)
                    .arg(leftOut.size() - 1);
    return line;
}
