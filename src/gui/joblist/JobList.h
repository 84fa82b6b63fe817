// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reduce/Job.h"

#include <QString>
#include <QStringList>

class QTreeWidget;

// The list of input files: the rows of the main window's list, one path per
// row, 1-based. The rows are the only copy; each row's tool tip is its path.
// AddJob and AddJobs append as they are told; the commands that fill the list
// go through AddNewJobs, so that a path is listed once.
class JobList final
{
public:
    explicit JobList(QTreeWidget* view);

    void AddJob(const QString& path);
    // Appends several rows at once, in order.
    void AddJobs(const QStringList& paths);
    // Appends the paths that no row holds yet, each once, in order (letter
    // case counts). Returns how many rows were appended.
    int AddNewJobs(const QStringList& paths);
    // True when a row holds exactly this text (letter case counts).
    bool IsInJobList(const QString& path) const;
    int JobCount() const;
    // The text of the row at position 1..JobCount(); throws ProgramError
    // for any other position.
    QString JobText(int position) const;
    // Removes the selected row; nothing when no row is selected.
    void RemoveSelectedJob();
    void ClearJobs();
    // Gives each of the rows at two positions the other's text, and the
    // state that goes with it.
    void ExchangeJobs(int first, int second);

    // How the last run ended for the row at this position: a mark before
    // its path, and "reduced", "kept", "failed: <reason>", "stopped" or
    // "skipped" in its tool tip and for screen readers. Pending takes the
    // state away.
    void SetJobState(int position, JobOutcome outcome, const QString& reason = QString());
    // The state's words, empty when the row has none.
    QString JobState(int position) const;
    void ClearJobStates();

private:
    QTreeWidget* m_view;
};
