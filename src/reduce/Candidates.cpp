// SPDX-License-Identifier: GPL-3.0-or-later
#include "reduce/Candidates.h"

#include "platform/FileHelpers.h"
#include "reduce/PdfCheck.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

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

JobCandidates::JobCandidates(QString holding)
    : m_holding(std::move(holding))
{
}

JobCandidates::~JobCandidates()
{
    if (m_helper && m_helper->state() != QProcess::NotRunning) {
        m_helper->kill();
        m_helper->waitForFinished(5000);
    }
    removeAll();
}

void JobCandidates::startSqueeze(const QString& helper)
{
    m_helper = std::make_unique<QProcess>();
    m_helper->setProgram(helper);
    m_helper->setArguments(
        {inputCopy(), squeezed(inputCopy()), ghostscriptOutput(), squeezed(ghostscriptOutput())});
    m_helper->setStandardInputFile(QProcess::nullDevice());
    m_helper->setStandardOutputFile(QProcess::nullDevice());
    m_helper->setStandardErrorFile(QProcess::nullDevice());
    m_helper->start();
}

void JobCandidates::waitForSqueeze(std::chrono::milliseconds bound,
                                   const std::function<bool()>& stopRequested)
{
    if (!m_helper || m_helper->state() == QProcess::NotRunning)
        return;
    QEventLoop loop;
    QObject::connect(m_helper.get(), &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(m_helper.get(), &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QElapsedTimer waited;
    waited.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (waited.elapsed() >= bound.count() || (stopRequested && stopRequested()))
            loop.quit();
    });
    poll.start(100);
    if (m_helper->state() != QProcess::NotRunning)
        loop.exec();
    if (m_helper->state() != QProcess::NotRunning) {
        m_helper->kill();
        m_helper->waitForFinished(5000);
    }
}

bool JobCandidates::keepSmallest()
{
    // In order of preference on equal sizes: the input itself first.
    QList<Candidate> candidates;
    for (const QString& path :
         {inputCopy(), ghostscriptOutput(), squeezed(ghostscriptOutput()), squeezed(inputCopy())}) {
        const QFileInfo info(path);
        Candidate candidate{path, info.size(), false};
        if (info.isFile()) {
            // The two the run made itself were checked already.
            const bool checked = path == inputCopy() || path == ghostscriptOutput();
            const PdfCheck check
                = checked ? PdfCheck{PdfCheck::Outcome::Readable, m_pageCount} : CheckPdf(path);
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
    return kept;
}

void JobCandidates::removeAll()
{
    for (const QString& path :
         {inputCopy(), ghostscriptOutput(), squeezed(inputCopy()), squeezed(ghostscriptOutput())}) {
        QFile::remove(path);
        QFile::remove(path + QStringLiteral(".part"));
    }
}
