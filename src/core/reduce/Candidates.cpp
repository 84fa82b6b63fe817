// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/Candidates.h"

#include "reduce/PdfCheck.h"

#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <utility>

int SmallestCandidate(const QList<Candidate>& candidates)
{
    int best = -1;
    for (int i = 0; i < candidates.size(); ++i) {
        if (candidates[i].usable && (best < 0 || candidates[i].size < candidates[best].size))
            best = i;
    }
    return best;
}

JobCandidates::JobCandidates(QString holding, QString stem)
    : m_holding(std::move(holding))
    , m_stem(std::move(stem))
{
}

JobCandidates::~JobCandidates()
{
    removeAll();
}

JobCandidates::Choice JobCandidates::keepSmallest(const std::atomic<bool>* cancel)
{
    // In order of preference on equal sizes: the input itself first.
    QList<Candidate> candidates;
    for (const QString& path :
         {inputCopy(), ghostscriptOutput(), squeezed(ghostscriptOutput()), squeezed(inputCopy())}) {
        const QFileInfo info(path);
        Candidate candidate{path, info.size(), false};
        if (info.isFile()) {
            // The two the engine made itself were checked already.
            const bool checked = path == inputCopy() || path == ghostscriptOutput();
            const PdfCheck check = checked
                                       ? PdfCheck{PdfCheck::Outcome::Readable, m_pageCount, {}}
                                       : CheckPdf(path, cancel);
            candidate.usable
                = check.outcome == PdfCheck::Outcome::Readable && check.pageCount == m_pageCount;
        }
        candidates.append(candidate);
    }
    const int best = SmallestCandidate(candidates);
    const bool kept = best >= 0
                      && std::rename(QFile::encodeName(candidates[best].path).constData(),
                                     QFile::encodeName(m_holding).constData())
                             == 0;
    removeAll();
    if (!kept)
        return Choice::None;
    return best == 0 ? Choice::Input : Choice::Smaller;
}

void JobCandidates::removeAll()
{
    for (const QString& path :
         {inputCopy(), ghostscriptOutput(), squeezed(inputCopy()), squeezed(ghostscriptOutput())}) {
        QFile::remove(path);
        QFile::remove(path + QStringLiteral(".part"));
    }
}
