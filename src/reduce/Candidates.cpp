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
        // The strict less-than keeps the earlier of equal sizes. For example, usable sizes 50, 40,
        // 40 give position 1.
        if (candidates[i].usable && (best < 0 || candidates[i].size < candidates[best].size))
            best = i;
    }
    return best;
}

JobCandidates::JobCandidates(QString holding)
    : m_holding(std::move(holding))
{
}

namespace {

bool isRunning(const std::unique_ptr<QProcess>& process)
{
    // A null pointer counts as not running. So does a helper that failed to start, because its
    // state is NotRunning.
    return process && process->state() != QProcess::NotRunning;
}

void end(const std::unique_ptr<QProcess>& process)
{
    if (isRunning(process)) {
        // Waits up to five seconds for the killed process to end before the caller goes on,
        // typically to delete its files.
        process->kill();
        process->waitForFinished(5000);
    }
}

} // namespace

JobCandidates::~JobCandidates()
{
    // The helpers are ended before their files are removed, since a running helper could still be
    // writing them.
    end(m_inputHelper);
    end(m_outputHelper);
    removeAll();
}

std::unique_ptr<QProcess> JobCandidates::startHelper(const QString& helper, const QString& in,
                                                     const QString& out)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(helper);
    // The helper takes its input and output paths as its two arguments. All three standard streams
    // go to the null device, so it cannot block on input and its messages are discarded.
    process->setArguments({in, out});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // start() does not wait. A helper that fails to start simply reads as finished to isRunning.
    process->start();
    return process;
}

void JobCandidates::startInputSqueeze(const QString& helper)
{
    m_inputHelper = startHelper(helper, inputCopy(), squeezed(inputCopy()));
}

void JobCandidates::startOutputSqueeze(const QString& helper)
{
    m_outputHelper = startHelper(helper, ghostscriptOutput(), squeezed(ghostscriptOutput()));
}

void JobCandidates::waitForSqueeze(std::chrono::milliseconds bound,
                                   const std::function<bool()>& stopRequested)
{
    QEventLoop loop;
    QElapsedTimer waited;
    waited.start();
    // Looks in every 100 ms, and at once when a helper ends.
    auto check = [&] {
        // Quits when both helpers have stopped, when the bound has passed, or when a stop is
        // requested, whichever comes first.
        if ((!isRunning(m_inputHelper) && !isRunning(m_outputHelper))
            || waited.elapsed() >= bound.count() || (stopRequested && stopRequested()))
            loop.quit();
    };
    for (const auto* helper : {&m_inputHelper, &m_outputHelper}) {
        if (*helper)
            QObject::connect(helper->get(), &QProcess::stateChanged, &loop, check);
    }
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, check);
    poll.start(100);
    // When nothing is running, the loop is skipped; entering it would cost a 100 ms poll before it
    // quit.
    if (isRunning(m_inputHelper) || isRunning(m_outputHelper))
        loop.exec();
    // Helpers still running after a timeout or stop are killed here. Whatever file they left is
    // judged by keepSmallest's check like any other.
    end(m_inputHelper);
    end(m_outputHelper);
}

bool JobCandidates::keepSmallest()
{
    // In order of preference on equal sizes: the input itself first.
    QList<Candidate> candidates;
    for (const QString& path :
         {inputCopy(), ghostscriptOutput(), squeezed(ghostscriptOutput()), squeezed(inputCopy())}) {
        const QFileInfo info(path);
        // A missing file has size 0 and stays unusable, so it can never win.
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
    // On POSIX, rename replaces an existing holding file. If the rename fails, kept is false and
    // removeAll below deletes every candidate.
    const bool kept = best >= 0
                      && std::rename(QFile::encodeName(candidates[best].path).constData(),
                                     QFile::encodeName(m_holding).constData())
                             == 0;
    // Runs after the rename, so the chosen file already sits under the holding name, which is not
    // among the removed paths.
    removeAll();
    return kept;
}

void JobCandidates::removeAll()
{
    for (const QString& path :
         {inputCopy(), ghostscriptOutput(), squeezed(inputCopy()), squeezed(ghostscriptOutput())}) {
        QFile::remove(path);
        // Also removes any ".part" file left beside each path.
        QFile::remove(path + QStringLiteral(".part"));
    }
}
