// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include <atomic>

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

// The files that could become one job's holding copy, named from a stem in the
// run's folder: a copy of the input, Ghostscript's output, and the lossless
// rewrites of both that the squeeze helper makes. The smallest of them becomes
// the holding copy, so that a job never hands back a file larger than its
// input. Whatever is not kept is deleted with this object.
class JobCandidates final
{
public:
    JobCandidates(QString holding, QString stem);
    ~JobCandidates();
    Q_DISABLE_COPY_MOVE(JobCandidates)

    QString holding() const { return m_holding; }
    QString inputCopy() const { return m_stem + QStringLiteral(".input"); }
    QString ghostscriptOutput() const { return m_stem + QStringLiteral(".gs"); }
    // Where the squeeze helper writes the lossless rewrite of a candidate.
    static QString squeezed(const QString& path) { return path + QStringLiteral(".squeezed"); }
    // The input's page count, which every candidate must keep.
    void setPageCount(int pages) { m_pageCount = pages; }

    enum class Choice { None, Input, Smaller };
    // Makes the smallest usable candidate the holding copy and deletes the
    // rest. Input when the input itself was smallest; None, with everything
    // deleted, when no candidate is usable. Reading stops when `cancel` turns
    // true.
    Choice keepSmallest(const std::atomic<bool>* cancel = nullptr);

private:
    void removeAll();

    const QString m_holding;
    const QString m_stem;
    int m_pageCount = 0;
};
