// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include <chrono>
#include <functional>

class SqueezeHelper;

// One file that could become a job's holding copy.
struct Candidate
{
    QString path;
    qint64 size = 0;
    bool usable = false; // opens as a PDF with the input's page count
};

// The position of the smallest usable candidate; on equal sizes the earlier
// one wins. -1 when none is usable.
int SmallestCandidate(const QList<Candidate>& candidates);

// The files of one job that Ghostscript has reduced, next to its holding copy
// in the private temporary folder: a copy of the input, Ghostscript's output,
// and the lossless rewrites of both, which helper processes make while
// Ghostscript works on this job and the next. The smallest of them becomes the holding copy, so
// that a job never hands back a file larger than its input.
class JobCandidates final
{
public:
    explicit JobCandidates(QString holding);
    ~JobCandidates();
    Q_DISABLE_COPY_MOVE(JobCandidates)

    QString inputCopy() const { return m_holding + QStringLiteral(".input"); }
    QString ghostscriptOutput() const { return m_holding + QStringLiteral(".gs"); }
    // The input's page count, which every candidate must keep.
    void setPageCount(int pages) { m_pageCount = pages; }

    // Asks the helper to rewrite the input copy, which can go on beside
    // Ghostscript.
    void squeezeInput(SqueezeHelper& helper);
    // Asks the helper to rewrite Ghostscript's output once it is there.
    void squeezeOutput(SqueezeHelper& helper);
    // Waits until the helper has done both; past the bound, or when asked to
    // stop, it is ended and what it finished is kept.
    void waitForSqueeze(std::chrono::milliseconds bound,
                        const std::function<bool()>& stopRequested);
    // Makes the smallest usable candidate the holding copy and deletes the
    // rest. False, with everything deleted, when none is usable.
    bool keepSmallest();

private:
    QString squeezed(const QString& path) const { return path + QStringLiteral(".squeezed"); }
    void removeAll();

    const QString m_holding;
    int m_pageCount = 0;
    SqueezeHelper* m_helper = nullptr;
    int m_lastTicket = -1;
};
