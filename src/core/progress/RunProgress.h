// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

// How far a run has come, from the engine's reports, for a progress bar and
// its text. Each job weighs as many pages as it has, so the bar moves page by
// page through a long document rather than standing still until it ends.
// A job whose page count is not known yet weighs the mean of those known (one
// page while none is). As counts become known the total can grow, but what is
// shown never goes back within a run.
class RunProgress final
{
public:
    explicit RunProgress(int jobCount = 0);

    // Ghostscript has started on the job.
    void jobStarted(int index, const QString& input);
    // Ghostscript is on `page` of the job's `pageCount` pages (page 0: it has
    // counted the pages and not begun).
    void jobProgress(int index, int page, int pageCount);
    // The job has ended, whichever way.
    void jobFinished(int index);

    // The part done, from 0 to `scale`.
    int value(int scale) const;
    // "Processing 3 of 12: name (page 40 of 212)" for the job Ghostscript
    // started last of those under way (a finished Ghostscript's job may still
    // be checked while the next one runs), without the page part until its
    // pages are known; empty when no job is under way.
    QString text() const;

private:
    struct Job
    {
        QString input;
        int pages = 0;   // 0 while unknown
        int page = 0;    // the page Ghostscript is on
        int started = 0; // the order Ghostscript started the jobs in, from 1
        bool underWay = false;
        bool finished = false;
    };
    bool has(int index) const { return index >= 0 && index < m_jobs.size(); }
    void update();

    QList<Job> m_jobs;
    int m_starts = 0;
    double m_done = 0; // the largest part done shown so far
};
