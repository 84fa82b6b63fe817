// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

// How far a run has come, from the engine's reports, for a progress bar and
// its text; both front ends show it, so that they agree. Each job weighs as
// many pages as it has, so the bar moves page by page through a long
// document rather than standing still until it ends. A job whose page count
// is not known yet weighs the mean of those known (one page while none is).
// Where the inputs' sizes are known before the run, each job weighs its
// bytes instead, and its pages share them. As counts become known the total
// can grow, but what is shown never goes back within a run.
class RunProgress final
{
public:
    explicit RunProgress(int jobCount = 0);
    // Job i weighs jobBytes[i].
    explicit RunProgress(const QList<qint64>& jobBytes);

    // Ghostscript has started on the job.
    void jobStarted(int index, const QString& input);
    // Ghostscript is on `page` of the job's `pageCount` pages (page 0: it has
    // counted the pages and not begun).
    void jobProgress(int index, int page, int pageCount);
    // Ghostscript has ended on the job: all its pages are done, and only the
    // checks of what it made remain.
    void jobChecking(int index);
    // The job has ended, whichever way.
    void jobFinished(int index);

    // The part done, from 0 to `scale`.
    int value(int scale) const;
    // The seconds left, from the part done and the time it took; -1 while it
    // is too early to tell (nothing done yet, or under a second gone).
    qint64 secondsLeft(qint64 elapsedMs) const;
    // True when Ghostscript has been through every job and only checks of
    // the last ones are under way.
    bool onlyChecksLeft() const;

    // The job Ghostscript started last of those under way (a finished
    // Ghostscript's job may still be checked while the next one runs).
    struct Shown
    {
        QString input; // empty when no job is under way
        int page = 0;  // the page Ghostscript is on, 0 when not known or done
        int pageCount = 0;
    };
    Shown shown() const;

    // "Processing 3 of 12: a.pdf, b.pdf (page 40 of 212)": the number of the
    // job shown, the files under way in the order Ghostscript started them
    // (the last three, after "…," when there are more) and the shown job's
    // page once known; empty when no job is under way.
    QString text() const;
    // The line a window shows: the text of the last files under way (it
    // stays between two jobs), "Checking the last results…" once only checks
    // are left, then "1:12 elapsed" and "about 2:30 left", joined by " · ";
    // empty until a job has started.
    QString statusText(qint64 elapsedMs) const;

private:
    struct Job
    {
        QString input;
        qint64 bytes = 0; // the weight, where sizes are known
        int pages = 0;    // 0 while unknown
        int page = 0;     // the page Ghostscript is on
        int started = 0;  // the order Ghostscript started the jobs in, from 1
        bool underWay = false;
        bool checking = false; // Ghostscript has ended on it
        bool finished = false;
    };
    bool has(int index) const { return index >= 0 && index < m_jobs.size(); }
    const Job* shownJob() const;
    void update();

    QList<Job> m_jobs;
    bool m_byBytes = false;
    int m_starts = 0;
    double m_done = 0; // the largest part done shown so far
    QString m_lastText; // text() as it was when a job was last under way
};

// "0:07", "12:34", "1:02:03".
QString ClockText(qint64 seconds);
